#pragma once

#include "terminal/activity_poller.h"
#include "terminal/bell_book.h"
#include "terminal/process_inspection.h"
#include "terminal/resume_recorder.h"
#include "terminal/session_registry.h"

#include "core/background_pool.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Core {
class UserDefaults;
}
namespace Platform {
class ProcessTable;
class PseudoTerminal;
} // namespace Platform

namespace Terminal {

class ShellSession;
class TerminalNotifier;

// A program other than the shell in the foreground of a session: quitting ends it.
struct RunningProgram
{
    QString path; // the session key
    QString name; // the program, as a person calls it ("vim")

    friend bool operator==(const RunningProgram &, const RunningProgram &) = default;
};

// The terminal sessions of one main window: one login shell per folder, made the first
// time a tab shows the folder's terminal. Tabs do not own shells; a session lives
// while a tab shows its folder or while its shell has work (a foreground job or jobs
// in the background), and sessions nobody shows are closed once their shell sits idle
// at its prompt (or has not started yet). Polls the shells every two seconds to publish
// the session list, the number of AI tools at work and this window's unread count, and
// turns bells into notifications through the bell scheduler. The process table is read
// off the main thread: a poll publishes at once with what the last reading told, and
// again when the new reading comes; a session is closed once a reading shows that its
// shell's session holds nothing else. A facade over the registry of shells, the activity
// poller, the bell book and the resume recorder, which it wires together. Created and
// owned by the main window.
class TerminalSessionStore : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Makes and starts the shell of a folder; never null.
    using SessionFactory = std::function<std::unique_ptr<ShellSession>(const QString &folder)>;

    struct Services
    {
        SessionFactory makeSession;
        // Shared with the readings on workers, which may outlive the store.
        std::shared_ptr<const Platform::ProcessTable> processes;
        // The notification settings and the user's AI tool names; defaults without.
        const Core::UserDefaults *defaults = nullptr;
        Clock clock = [] { return std::chrono::steady_clock::now(); };
        // Whether the store's window is the active window of an active application: a
        // session shown in a window that another window covers is not in front of the user.
        std::function<bool()> isWindowActive = [] { return true; };
        // The time resume work is stamped with.
        std::function<QDateTime()> wallClock = [] { return QDateTime::currentDateTimeUtc(); };
        // Runs `work` off the main thread, then `done` on it unless `context` is gone:
        // where the process table is read.
        std::function<void(QObject *context, std::function<void()> work,
                           std::function<void()> done)>
            runInBackground = &Core::runInBackground;
    };

    explicit TerminalSessionStore(Services services, QObject *parent = nullptr);
    ~TerminalSessionStore() override;

    // The one spelling of a folder that names its session: "." and ".." resolved, no
    // trailing slash.
    static QString sessionKey(const QString &folder);
    // The sessions of a real run: the user's login shell in the folder, on the terminal
    // that the caller made.
    static std::unique_ptr<ShellSession>
    startLoginShell(std::unique_ptr<Platform::PseudoTerminal> terminal, const QString &folder);

    // The folder's session, made and started when there is none.
    ShellSession &session(const QString &folder);
    ShellSession *existingSession(const QString &key) const;
    // A tab shows the folder's terminal. The folder the tab showed before is closed
    // when no tab shows it any more and its shell has nothing to do.
    ShellSession &activate(const QUuid &tab, const QString &folder);
    // The user closes a session: it ends whatever its shell is doing.
    void closeSession(const QString &key);
    // The tabs that still exist; sessions no remaining tab shows are closed when idle.
    void closeTabs(const QSet<QUuid> &keeping);
    // The application quits: every shell is hung up, given a short grace period to end
    // and then killed, before this returns. A store that goes with its window instead
    // hangs its shells up and leaves them their grace period without waiting.
    void terminateAll();
    // The shells of closed windows and sessions still in their grace period: at
    // quitting they get the rest of it, then what still runs is killed.
    static void waitForReleasedShells();

    // True while the folder's shell runs a job in the foreground or has ended: what
    // the tabs model asks before closing a tab.
    bool isBusy(const QString &folder) const;
    // The programs other than their shells that run in the sessions' foregrounds, by
    // folder: what quitting would end. Each is named by its command line's program, or
    // by the process's own name where its arguments cannot be read, as the last reading
    // of the process table tells; a job it did not see is read about now, waiting at most
    // a short while, and named as a program when that time is up.
    QList<RunningProgram> runningPrograms() const;
    std::optional<QString> visiblePath() const { return m_registry.visiblePath(); }
    // No terminal of this window is on screen any more (its pane went away), so every
    // session's bells are notified again.
    void clearVisiblePath();

    void poll();
    const QList<TerminalSessionInfo> &liveSessions() const { return m_activity.liveSessions(); }
    int runningLLMCount() const { return m_activity.runningLLMCount(); }
    // This window's sessions with an unread bell; the launcher badge sums all windows.
    int unreadCount() const { return int(m_bells.unreadBells().size()); }
    const QHash<QString, TerminalNotifyKind> &unreadBells() const { return m_bells.unreadBells(); }

    // Bytes a remote client typed count as the user's input.
    void userInput(const QString &key);
    void markSeen(const QString &key);
    // The store's window came to the front: the session it shows counts as seen.
    void windowBecameActive();
    void checkIdleNotifications();
    void fireDueNotifications();

    // The user's extra AI tool names from the settings.
    QSet<QString> userToolNames() const;

    // Resume work: the jobs running in the foreground, kept up to date by every poll so
    // that the next launch can offer to start them again.
    const QHash<QString, ResumeWorkEntry> &resumeWork() const { return m_resume.entries(); }
    // The application quits: every running job is captured afresh.
    void captureFinalResumeWork();
    // Runs `action` once the folder's shell has printed something, or never when the
    // deadline passes first. Until then its session is not closed by tab changes.
    void whenShellReady(const QString &folder, std::chrono::steady_clock::time_point deadline,
                        std::function<void(ShellSession &)> action);
    // Shows the saved screen dimmed in the session and types the command, which runs at
    // once unless it needed quoting. Types nothing, and returns false, when the command
    // holds a control character or a job owns the terminal at that moment.
    static bool replayResumeWork(ShellSession &session, const QStringList &screen,
                                 const QString &command);

Q_SIGNALS:
    void liveSessionsChanged();
    void runningLLMCountChanged();
    void unreadBellsChanged();
    // The (unread, running AI tools) pair changed.
    void badgeChanged(int unread, int running);
    void sessionOutput(const QString &key, const QByteArray &bytes);
    void sessionClosed(const QString &key);
    // A notification is due; the notifier shows it.
    void notificationDue(const QString &key, const QString &title, TerminalNotifyKind kind,
                         TerminalNoticeEvent event, const std::optional<QString> &body);
    // The session's shown notifications are stale.
    void notificationsObsolete(const QString &key);

private:
    BellScheduler::Hooks bellHooks();
    void wireHooks(ShellSession &session, const QString &key);
    void close(const QString &key);
    // Closes those of the sessions that no tab shows and whose shells have nothing to
    // do: at once when a shell has not started, else once the process table shows that
    // nothing else runs in its session.
    void closeWhenIdle(const QStringList &keys);
    bool mayCloseAutomatically(const QString &key, const ShellSession &session) const;
    bool isOnScreen(const QString &key) const;
    // The part of a poll that reads no process table: the session list from the jobs
    // and what the last reading told.
    void publishPoll(const QHash<QString, qint64> &jobs);
    void publish(const QList<TerminalSessionInfo> &infos);
    // Asks about the jobs' groups off the main thread and publishes the answers.
    void askAboutJobs(const QHash<QString, qint64> &jobs);
    // What the last reading told about the groups, or a reading made now, waited for at
    // most a short while (none when the time is up): for the question whether to quit.
    std::optional<ProcessAnswers> answersAbout(const QSet<qint64> &groups) const;

    Services m_services;
    SessionRegistry m_registry;
    BellBook m_bells;
    ActivityPoller m_activity;
    ResumeRecorder m_resume;
    struct Readings;
    // `read` as work for a worker, counted among the store's readings.
    std::function<void()> reading(std::function<void()> read) const;

    ProcessAnswers m_known;
    // The reading the question whether to quit made, kept for the capture at quit.
    mutable std::optional<ProcessAnswers> m_askedAtQuit;
    bool m_asking = false;
    bool m_askAgain = false;
    std::shared_ptr<Readings> m_readings;
};

// Due notifications go to the notifier; stale ones are taken away.
void connectToNotifier(TerminalSessionStore &store, TerminalNotifier &notifier);

} // namespace Terminal
