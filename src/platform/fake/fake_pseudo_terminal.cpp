/*
 * Records what a terminal is asked to do instead of running one: start keeps its request and fails
 * with a set error, writes count as unread only while running, and close or finish ends the
 * session and emits exited.
 */
#include "platform/fake_pseudo_terminal.h"

#include <csignal>

namespace Platform {

int FakePseudoTerminal::start(const PseudoTerminalStart &start)
{
    m_start = start;
    if (m_startError != 0)
        return m_startError;
    m_running = true;
    return 0;
}

void FakePseudoTerminal::write(QByteArrayView bytes)
{
    if (!m_running)
        return;
    m_written.append(bytes);
    m_unread += bytes.size();
}

void FakePseudoTerminal::resize(int columns, int rows)
{
    m_resizes.append(QSize(columns, rows));
}

std::optional<qint64> FakePseudoTerminal::foregroundProcessGroup() const
{
    return m_running ? m_foreground : std::nullopt;
}

void FakePseudoTerminal::close(std::chrono::milliseconds grace)
{
    m_closeGrace = grace;
    if (m_running)
        finish(PseudoTerminalExit{0, SIGHUP});
}

void FakePseudoTerminal::finish(PseudoTerminalExit exit)
{
    m_running = false;
    Q_EMIT exited(exit);
}

} // namespace Platform
