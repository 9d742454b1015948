#pragma once

#include "core/remote_terminal_source.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace Remote::Server {

// The terminals of every window as one terminal source, so that a companion sees the
// sessions of all windows, not only those of the window shown last. Each window adds
// its session store when first shown; a store lapses when its owner is destroyed. A
// request about one session goes to the first store that lists it. Main thread only.
class RemoteTerminalSources final : public Core::RemoteTerminalSource
{
public:
    // Adds the source unless it is present already; `owner` is the QObject whose
    // destruction ends the source.
    void add(Core::RemoteTerminalSource *source, QObject *owner);
    void remove(Core::RemoteTerminalSource *source);
    // The sources whose owners still live.
    QList<Core::RemoteTerminalSource *> sources() const;
    // The source whose session of the folder companions see: the first that lists it.
    Core::RemoteTerminalSource *sourceOf(const QString &path) const;

    // Every window's sessions in the order the windows were added; a folder listed by
    // two windows counts once, for the first.
    QList<Core::RemoteTerminalInfo> remoteSessions() const override;
    QByteArray remoteSnapshot(const QString &path) const override;
    void remoteInput(const QString &path, const QByteArray &data) override;
    void remoteResize(const QString &path, qint64 cols, qint64 rows) override;
    void remoteRestoreSize(const QString &path) override;

private:
    struct Entry
    {
        Core::RemoteTerminalSource *source = nullptr;
        QPointer<QObject> owner;
    };

    QList<Entry> m_entries;
};

} // namespace Remote::Server
