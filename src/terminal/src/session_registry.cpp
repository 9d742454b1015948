#include "terminal/session_registry.h"

#include "platform/pseudo_terminal.h"
#include "terminal/shell_session.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <vector>

namespace Terminal {
namespace {

using namespace std::chrono_literals;

// A hung-up shell gets this long to end its jobs before they are killed.
constexpr auto closeGrace = 2s;

} // namespace

SessionRegistry::~SessionRegistry()
{
    // A closed window's shells are hung up and get their grace period while the
    // application goes on.
    releaseAll();
}

QString SessionRegistry::sessionKey(const QString &folder)
{
    return QDir::cleanPath(folder);
}

ShellSession *SessionRegistry::find(const QString &key) const
{
    const auto found = m_sessions.find(key);
    return found == m_sessions.end() ? nullptr : found->second.get();
}

ShellSession &SessionRegistry::insert(const QString &key, std::unique_ptr<ShellSession> session)
{
    Q_ASSERT(session && !m_sessions.contains(key));
    ShellSession &inserted = *session;
    m_sessions.emplace(key, std::move(session));
    return inserted;
}

void SessionRegistry::remove(const QString &key)
{
    auto found = m_sessions.find(key);
    Q_ASSERT(found != m_sessions.end());
    std::unique_ptr<ShellSession> session = std::move(found->second);
    m_sessions.erase(found);
    release(std::move(session));
}

void SessionRegistry::releaseAll()
{
    for (auto &[key, session] : m_sessions)
        release(std::move(session));
    m_sessions.clear();
    m_activePath.clear();
}

void SessionRegistry::release(std::unique_ptr<ShellSession> session)
{
    // What the shell prints from now on belongs to no session.
    session->onBell = nullptr;
    session->onOutput = nullptr;
    session->onOutputBytes = nullptr;
    session->onNotifyRequest = nullptr;
    session->onUserInput = nullptr;
    // The application keeps the session until its shell has ended (or was killed after
    // the grace period), whatever becomes of the store; at the latest it goes with the
    // application, which kills what still runs.
    session->setParent(QCoreApplication::instance());
    ShellSession *kept = session.release();
    Platform::PseudoTerminal &terminal = kept->terminal();
    if (terminal.isRunning()) {
        QObject::connect(&terminal, &Platform::PseudoTerminal::exited, kept, &QObject::deleteLater);
        terminal.close(closeGrace);
    } else {
        kept->deleteLater();
    }
}

void SessionRegistry::handOverReleasedShells()
{
    QObject *application = QCoreApplication::instance();
    if (!application)
        return;
    // Quitting waits for nothing: the shells still in their grace period go to a watcher
    // that outlives the application and kills what still runs when the grace ends.
    const QList<ShellSession *> released =
        application->findChildren<ShellSession *>(Qt::FindDirectChildrenOnly);
    std::vector<Platform::ClosingChild> closing;
    for (ShellSession *session : released) {
        if (auto child = session->terminal().letGoOfClosingChild())
            closing.push_back(*child);
    }
    Platform::killWhenGraceEnds(closing);
    qDeleteAll(released);
}

std::optional<QString> SessionRegistry::show(const QUuid &tab, const QString &key)
{
    const std::optional<QString> previous =
        m_activePath.contains(tab) ? std::optional(m_activePath.value(tab)) : std::nullopt;
    m_activePath.insert(tab, key);
    m_visiblePath = key;
    return previous;
}

bool SessionRegistry::isShownInTab(const QString &key) const
{
    return m_activePath.values().contains(key);
}

void SessionRegistry::forgetTabsShowing(const QString &key)
{
    m_activePath.removeIf([&key](const auto &entry) { return entry.value() == key; });
}

void SessionRegistry::keepTabs(const QSet<QUuid> &keeping)
{
    m_activePath.removeIf([&keeping](const auto &entry) { return !keeping.contains(entry.key()); });
}

QHash<QString, qint64> SessionRegistry::foregroundJobs() const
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

} // namespace Terminal
