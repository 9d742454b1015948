#pragma once

#include "platform/folder_events.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <functional>
#include <memory>

namespace Platform {

// Watches kept in memory. A folder watched again gets its watch again, as from the
// kernel; a test sends changes by folder, can make adding a folder fail, and can hold an
// add on the thread that makes it (as a disk that does not answer would). Adds may run on
// any thread, after the fake is gone too.
class FakeFolderEvents final : public FolderEvents
{
    Q_OBJECT
public:
    using FolderEvents::FolderEvents;

    WatchAdder watchAdder() override
    {
        return [state = m_state](const QString &folder) {
            std::function<void(const QString &)> beforeAdd;
            {
                QMutexLocker lock(&state->mutex);
                beforeAdd = state->beforeAdd;
            }
            if (beforeAdd)
                beforeAdd(folder);
            const Added added = addNow(*state, folder);
            std::function<void(const QString &)> afterAdd;
            {
                QMutexLocker lock(&state->mutex);
                afterAdd = state->afterAdd;
            }
            if (afterAdd)
                afterAdd(folder);
            return added;
        };
    }

    void removeWatch(int watch) override
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->watches.remove(m_state->watches.key(watch));
        ++m_state->removals;
    }

    void refuse(const QString &folder, int error)
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->refused.insert(folder, error);
    }
    // Called on the adding thread before each add, and after it (the watch is in, its
    // answer not yet given).
    void setBeforeAdd(std::function<void(const QString &folder)> hook)
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->beforeAdd = std::move(hook);
    }
    void setAfterAdd(std::function<void(const QString &folder)> hook)
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->afterAdd = std::move(hook);
    }
    int watchCount() const
    {
        QMutexLocker lock(&m_state->mutex);
        return int(m_state->watches.size());
    }
    int removals() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->removals;
    }
    int watchOf(const QString &folder) const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->watches.value(folder, -1);
    }

    // Sends the changes for one folder at one time; a watch that ends is forgotten.
    void send(const QString &folder, const QList<FolderChange::Kind> &kinds)
    {
        const int watch = watchOf(folder);
        QList<FolderChange> changes;
        for (FolderChange::Kind kind : kinds) {
            changes.append({kind == FolderChange::Kind::EventsLost ? -1 : watch, kind});
            if (kind == FolderChange::Kind::WatchEnded) {
                QMutexLocker lock(&m_state->mutex);
                m_state->watches.remove(folder);
            }
        }
        Q_EMIT changed(changes);
    }

private:
    struct State
    {
        QMutex mutex;
        QHash<QString, int> watches;
        QHash<QString, int> refused;
        std::function<void(const QString &)> beforeAdd;
        std::function<void(const QString &)> afterAdd;
        int next = 1;
        int removals = 0;
    };

    static Added addNow(State &state, const QString &folder)
    {
        QMutexLocker lock(&state.mutex);
        if (const int error = state.refused.value(folder))
            return Added{-1, error};
        if (const auto it = state.watches.constFind(folder); it != state.watches.constEnd())
            return Added{*it, 0};
        state.watches.insert(folder, state.next);
        return Added{state.next++, 0};
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace Platform
