#pragma once

#include "core/remote_terminal_source.h"
#include "terminal/session_activity.h"

#include <QHash>
#include <QObject>
#include <QSize>

namespace Terminal {

class TerminalSessionStore;

// The sessions of one window's store as remote access sees them: the session list
// with sizes and activity words, a snapshot of a screen, typing, and the resizing a
// companion asks for to fit its screen, with the window's own size remembered until
// the companion gives it back. What the store reports on its own (output, a closed
// session, a changed list) reaches remote access through the store's signals. Made
// beside the store by the window and living no longer than it.
class RemoteSessionSource final : public QObject, public Core::RemoteTerminalSource
{
    Q_OBJECT
public:
    // A companion may ask for no smaller and no larger terminal; the upper bounds keep
    // a hostile request from making the terminal allocate a screen of any size.
    static constexpr qint64 minColumns = 20;
    static constexpr qint64 minRows = 5;
    static constexpr qint64 maxColumns = 1000;
    static constexpr qint64 maxRows = 500;

    explicit RemoteSessionSource(TerminalSessionStore &store, QObject *parent = nullptr);

    static QString activityWord(TerminalActivity activity);

    QList<Core::RemoteTerminalInfo> remoteSessions() const override;
    QByteArray remoteSnapshot(const QString &path) const override;
    void remoteInput(const QString &path, const QByteArray &data) override;
    void remoteResize(const QString &path, qint64 cols, qint64 rows) override;
    void remoteRestoreSize(const QString &path) override;

    // The window's size of a session a companion has resized, if any.
    std::optional<QSize> originalSize(const QString &path) const;

private:
    TerminalSessionStore &m_store;
    QHash<QString, QSize> m_originalSize;
};

} // namespace Terminal
