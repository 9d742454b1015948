#include "terminal/remote_session_source.h"

#include "terminal/screen_snapshot.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"

namespace Terminal {

RemoteSessionSource::RemoteSessionSource(TerminalSessionStore &store, QObject *parent)
    : QObject(parent), m_store(store)
{
    // A closed session's remembered size dies with it: a new session of the folder
    // starts at the pane's size.
    connect(&store, &TerminalSessionStore::sessionClosed, this,
            [this](const QString &key) { m_originalSize.remove(key); });
}

QString RemoteSessionSource::activityWord(TerminalActivity activity)
{
    switch (activity) {
    case TerminalActivity::Idle:
        return QStringLiteral("idle");
    case TerminalActivity::Running:
        return QStringLiteral("working");
    case TerminalActivity::AwaitingUser:
        return QStringLiteral("waiting");
    case TerminalActivity::Finished:
        return QStringLiteral("done");
    }
    return QStringLiteral("idle");
}

QList<Core::RemoteTerminalInfo> RemoteSessionSource::remoteSessions() const
{
    QList<Core::RemoteTerminalInfo> sessions;
    const std::optional<QString> visible = m_store.visiblePath();
    for (const TerminalSessionInfo &info : m_store.liveSessions()) {
        // The list is as old as the last poll; a session closed since is left out.
        const ShellSession *session = m_store.existingSession(info.path);
        if (!session)
            continue;
        Core::RemoteTerminalInfo remote;
        remote.path = info.path;
        remote.cols = session->emulator().columns();
        remote.rows = session->emulator().rows();
        remote.busy = info.busy;
        remote.llm = info.isLLM;
        remote.unread = info.unread;
        remote.activity = activityWord(info.activity);
        remote.visible = visible == info.path;
        sessions.append(remote);
    }
    return sessions;
}

QByteArray RemoteSessionSource::remoteSnapshot(const QString &path) const
{
    const ShellSession *session = m_store.existingSession(path);
    return session ? screenSnapshot(session->emulator()) : QByteArray();
}

void RemoteSessionSource::remoteInput(const QString &path, const QByteArray &data)
{
    // The terminal's one send path: it logs only the length and the control bytes, and
    // tells the store the user typed, which clears unread marks as local typing does.
    if (ShellSession *session = m_store.existingSession(path))
        session->bridge().send(data);
}

void RemoteSessionSource::remoteResize(const QString &path, qint64 cols, qint64 rows)
{
    ShellSession *session = m_store.existingSession(path);
    // The bounds come first, so a refused request remembers nothing.
    if (!session || cols < minColumns || rows < minRows || cols > maxColumns || rows > maxRows)
        return;
    const QSize current(session->emulator().columns(), session->emulator().rows());
    if (current == QSize(int(cols), int(rows)))
        return;
    if (!m_originalSize.contains(path))
        m_originalSize.insert(path, current);
    session->bridge().resize(int(cols), int(rows));
}

void RemoteSessionSource::remoteRestoreSize(const QString &path)
{
    const auto found = m_originalSize.constFind(path);
    if (found == m_originalSize.cend())
        return;
    const QSize size = *found;
    m_originalSize.erase(found);
    if (ShellSession *session = m_store.existingSession(path))
        session->bridge().resize(size.width(), size.height());
}

std::optional<QSize> RemoteSessionSource::originalSize(const QString &path) const
{
    const auto found = m_originalSize.constFind(path);
    return found == m_originalSize.cend() ? std::nullopt : std::optional(*found);
}

} // namespace Terminal
