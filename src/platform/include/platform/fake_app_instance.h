#pragma once

#include "platform/app_instance.h"

#include <QList>

namespace Platform {

// An instance whose claim has the answer the test sets; it records what is handed
// over, and a test stands for another program's call with ask().
class FakeAppInstance final : public AppInstance
{
public:
    explicit FakeAppInstance(Claim claim = Claim::Claimed, bool answers = true)
        : m_claim(claim), m_answers(answers)
    {
    }

    Claim claim() override { return m_claim; }
    bool handOver(const ShowRequest &request) override
    {
        m_handedOver.append(request);
        return m_answers;
    }
    void serve(Handler handler) override { m_handler = std::move(handler); }

    bool isServing() const { return bool(m_handler); }
    // Delivers a request as the bus would; an unserved request is refused as missing.
    std::optional<ShowRefusal> ask(const ShowRequest &request) const
    {
        if (!m_handler)
            return ShowRefusal{ShowRefusal::Reason::Missing, QStringLiteral("not served")};
        return m_handler(request);
    }
    const QList<ShowRequest> &handedOver() const { return m_handedOver; }

private:
    Claim m_claim;
    bool m_answers;
    Handler m_handler;
    QList<ShowRequest> m_handedOver;
};

} // namespace Platform
