#pragma once

#include "platform/process_starter.h"

#include <QList>

namespace Platform {

// Records what would have been started; can be told to fail.
class FakeProcessStarter final : public ProcessStarter
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };

    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        m_starts.append({program, arguments});
        return !m_failing;
    }

    void setFailing(bool failing) { m_failing = failing; }
    const QList<Start> &starts() const { return m_starts; }

private:
    QList<Start> m_starts;
    bool m_failing = false;
};

} // namespace Platform
