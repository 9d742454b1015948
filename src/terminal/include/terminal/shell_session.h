#pragma once

#include "terminal/emulator.h"
#include "terminal/notify_request.h"
#include "terminal/pty_bridge.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class PseudoTerminal;
struct PseudoTerminalStart;
} // namespace Platform

namespace Terminal {

// One shell on its pseudo-terminal with the emulator that reads it: the headless half
// of a terminal view. It reports what the session store watches through five hooks,
// each called on the main thread and skipped while unset: a bell, a block of output
// (after the screen shows it, then the same bytes), a notification request a program
// sent, and bytes that went to the shell on the user's behalf. Owned by the session
// store; the terminal view draws it.
class ShellSession : public QObject
{
    Q_OBJECT
public:
    explicit ShellSession(std::unique_ptr<Platform::PseudoTerminal> terminal, int columns = 80,
                          int rows = 24, QObject *parent = nullptr);
    ~ShellSession() override;

    std::function<void()> onBell;
    std::function<void()> onOutput;
    std::function<void(const QByteArray &bytes)> onOutputBytes;
    std::function<void(const TerminalNotifyRequest &request)> onNotifyRequest;
    std::function<void()> onUserInput;

    // Starts the shell; 0 or the errno value of what failed.
    [[nodiscard]] int start(const Platform::PseudoTerminalStart &start);
    // Starts the shell once a view has given the screen its size, so that the shell
    // draws its first prompt for the width it is shown at; when no view does within
    // `wait` (a session nobody looks at), at the size the screen has then.
    void startWhenSized(const Platform::PseudoTerminalStart &start, std::chrono::milliseconds wait);

    Emulator &emulator() { return m_emulator; }
    const Emulator &emulator() const { return m_emulator; }
    PtyBridge &bridge() { return *m_bridge; }
    Platform::PseudoTerminal &terminal() const { return *m_terminal; }

    // The rows of the live screen, whatever part of the scroll-back a view shows: what
    // notifications and saved screens quote.
    QStringList liveLines() const { return m_emulator.visibleLines(0); }
    // The live screen as notices quote it: a row that ran on into the next is one line
    // with it, and when the shell is back at its prompt, what came after the last bell
    // (the prompt it printed) is left out.
    QStringList noticeLines() const;
    // True while the shell itself waits at its prompt; false while a job runs, after
    // the shell ended, or when the terminal cannot be asked.
    bool isShellInForeground() const;
    // True until the shell runs (or its start failed): while it waits for its size and
    // while the system starts it. Nothing can run in it yet.
    bool isStarting() const;
    // A job owns the terminal, or the shell ended: neither a shell at its prompt nor one
    // still starting.
    bool isBusy() const { return !isStarting() && !isShellInForeground(); }

    // Types the paths as quoted shell words and one space, without a line feed, so
    // nothing runs until the user presses Return. Refuses (sends nothing, returns
    // false) when a path holds a control character or bytes that are not UTF-8.
    [[nodiscard]] bool typeDroppedPaths(const QStringList &paths);

private:
    void handleNotifyPayload(QByteArrayView payload);
    void startPending();

    // Where the cursor stood when the program last rang the bell: a line number of the
    // screen and a column.
    struct BellMark
    {
        qint64 line = 0;
        int column = 0;
    };

    std::unique_ptr<Platform::PseudoTerminal> m_terminal;
    Emulator m_emulator;
    std::unique_ptr<PtyBridge> m_bridge;
    std::optional<BellMark> m_lastBell;
    std::unique_ptr<Platform::PseudoTerminalStart> m_pendingStart;
    QTimer m_startDeadline;
};

} // namespace Terminal
