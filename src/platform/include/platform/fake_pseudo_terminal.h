#pragma once

#include "platform/pseudo_terminal.h"

#include <QList>
#include <QSize>

namespace Platform {

// A pseudo-terminal without a child: records what would be written and resized, and
// lets a test push output, move the foreground group and end the child.
class FakePseudoTerminal final : public PseudoTerminal
{
    Q_OBJECT
public:
    using PseudoTerminal::PseudoTerminal;

    static constexpr qint64 shellProcessId = 4242;

    int start(const PseudoTerminalStart &start) override;
    void write(QByteArrayView bytes) override;
    // The fake child reads nothing until the test says so.
    qsizetype pendingWriteSize() const override { return m_unread; }
    void resize(int columns, int rows) override;
    qint64 childProcessId() const override { return m_running ? shellProcessId : 0; }
    int masterDescriptor() const override { return m_running ? 99 : -1; }
    bool isRunning() const override { return m_running; }
    std::optional<qint64> foregroundProcessGroup() const override;
    void close(std::chrono::milliseconds grace) override;

    // Test controls.
    void pushOutput(const QByteArray &bytes) { Q_EMIT bytesReceived(bytes); }
    void setForegroundProcessGroup(std::optional<qint64> group) { m_foreground = group; }
    void finish(PseudoTerminalExit exit);
    void setStartError(int error) { m_startError = error; }
    // The system is still starting the child: it has no process yet.
    void setStarting(bool starting) { m_starting = starting; }
    bool isStarting() const override { return m_starting; }

    const QByteArray &written() const { return m_written; }
    void clearWritten() { m_written.clear(); }
    void childReadsAll() { m_unread = 0; }
    const PseudoTerminalStart &lastStart() const { return m_start; }
    QList<QSize> resizes() const { return m_resizes; }
    std::optional<std::chrono::milliseconds> closeGrace() const { return m_closeGrace; }

private:
    PseudoTerminalStart m_start;
    QByteArray m_written;
    qsizetype m_unread = 0;
    QList<QSize> m_resizes;
    std::optional<qint64> m_foreground = shellProcessId;
    std::optional<std::chrono::milliseconds> m_closeGrace;
    int m_startError = 0;
    bool m_running = false;
    bool m_starting = false;
};

} // namespace Platform
