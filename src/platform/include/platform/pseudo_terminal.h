#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/child_reaper.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// What to run on a new pseudo-terminal and how.
struct PseudoTerminalStart
{
    // The executable, found by path (never through PATH).
    QString program;
    // The name the program sees as its argument zero; empty means the login form
    // ("-" and the executable's base name), so that shells read their login files.
    QString argumentZero;
    QStringList arguments;
    QString workingDirectory;
    // Added to (or replacing in) the inherited environment, as NAME=value.
    QStringList environment;
    int columns = 80;
    int rows = 24;
};

// How the child ended.
struct PseudoTerminalExit
{
    int exitCode = 0;     // meaningful when signalNumber is 0
    int signalNumber = 0; // the signal that ended it, or 0
};

// A child process on a pseudo-terminal: the terminal emulator reads its output and
// writes typed input through it. Owned by the terminal session that started it. Output
// is delivered on the owning thread as it arrives; the child is reaped and its end
// reported once.
class PseudoTerminal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the child. Returns 0 or the errno value of what failed (a program that
    // cannot be executed ends the child with exit code 127 instead). The child may be
    // started on another thread after this returns (isStarting() meanwhile): what is
    // written and the size set until then reach it once it runs.
    [[nodiscard]] virtual int start(const PseudoTerminalStart &start) = 0;
    // True from start() until the child runs or its start failed: no process id and no
    // descriptor yet, and no job can run in it.
    virtual bool isStarting() const { return false; }

    // Queues bytes for the child; they are written as fast as it reads them.
    virtual void write(QByteArrayView bytes) = 0;
    // The bytes queued that the child has not taken yet.
    virtual qsizetype pendingWriteSize() const = 0;
    // Tells the child its new size (the kernel sends it SIGWINCH).
    virtual void resize(int columns, int rows) = 0;

    virtual qint64 childProcessId() const = 0;
    // The controlling side's descriptor, or -1 when there is none.
    virtual int masterDescriptor() const = 0;
    virtual bool isRunning() const = 0;
    // The process group that owns the terminal now (the shell at its prompt, or the
    // job it runs), or none when it cannot be asked.
    virtual std::optional<qint64> foregroundProcessGroup() const = 0;

    // Ends the child the way closing a terminal window does: hangs up, and kills what
    // is still running after `grace`. Returns at once; exited() follows.
    virtual void close(std::chrono::milliseconds grace) = 0;
    // For quitting: lets go of a child that close() hung up and that is still in its
    // grace period, to be killed at its end by something that outlives this process
    // (killWhenGraceEnds). The terminal then forgets the child and reports no end.
    virtual std::optional<ClosingChild> letGoOfClosingChild() { return std::nullopt; }

    // True while the shell itself, not a job it started, owns the terminal: it waits at
    // its prompt.
    bool isShellInForeground() const;

Q_SIGNALS:
    void bytesReceived(const QByteArray &bytes);
    void exited(const Platform::PseudoTerminalExit &exit);
};

// The shell a terminal session runs: $SHELL when it is set and not empty, else the
// account's shell from the password database, else /bin/sh.
QString chooseLoginShell(const QString &environmentShell, const QString &accountShell);
// The account's shell from the password database, or empty.
QString accountShell();
// "-" followed by the program's base name: the argument zero of a login shell.
QString loginArgumentZero(const QString &program);

// A child started on a new pseudo-terminal: its process and the controlling side's
// descriptor, or the errno value of what failed.
struct StartedChild
{
    qint64 pid = 0;
    int master = -1;
    int error = 0;
};
// Opens a pseudo-terminal and starts the child on it, in the folder or, when that
// cannot be entered, at the root. It waits for the system to create the child, which
// takes long under load: never call it on the main thread.
StartedChild startOnPseudoTerminal(const PseudoTerminalStart &start);
using ChildStarter = std::function<StartedChild(const PseudoTerminalStart &start)>;

// The terminal of a real child, which `starter` starts on a thread of its own so that
// the thread that owns the terminal never waits for it.
std::unique_ptr<PseudoTerminal> makePseudoTerminal(QObject *parent = nullptr,
                                                   ChildStarter starter = startOnPseudoTerminal);

} // namespace Platform

Q_DECLARE_METATYPE(Platform::PseudoTerminalExit)
