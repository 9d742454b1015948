#include "terminal/session_store.h"

#include "platform/process_table.h"
#include "platform/pseudo_terminal.h"
#include "terminal/process_inspection.h"
#include "terminal/resume_work.h"
#include "terminal/shell_session.h"
#include "terminal/terminal_notifier.h"

#include "core/user_defaults.h"

#include <QFileInfo>

#include <algorithm>

namespace Terminal {
namespace {

using namespace std::chrono_literals;

// A new shell waits this long for the view that shows it to give it its size.
constexpr auto shellSizeWait = 1s;

QString notificationTitle(const QString &key)
{
    const QString name = QFileInfo(key).fileName();
    return name.isEmpty() ? QStringLiteral("/") : name;
}

} // namespace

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
      m_resume({&m_registry, m_services.processes, m_services.clock, m_services.wallClock, this})
{
    Q_ASSERT(m_services.makeSession && m_services.processes);
}

TerminalSessionStore::~TerminalSessionStore()
{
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

std::unique_ptr<ShellSession> TerminalSessionStore::startLoginShell(const QString &folder)
{
    auto session = std::make_unique<ShellSession>(Platform::makePseudoTerminal());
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
    if (previous && *previous != key && !m_registry.isShownInTab(*previous)) {
        const ShellSession *old = existingSession(*previous);
        if (old && canCloseAutomatically(*previous, *old)) {
            close(*previous);
            poll();
        }
    }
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
    QStringList closable;
    for (const auto &[key, session] : m_registry.sessions()) {
        if (!m_registry.isShownInTab(key) && canCloseAutomatically(key, *session))
            closable.append(key);
    }
    for (const QString &key : closable)
        close(key);
    poll();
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

bool TerminalSessionStore::canCloseAutomatically(const QString &key,
                                                 const ShellSession &session) const
{
    // Jobs in the background would end with the shell: keep them as for a busy one. A
    // shell still waiting to be given resumed work is kept too.
    return !m_resume.isAwaiting(key) && session.isShellInForeground() &&
           !hasOtherSessionProcesses(*m_services.processes, session.terminal().childProcessId());
}

bool TerminalSessionStore::isBusy(const QString &folder) const
{
    const ShellSession *found = existingSession(sessionKey(folder));
    return found && !found->isShellInForeground();
}

QList<RunningProgram> TerminalSessionStore::runningPrograms() const
{
    const QHash<QString, qint64> jobs = m_registry.foregroundJobs();
    if (jobs.isEmpty())
        return {};
    const QSet<QString> toolNames = userToolNames();
    const QList<qint64> groupList = jobs.values();
    const QHash<qint64, QStringList> commands = foregroundCommands(
        *m_services.processes, QSet<qint64>(groupList.cbegin(), groupList.cend()), toolNames);
    std::optional<QList<Platform::ProcessRecord>> table;
    QList<RunningProgram> programs;
    for (auto job = jobs.cbegin(); job != jobs.cend(); ++job) {
        QString name = ResumeWork::programName(ResumeWork::commandLine(commands.value(job.value())),
                                               toolNames);
        if (name.isEmpty()) {
            if (!table)
                table = m_services.processes->processes();
            const auto leader = std::find_if(
                table->cbegin(), table->cend(),
                [group = job.value()](const Platform::ProcessRecord &r) { return r.pid == group; });
            // A job whose leader is gone has ended meanwhile.
            if (leader == table->cend())
                continue;
            name = leader->command;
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
    const auto now = m_services.clock();
    const QHash<QString, qint64> jobs = m_registry.foregroundJobs();
    const QList<qint64> groupList = jobs.values();
    const QSet<qint64> groups(groupList.cbegin(), groupList.cend());
    const QSet<QString> toolNames = userToolNames();
    const QSet<qint64> llmGroups = llmProcessGroups(*m_services.processes, groups, toolNames);
    m_resume.update(jobs, false, toolNames);

    const QList<TerminalSessionInfo> infos =
        ActivityPoller::survey(m_registry, m_bells, jobs, llmGroups, now);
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
    m_resume.update(m_registry.foregroundJobs(), true, userToolNames());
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
