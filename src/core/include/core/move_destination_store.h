#pragma once

#include "core/user_defaults.h"

#include <QStringList>

#include <functional>

namespace Core {

// How often the user has moved items into each folder, for the short list of move
// destinations in the item menu: the most used folders first, then further candidates
// (the sidebar's folders). Counts live under "moveDestinationCounts" and are read afresh
// for every call; a folder that is gone keeps its count and is merely skipped.
class MoveDestinationStore
{
public:
    static constexpr const char *countsKey = "moveDestinationCounts";

    // Counts go to the given settings, those of the window that owns the store.
    explicit MoveDestinationStore(UserDefaults &defaults) : m_defaults(defaults) {}

    void recordMove(const QString &folder);
    // At most `limit` folders that `isFolder` takes for existing folders: counted ones by
    // count (ties by path), then the further candidates in their order; excluded and
    // repeated paths left out. The menu that shows them is built on the main thread, so
    // its caller answers from what the disk said off it.
    QStringList topDestinations(const QStringList &adding, const QStringList &excluding,
                                qsizetype limit,
                                const std::function<bool(const QString &)> &isFolder) const;

private:
    QVariantMap counts() const;

    UserDefaults &m_defaults;
};

} // namespace Core
