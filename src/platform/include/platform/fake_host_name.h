#pragma once

#include "platform/host_name.h"

#include <QList>
#include <QPointer>

#include <utility>

namespace Platform {

// Holds look-ups until the test answers them, so that tests decide what happens while a
// name is on its way.
class FakeHostName final : public HostName
{
public:
    QString name = QStringLiteral("desk");

    void lookUp(QObject *context, Reply reply) override
    {
        m_pending.append({QPointer<QObject>(context), std::move(reply)});
    }
    qsizetype pendingCount() const { return m_pending.size(); }
    void answer()
    {
        const auto pending = std::exchange(m_pending, {});
        for (const auto &[context, reply] : pending) {
            if (context)
                reply(name);
        }
    }

private:
    QList<std::pair<QPointer<QObject>, Reply>> m_pending;
};

} // namespace Platform
