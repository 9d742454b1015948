#pragma once

#include "platform/app_instance.h"

#include <QList>

#include <memory>

namespace Platform {

// An instance whose claim has the answer the test sets; it records what is handed
// over, and a test stands for another program's call with ask().
class FakeAppInstance final : public AppInstance
{
public:
    // The answer to a request asked through ask(): empty until the handler replies.
    using Answer = std::shared_ptr<const std::optional<ShowAnswer>>;

    explicit FakeAppInstance(Claim claim = Claim::Claimed, bool answers = true)
        : m_claim(claim), m_answers(answers)
    {
    }

    Claim claim() override { return m_claim; }
    std::optional<QStringList> handOver(const ShowRequest &request) override
    {
        m_handedOver.append(request);
        return m_answers ? std::optional(QStringList()) : std::nullopt;
    }
    void serve(Handler handler) override { m_handler = std::move(handler); }
    void letGo() override
    {
        m_handler = {};
        m_letGo = true;
    }

    bool isServing() const { return bool(m_handler); }
    bool hasLetGo() const { return m_letGo; }
    // Delivers a request as the bus would; an unserved request is refused as missing.
    Answer ask(const ShowRequest &request) const
    {
        auto answer = std::make_shared<std::optional<ShowAnswer>>();
        if (!m_handler) {
            *answer = ShowAnswer{
                ShowRefusal{ShowRefusal::Reason::Missing, QStringLiteral("not served")}, {}};
            return answer;
        }
        m_handler(request, [answer](const ShowAnswer &given) { *answer = given; });
        return answer;
    }
    const QList<ShowRequest> &handedOver() const { return m_handedOver; }

private:
    Claim m_claim;
    bool m_answers;
    Handler m_handler;
    QList<ShowRequest> m_handedOver;
    bool m_letGo = false;
};

} // namespace Platform
