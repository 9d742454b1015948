#pragma once

#include "platform/folder_events.h"

#include <QHash>

namespace Platform {

// Watches kept in memory. A folder watched again gets its watch again, as from the
// kernel; a test sends changes by folder and can make adding a folder fail.
class FakeFolderEvents final : public FolderEvents
{
    Q_OBJECT
public:
    using FolderEvents::FolderEvents;

    Added addWatch(const QString &folder) override
    {
        if (const int error = m_refused.value(folder))
            return {-1, error};
        if (const auto it = m_watches.constFind(folder); it != m_watches.constEnd())
            return {*it, 0};
        m_watches.insert(folder, m_next);
        return {m_next++, 0};
    }

    void removeWatch(int watch) override
    {
        m_watches.remove(m_watches.key(watch));
        ++m_removals;
    }

    void refuse(const QString &folder, int error) { m_refused.insert(folder, error); }
    int watchCount() const { return int(m_watches.size()); }
    int removals() const { return m_removals; }
    int watchOf(const QString &folder) const { return m_watches.value(folder, -1); }

    // Sends the changes for one folder at one time; a watch that ends is forgotten.
    void send(const QString &folder, const QList<FolderChange::Kind> &kinds)
    {
        const int watch = watchOf(folder);
        QList<FolderChange> changes;
        for (FolderChange::Kind kind : kinds) {
            changes.append({kind == FolderChange::Kind::EventsLost ? -1 : watch, kind});
            if (kind == FolderChange::Kind::WatchEnded)
                m_watches.remove(folder);
        }
        Q_EMIT changed(changes);
    }

private:
    QHash<QString, int> m_watches;
    QHash<QString, int> m_refused;
    int m_next = 1;
    int m_removals = 0;
};

} // namespace Platform
