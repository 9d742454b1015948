#include "terminal/session_store.h"

#include "platform/process_table.h"
#include "platform/pseudo_terminal.h"
#include "terminal/process_inspection.h"
#include "terminal/resume_work.h"
#include "terminal/shell_session.h"
#include "terminal/terminal_notifier.h"

#include "core/localized_text.h"
#include "core/user_defaults.h"
#include "core/work.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <utility>

namespace Terminal {
namespace {

using namespace std::chrono_literals;

// A new shell waits this long for the view that shows it to give it its size.
constexpr auto shellSizeWait = 1s;
// How long the question whether to quit waits for the process table about a job no poll
// has seen: a reading takes milliseconds; one that takes longer waits on a process that
// does not answer.
constexpr auto quitReadingWait = 300ms;

QString notificationTitle(const QString &key)
{
    const QString name = QFileInfo(key).fileName();
    return name.isEmpty() ? QStringLiteral("/") : name;
}

} // namespace

// Whether the store is still there for its readings of the process table on workers: a
// reading that has not begun when the store goes reads nothing. One under way holds the
// table itself, so the store goes without waiting for it.
struct TerminalSessionStore::Readings
{
    std::atomic<bool> storeGone = false;

    // Runs `read` unless the store went first.
    void run(const std::function<void()> &read) const
    {
        if (!storeGone)
            read();
    }
};

std::function<void()> TerminalSessionStore::reading(std::function<void()> read) const
{
    return [readings = m_readings, read = std::move(read)] { readings->run(read); };
}

TerminalSessionStore::TerminalSessionStore(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_bells(bellHooks(), {m_services.clock, m_services.defaults,
                            [this] {
                                Q_EMIT unreadBellsChanged();
                                poll();
                            }}),
      m_activity([this] {
          poll();
          checkIdleNotifications();
      }),
      m_resume({&m_registry, m_services.clock, m_services.wallClock, this}),
      m_readings(std::make_shared<Readings>())
{
    Q_ASSERT(m_services.makeSession && m_services.processes && m_services.runInBackground);
}

TerminalSessionStore::~TerminalSessionStore()
{
    m_readings->storeGone = true;
    // A closed window's shells are hung up and get their grace period while the
    // application goes on.
    m_registry.releaseAll();
}

BellScheduler::Hooks TerminalSessionStore::bellHooks()
{
    return {
        [this](const QString &key) { return isOnScreen(key); },
        [this](const QString &key) -> std::optional<QStringList> {
            if (const ShellSession *found = existingSession(key))
                return found->noticeLines();
            return std::nullopt;
        },
        [this](const QString &key, TerminalNotifyKind kind, TerminalNoticeEvent event,
               const std::optional<QString> &body) {
            Q_EMIT notificationDue(key, notificationTitle(key), kind, event, body);
        },
        [this](const QString &key) { Q_EMIT notificationsObsolete(key); },
        nullptr,
    };
}

QString TerminalSessionStore::sessionKey(const QString &folder)
{
    return SessionRegistry::sessionKey(folder);
}

std::unique_ptr<ShellSession>
TerminalSessionStore::startLoginShell(std::unique_ptr<Platform::PseudoTerminal> terminal,
                                      const QString &folder)
{
    auto session = std::make_unique<ShellSession>(std::move(terminal));
    Platform::PseudoTerminalStart start;
    start.program =
        Platform::chooseLoginShell(qEnvironmentVariable("SHELL"), Platform::accountShell());
    start.workingDirectory = folder;
    // A shell that cannot start stays as an ended session the user can see and close.
    session->startWhenSized(start, shellSizeWait);
    return session;
}

ShellSession *TerminalSessionStore::existingSession(const QString &key) const
{
    return m_registry.find(key);
}

ShellSession &TerminalSessionStore::session(const QString &folder)
{
    const QString key = sessionKey(folder);
    if (ShellSession *found = existingSession(key))
        return *found;
    std::unique_ptr<ShellSession> made = m_services.makeSession(folder);
    Q_ASSERT(made);
    wireHooks(*made, key);
    ShellSession &session = m_registry.insert(key, std::move(made));
    poll();
    return session;
}

void TerminalSessionStore::wireHooks(ShellSession &session, const QString &key)
{
    session.onBell = [this, key] { m_bells.bellReceived(key); };
    session.onOutput = [this, key] { m_bells.outputArrived(key); };
    session.onNotifyRequest = [this, key](const TerminalNotifyRequest &request) {
        m_bells.notifyRequestReceived(key, request);
    };
    session.onUserInput = [this, key] { userInput(key); };
    session.onOutputBytes = [this, key](const QByteArray &bytes) {
        Q_EMIT sessionOutput(key, bytes);
    };
}

ShellSession &TerminalSessionStore::activate(const QUuid &tab, const QString &folder)
{
    const QString key = sessionKey(folder);
    const std::optional<QString> previous = m_registry.show(tab, key);
    markSeen(key);
    if (previous && *previous != key)
        closeWhenIdle({*previous});
    return session(folder);
}

void TerminalSessionStore::closeSession(const QString &key)
{
    if (!existingSession(key))
        return;
    close(key);
    m_registry.forgetTabsShowing(key);
    poll();
}

void TerminalSessionStore::closeTabs(const QSet<QUuid> &keeping)
{
    m_registry.keepTabs(keeping);
    QStringList unshown;
    for (const auto &[key, session] : m_registry.sessions()) {
        if (!m_registry.isShownInTab(key))
            unshown.append(key);
    }
    closeWhenIdle(unshown);
    poll();
}

void TerminalSessionStore::closeWhenIdle(const QStringList &keys)
{
    bool closedAny = false;
    // The shells asked about, by session key.
    QHash<QString, qint64> asked;
    for (const QString &key : keys) {
        const ShellSession *session = existingSession(key);
        if (!session || m_registry.isShownInTab(key) || !mayCloseAutomatically(key, *session))
            continue;
        // Nothing can run in a shell that has not started.
        if (session->isStarting()) {
            close(key);
            closedAny = true;
            continue;
        }
        asked.insert(key, session->terminal().childProcessId());
    }
    if (closedAny)
        poll();
    if (asked.isEmpty())
        return;
    const QList<qint64> shellList = asked.values();
    const ProcessQuestion question{{}, QSet<qint64>(shellList.cbegin(), shellList.cend()), {}};
    auto answers = std::make_shared<ProcessAnswers>();
    m_services.runInBackground(this, reading([table = m_services.processes, question, answers] {
                                   *answers = answerProcessQuestion(*table, question);
                               }),
                               [this, asked, answers] {
                                   // What changed meanwhile counts: a session shown again, a job
                                   // started, another shell under the same key.
                                   bool closed = false;
                                   for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
                                       const ShellSession *session = existingSession(it.key());
                                       if (!session ||
                                           session->terminal().childProcessId() != it.value() ||
                                           m_registry.isShownInTab(it.key()) ||
                                           !mayCloseAutomatically(it.key(), *session) ||
                                           answers->busyShells.contains(it.value()))
                                           continue;
                                       close(it.key());
                                       closed = true;
                                   }
                                   if (closed)
                                       poll();
                               });
}

void TerminalSessionStore::close(const QString &key)
{
    m_registry.remove(key);
    Q_EMIT sessionClosed(key);
    m_bells.forget(key);
    if (m_registry.visiblePath() == key)
        m_registry.clearVisiblePath();
}

void TerminalSessionStore::terminateAll()
{
    m_registry.releaseAll();
    m_bells.resetNotifyState();
    waitForReleasedShells();
}

void TerminalSessionStore::waitForReleasedShells()
{
    SessionRegistry::waitForReleasedShells();
}

void TerminalSessionStore::clearVisiblePath()
{
    m_registry.clearVisiblePath();
}

// Jobs in the background would end with the shell as well: a reading of the process
// table decides about them. A shell still waiting to be given resumed work is kept.
bool TerminalSessionStore::mayCloseAutomatically(const QString &key,
                                                 const ShellSession &session) const
{
    return !m_resume.isAwaiting(key) && (session.isStarting() || session.isShellInForeground());
}

bool TerminalSessionStore::isBusy(const QString &folder) const
{
    const ShellSession *found = existingSession(sessionKey(folder));
    return found && found->isBusy();
}

QList<RunningProgram> TerminalSessionStore::runningPrograms() const
{
    const QHash<QString, qint64> jobs = m_registry.foregroundJobs();
    if (jobs.isEmpty())
        return {};
    const QSet<QString> toolNames = userToolNames();
    const QList<qint64> groupList = jobs.values();
    const std::optional<ProcessAnswers> answers =
        answersAbout(QSet<qint64>(groupList.cbegin(), groupList.cend()));
    QList<RunningProgram> programs;
    for (auto job = jobs.cbegin(); job != jobs.cend(); ++job) {
        if (!answers) {
            // The table did not answer in time: the job is named as a program, since it
            // still ends with the quit.
            programs.append({job.key(), Core::localizedText(QStringLiteral("プログラム"),
                                                            QStringLiteral("a program"))});
            continue;
        }
        QString name = ResumeWork::programName(
            ResumeWork::commandLine(answers->commands.value(job.value())), toolNames);
        if (name.isEmpty()) {
            // A job whose leader is gone has ended meanwhile.
            const auto leader = answers->leaderNames.constFind(job.value());
            if (leader == answers->leaderNames.cend())
                continue;
            name = *leader;
        }
        programs.append({job.key(), name});
    }
    std::sort(programs.begin(), programs.end(),
              [](const RunningProgram &a, const RunningProgram &b) { return a.path < b.path; });
    return programs;
}

bool TerminalSessionStore::isOnScreen(const QString &key) const
{
    return m_services.isWindowActive() && m_registry.visiblePath() == key;
}

void TerminalSessionStore::userInput(const QString &key)
{
    m_bells.userInput(key, isBusy(key));
}

void TerminalSessionStore::markSeen(const QString &key)
{
    if (!m_services.isWindowActive())
        return;
    m_bells.markSeen(key);
}

void TerminalSessionStore::windowBecameActive()
{
    if (const std::optional<QString> visible = m_registry.visiblePath())
        markSeen(*visible);
}

void TerminalSessionStore::checkIdleNotifications()
{
    QSet<QString> busy;
    for (const TerminalSessionInfo &info : liveSessions()) {
        if (info.busy)
            busy.insert(info.path);
    }
    m_bells.checkIdle(busy);
}

void TerminalSessionStore::fireDueNotifications()
{
    m_bells.fireDue();
}

QSet<QString> TerminalSessionStore::userToolNames() const
{
    return llmProcessNames(
        m_services.defaults ? m_services.defaults->text(QStringLiteral("terminalLLMProcessNames"))
                            : QString());
}

void TerminalSessionStore::poll()
{
    const QHash<QString, qint64> jobs = m_registry.foregroundJobs();
    publishPoll(jobs);
    askAboutJobs(jobs);
}

void TerminalSessionStore::askAboutJobs(const QHash<QString, qint64> &jobs)
{
    // Without a job nothing needs reading: the table is left alone.
    if (jobs.isEmpty()) {
        m_known = {};
        return;
    }
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    m_asking = true;
    const QList<qint64> groupList = jobs.values();
    const ProcessQuestion question{
        QSet<qint64>(groupList.cbegin(), groupList.cend()), {}, userToolNames()};
    auto answers = std::make_shared<ProcessAnswers>();
    m_services.runInBackground(this, reading([table = m_services.processes, question, answers] {
                                   *answers = answerProcessQuestion(*table, question);
                               }),
                               [this, answers] {
                                   m_asking = false;
                                   m_known = std::move(*answers);
                                   const QHash<QString, qint64> now = m_registry.foregroundJobs();
                                   publishPoll(now);
                                   if (std::exchange(m_askAgain, false))
                                       askAboutJobs(now);
                               });
}

std::optional<ProcessAnswers> TerminalSessionStore::answersAbout(const QSet<qint64> &groups) const
{
    const bool known = std::all_of(groups.cbegin(), groups.cend(), [this](qint64 group) {
        return m_known.commands.contains(group) || m_known.leaderNames.contains(group);
    });
    if (known)
        return m_known;
    // A job the last reading did not see: read about now, on a worker, waited for a
    // little only, since the main thread must not hang on a process that does not answer.
    auto answer = std::make_shared<std::promise<ProcessAnswers>>();
    std::future<ProcessAnswers> answered = answer->get_future();
    if (!Core::Work::shared().run(
            Core::WorkShare::processes(),
            reading([table = m_services.processes,
                     question = ProcessQuestion{groups, {}, userToolNames()},
                     answer] { answer->set_value(answerProcessQuestion(*table, question)); })))
        return std::nullopt;
    if (answered.wait_for(quitReadingWait) != std::future_status::ready)
        return std::nullopt;
    m_askedAtQuit = answered.get();
    return m_askedAtQuit;
}

void TerminalSessionStore::publishPoll(const QHash<QString, qint64> &jobs)
{
    const auto now = m_services.clock();
    const QSet<QString> toolNames = userToolNames();
    m_resume.update(jobs, false, toolNames, m_known.commands);

    const QList<TerminalSessionInfo> infos =
        ActivityPoller::survey(m_registry, m_bells, jobs, m_known.llmGroups, now);
    QSet<QString> busy;
    for (const TerminalSessionInfo &info : infos) {
        if (info.busy)
            busy.insert(info.path);
    }
    m_bells.keepOnlyBusy(busy);
    publish(infos);
}

void TerminalSessionStore::publish(const QList<TerminalSessionInfo> &infos)
{
    if (m_activity.setLiveSessions(infos))
        Q_EMIT liveSessionsChanged();
    if (m_activity.setRunningLLMCount(ActivityPoller::countRunningLLM(infos)))
        Q_EMIT runningLLMCountChanged();
    if (m_activity.setBadge({unreadCount(), runningLLMCount()}))
        Q_EMIT badgeChanged(unreadCount(), runningLLMCount());
}

void TerminalSessionStore::captureFinalResumeWork()
{
    // What the polls and the question whether to quit have read: the process table is not
    // read again here, since closing and quitting wait for nothing outside the process.
    QHash<qint64, QStringList> commands = m_known.commands;
    if (m_askedAtQuit)
        commands.insert(m_askedAtQuit->commands);
    m_resume.update(m_registry.foregroundJobs(), true, userToolNames(), commands);
}

void TerminalSessionStore::whenShellReady(const QString &folder,
                                          std::chrono::steady_clock::time_point deadline,
                                          std::function<void(ShellSession &)> action)
{
    m_resume.whenShellReady(sessionKey(folder), deadline, std::move(action));
}

bool TerminalSessionStore::replayResumeWork(ShellSession &session, const QStringList &screen,
                                            const QString &command)
{
    return ResumeRecorder::replay(session, screen, command);
}

void connectToNotifier(TerminalSessionStore &store, TerminalNotifier &notifier)
{
    QObject::connect(&store, &TerminalSessionStore::notificationDue, &notifier,
                     [&notifier](const QString &key, const QString &title, TerminalNotifyKind kind,
                                 TerminalNoticeEvent event, const std::optional<QString> &body) {
                         notifier.post(key, title, body, kind, event);
                     });
    QObject::connect(&store, &TerminalSessionStore::notificationsObsolete, &notifier,
                     &TerminalNotifier::removeDelivered);
}

} // namespace Terminal
