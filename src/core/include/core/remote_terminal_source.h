#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Core {

// One terminal session as remote access lists it.
struct RemoteTerminalInfo
{
    QString path; // the session's folder, its identity
    qint64 cols = 80;
    qint64 rows = 24;
    bool busy = false;                         // a program other than the shell runs in it
    bool llm = false;                          // that program is a recognised AI coding tool
    bool unread = false;                       // it rang or notified and nobody looked yet
    QString activity = QStringLiteral("idle"); // "idle", "working", "waiting" or "done"
    bool visible = false;                      // the session shown in the terminal pane

    bool operator==(const RemoteTerminalInfo &) const = default;
};

// How remote access reads and drives the terminals without knowing them. A window's
// terminal session store implements it; the remote server holds the implementer of
// the window shown last, without owning it. Every call comes on the main thread.
class RemoteTerminalSource
{
public:
    virtual ~RemoteTerminalSource() = default;

    virtual QList<RemoteTerminalInfo> remoteSessions() const = 0;
    // The session's screen as escape text that redraws it; empty for no such session.
    virtual QByteArray remoteSnapshot(const QString &path) const = 0;
    // Writes the bytes to the session's shell as if typed.
    virtual void remoteInput(const QString &path, const QByteArray &data) = 0;
    virtual void remoteResize(const QString &path, qint64 cols, qint64 rows) = 0;
    // Gives the session back the size of its pane.
    virtual void remoteRestoreSize(const QString &path) = 0;
};

} // namespace Core
