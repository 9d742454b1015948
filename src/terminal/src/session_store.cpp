#include "terminal/session_store.h"

#include "platform/process_table.h"
#include "platform/pseudo_terminal.h"
#include "terminal/process_inspection.h"
#include "terminal/resume_work.h"
#include "terminal/shell_session.h"
#include "terminal/terminal_notifier.h"

#include "core/user_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace Terminal {
namespace {

using namespace std::chrono_literals;

// The shell gives no event when its foreground job changes, so the store looks.
constexpr auto pollInterval = 2s;
// Output this recent makes a busy session read as running rather than idle.
constexpr auto recentOutputWindow = 3s;
// A hung-up shell gets this long to end its jobs before they are killed.
constexpr auto closeGrace = 2s;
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
      m_bells({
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
          [this] { m_unreadDirty = true; },
      })
{
    Q_ASSERT(m_services.makeSession && m_services.processes);
    m_pollTimer.setInterval(pollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        poll();
        checkIdleNotifications();
    });
    m_pollTimer.start();
    m_bellTimer.setSingleShot(true);
    connect(&m_bellTimer, &QTimer::timeout, this, &TerminalSessionStore::fireDueNotifications);
}

TerminalSessionStore::~TerminalSessionStore()
{
    // A closed window's shells are hung up and get their grace period while the
    // application goes on.
    for (auto &[key, session] : m_sessions)
        release(std::move(session));
}

void TerminalSessionStore::release(std::unique_ptr<ShellSession> session)
{
    // What the shell prints from now on belongs to no session.
    session->onBell = nullptr;
    session->onOutput = nullptr;
    session->onOutputBytes = nullptr;
    session->onNotifyRequest = nullptr;
    session->onUserInput = nullptr;
    // The application keeps the session until its shell has ended (or was killed after
    // the grace period), whatever becomes of this store; at the latest it goes with
    // the application, which kills what still runs.
    session->setParent(QCoreApplication::instance());
    ShellSession *kept = session.release();
    Platform::PseudoTerminal &terminal = kept->terminal();
    if (terminal.isRunning()) {
        connect(&terminal, &Platform::PseudoTerminal::exited, kept, &QObject::deleteLater);
        terminal.close(closeGrace);
    } else {
        kept->deleteLater();
    }
}

QString TerminalSessionStore::sessionKey(const QString &folder)
{
    return QDir::cleanPath(folder);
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
    const auto found = m_sessions.find(key);
    return found == m_sessions.end() ? nullptr : found->second.get();
}

ShellSession &TerminalSessionStore::session(const QString &folder)
{
    const QString key = sessionKey(folder);
    if (ShellSession *found = existingSession(key))
        return *found;
    std::unique_ptr<ShellSession> made = m_services.makeSession(folder);
    Q_ASSERT(made);
    ShellSession &session = *made;
    wireHooks(session, key);
    m_sessions.emplace(key, std::move(made));
    poll();
    return session;
}

void TerminalSessionStore::wireHooks(ShellSession &session, const QString &key)
{
    session.onBell = [this, key] {
        m_bells.bellReceived(key, m_services.clock(), notifySettings());
        settleBells();
    };
    session.onOutput = [this, key] {
        m_bells.outputArrived(key, m_services.clock(), notifySettings());
        settleBells();
    };
    session.onNotifyRequest = [this, key](const TerminalNotifyRequest &request) {
        m_bells.notifyRequestReceived(key, request, m_services.clock(), notifySettings());
        settleBells();
    };
    session.onUserInput = [this, key] { userInput(key); };
    session.onOutputBytes = [this, key](const QByteArray &bytes) {
        Q_EMIT sessionOutput(key, bytes);
    };
}

ShellSession &TerminalSessionStore::activate(const QUuid &tab, const QString &folder)
{
    const QString key = sessionKey(folder);
    const std::optional<QString> previous =
        m_activePath.contains(tab) ? std::optional(m_activePath.value(tab)) : std::nullopt;
    m_activePath.insert(tab, key);
    m_visiblePath = key;
    markSeen(key);
    if (previous && *previous != key && !m_activePath.values().contains(*previous)) {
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
    m_activePath.removeIf([&key](const auto &entry) { return entry.value() == key; });
    poll();
}

void TerminalSessionStore::closeTabs(const QSet<QUuid> &keeping)
{
    m_activePath.removeIf([&keeping](const auto &entry) { return !keeping.contains(entry.key()); });
    const QList<QString> shown = m_activePath.values();
    QStringList closable;
    for (const auto &[key, session] : m_sessions) {
        if (!shown.contains(key) && canCloseAutomatically(key, *session))
            closable.append(key);
    }
    for (const QString &key : closable)
        close(key);
    poll();
}

void TerminalSessionStore::close(const QString &key)
{
    auto found = m_sessions.find(key);
    Q_ASSERT(found != m_sessions.end());
    std::unique_ptr<ShellSession> session = std::move(found->second);
    m_sessions.erase(found);
    release(std::move(session));
    Q_EMIT sessionClosed(key);
    m_bells.forget(key);
    settleBells();
    if (m_visiblePath == key)
        m_visiblePath.reset();
}

void TerminalSessionStore::terminateAll()
{
    for (auto &[key, session] : m_sessions)
        release(std::move(session));
    m_sessions.clear();
    m_activePath.clear();
    m_bells.resetNotifyState();
    waitForReleasedShells();
}

void TerminalSessionStore::waitForReleasedShells()
{
    QObject *application = QCoreApplication::instance();
    if (!application)
        return;
    // Nothing runs after this: the hung-up shells get their grace period here, and
    // whatever still runs then is killed as the sessions go.
    const QList<ShellSession *> released =
        application->findChildren<ShellSession *>(Qt::FindDirectChildrenOnly);
    const auto deadline = std::chrono::steady_clock::now() + closeGrace;
    const auto anyRunning = [&released] {
        return std::any_of(released.begin(), released.end(), [](const ShellSession *session) {
            return session->terminal().isRunning();
        });
    };
    while (anyRunning() && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(10);
    qDeleteAll(released);
}

void TerminalSessionStore::clearVisiblePath()
{
    m_visiblePath.reset();
}

bool TerminalSessionStore::isIdle(const ShellSession &session) const
{
    return session.isShellInForeground();
}

bool TerminalSessionStore::canCloseAutomatically(const QString &key,
                                                 const ShellSession &session) const
{
    // Jobs in the background would end with the shell: keep them as for a busy one. A
    // shell still waiting to be given resumed work is kept too.
    return !m_awaitingResume.contains(key) && isIdle(session) &&
           !hasOtherSessionProcesses(*m_services.processes, session.terminal().childProcessId());
}

bool TerminalSessionStore::isBusy(const QString &folder) const
{
    const ShellSession *found = existingSession(sessionKey(folder));
    return found && !isIdle(*found);
}

QList<RunningProgram> TerminalSessionStore::runningPrograms() const
{
    const QHash<QString, qint64> jobs = foregroundJobs();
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
    return m_services.isWindowActive() && m_visiblePath == key;
}

NotifySettings TerminalSessionStore::notifySettings() const
{
    return m_services.defaults ? NotifySettings::read(*m_services.defaults) : NotifySettings();
}

void TerminalSessionStore::userInput(const QString &key)
{
    m_bells.userInput(key, isBusy(key));
    settleBells();
}

void TerminalSessionStore::markSeen(const QString &key)
{
    if (!m_services.isWindowActive())
        return;
    m_bells.markSeen(key);
    settleBells();
}

void TerminalSessionStore::windowBecameActive()
{
    if (m_visiblePath)
        markSeen(*m_visiblePath);
}

void TerminalSessionStore::checkIdleNotifications()
{
    QSet<QString> busy;
    for (const TerminalSessionInfo &info : m_liveSessions) {
        if (info.busy)
            busy.insert(info.path);
    }
    m_bells.checkIdle(m_services.clock(), busy, notifySettings());
    settleBells();
}

void TerminalSessionStore::fireDueNotifications()
{
    m_bells.fireDue(m_services.clock());
    settleBells();
}

void TerminalSessionStore::settleBells()
{
    if (m_unreadDirty) {
        m_unreadDirty = false;
        Q_EMIT unreadBellsChanged();
        poll();
    }
    const std::optional<BellScheduler::TimePoint> due = m_bells.nextDue();
    if (!due) {
        m_bellTimer.stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - m_services.clock());
    m_bellTimer.start(std::max(wait, std::chrono::milliseconds(0)));
}

QHash<QString, qint64> TerminalSessionStore::foregroundJobs() const
{
    QHash<QString, qint64> jobs;
    for (const auto &[key, session] : m_sessions) {
        const Platform::PseudoTerminal &terminal = session->terminal();
        if (!terminal.isRunning() || terminal.masterDescriptor() < 0)
            continue;
        // A terminal whose shell has not yet taken it reports group 0: no job runs.
        const std::optional<qint64> group = terminal.foregroundProcessGroup();
        if (group && *group > 0 && *group != terminal.childProcessId())
            jobs.insert(key, *group);
    }
    return jobs;
}

void TerminalSessionStore::poll()
{
    const auto now = m_services.clock();
    const QHash<QString, qint64> jobs = foregroundJobs();
    const QList<qint64> groupList = jobs.values();
    const QSet<qint64> groups(groupList.cbegin(), groupList.cend());
    const QSet<QString> toolNames = userToolNames();
    const QSet<qint64> llmGroups = llmProcessGroups(*m_services.processes, groups, toolNames);
    updateResumeWork(jobs, false, toolNames);

    QList<TerminalSessionInfo> infos;
    for (const auto &[key, session] : m_sessions)
        infos.append(info(key, *session, jobs, llmGroups, now));
    sortByPath(infos);

    QSet<QString> busy;
    int runningLLM = 0;
    for (const TerminalSessionInfo &info : infos) {
        if (info.busy)
            busy.insert(info.path);
        if (info.busy && info.isLLM)
            ++runningLLM;
    }
    m_bells.keepOnlyBusy(busy);
    publish(infos, runningLLM);
    updateBadge();
}

TerminalSessionInfo TerminalSessionStore::info(const QString &key, const ShellSession &session,
                                               const QHash<QString, qint64> &jobs,
                                               const QSet<qint64> &llmGroups,
                                               std::chrono::steady_clock::time_point now) const
{
    TerminalSessionInfo info;
    info.path = key;
    info.isLLM = jobs.contains(key) && llmGroups.contains(jobs.value(key));
    info.busy = !isIdle(session);
    const auto unread = m_bells.unreadBells().constFind(key);
    const std::optional<TerminalNotifyKind> unreadKind =
        unread == m_bells.unreadBells().constEnd() ? std::nullopt : std::optional(*unread);
    info.unread = unreadKind.has_value();
    const auto output = m_bells.notifyState().lastOutputAt.constFind(key);
    const bool recent = output != m_bells.notifyState().lastOutputAt.constEnd() &&
                        now - *output < recentOutputWindow;
    info.activity = terminalActivity(unreadKind, info.busy, recent);
    return info;
}

void TerminalSessionStore::publish(const QList<TerminalSessionInfo> &infos, int runningLLM)
{
    if (infos != m_liveSessions) {
        m_liveSessions = infos;
        Q_EMIT liveSessionsChanged();
    }
    if (runningLLM != m_runningLLMCount) {
        m_runningLLMCount = runningLLM;
        Q_EMIT runningLLMCountChanged();
    }
}

void TerminalSessionStore::updateBadge()
{
    const std::pair<int, int> badge{unreadCount(), m_runningLLMCount};
    if (badge == m_appliedBadge)
        return;
    m_appliedBadge = badge;
    Q_EMIT badgeChanged(badge.first, badge.second);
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
