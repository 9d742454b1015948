#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>

namespace Terminal {

class ShellSession;

// The shells of one session store by session key, which folder each tab shows, and the
// folder whose terminal is on screen. A shell taken out of it is released: hung up and
// left its grace period, owned by the application until it ends. Owned by the store.
class SessionRegistry
{
public:
    using Sessions = std::map<QString, std::unique_ptr<ShellSession>>;

    SessionRegistry() = default;
    SessionRegistry(const SessionRegistry &) = delete;
    SessionRegistry &operator=(const SessionRegistry &) = delete;
    ~SessionRegistry();

    // The one spelling of a folder that names its session: "." and ".." resolved, no
    // trailing slash.
    static QString sessionKey(const QString &folder);

    const Sessions &sessions() const { return m_sessions; }
    ShellSession *find(const QString &key) const;
    ShellSession &insert(const QString &key, std::unique_ptr<ShellSession> session);
    // Takes the session out and releases its shell; the key must be there.
    void remove(const QString &key);
    // Releases every shell and forgets the tabs.
    void releaseAll();

    // The tab shows the folder of `key`, which goes on screen; returns the folder it
    // showed before, if any.
    std::optional<QString> show(const QUuid &tab, const QString &key);
    bool isShownInTab(const QString &key) const;
    void forgetTabsShowing(const QString &key);
    void keepTabs(const QSet<QUuid> &keeping);

    const std::optional<QString> &visiblePath() const { return m_visiblePath; }
    void clearVisiblePath() { m_visiblePath.reset(); }

    // The folder to process group of each shell running a job in its foreground.
    QHash<QString, qint64> foregroundJobs() const;

    // The shells of closed windows and sessions still in their grace period: at
    // quitting they are handed to a watcher that outlives the application, which kills
    // what still runs when the grace ends. Returns at once.
    static void handOverReleasedShells();

private:
    static void release(std::unique_ptr<ShellSession> session);

    Sessions m_sessions;
    QHash<QUuid, QString> m_activePath;
    std::optional<QString> m_visiblePath;
};

} // namespace Terminal
