/*
 * Keeps one ordered list of paths in the user defaults under its key, held in memory as m_paths
 * and written whole after each change made through add, append, toggle, remove or followMoves.
 * Entries are standardized before add, append and toggle store them, and two entries count as one
 * when samePath says so. A capacity, when given, trims the list from its end after add puts the
 * newest entry first. Each change emits pathsChanged before save writes the list, and add writes
 * nothing when the list comes out the same.
 */
#include "core/path_list_store.h"

#include "core/canonical_text.h"
#include "core/url_path.h"
#include "core/user_defaults.h"

namespace Core {
namespace {

// Recent lists keep a hundred entries; the sidebar shows only the first few.
constexpr int recentCapacity = 100;

} // namespace

PathListStore::PathListStore(UserDefaults &defaults, QString key, std::optional<int> capacity,
                             QObject *parent)
    : QObject(parent), m_defaults(defaults), m_key(std::move(key)), m_capacity(capacity)
{
    // Only an array made entirely of texts counts as a stored list. Anything else
    // stored is kept aside, so that the next change does not write over it.
    const QVariantList stored = m_defaults.array(m_key);
    const QStringList texts = m_defaults.textArray(m_key);
    if (texts.size() == stored.size())
        m_paths = texts;
    // A stored value that is not an array, or an array with any element that is not text, is kept
    // aside; a missing key is not, and leaves the list empty.
    if (m_defaults.hasStoredValue(m_key) &&
        (UserDefaults::kindOf(m_defaults.value(m_key)) != UserDefaults::Kind::Array ||
         texts.size() != stored.size()))
        m_defaults.keepAside(m_key);
}

// Pinned files and the shelf have no capacity, so add never trims them; the two recent lists are
// cut to recentCapacity entries.
PathListStore *PathListStore::makePinnedFiles(UserDefaults &defaults, QObject *parent)
{
    return new PathListStore(defaults, QStringLiteral("pinnedFiles"), std::nullopt, parent);
}

PathListStore *PathListStore::makeRecentFiles(UserDefaults &defaults, QObject *parent)
{
    return new PathListStore(defaults, QStringLiteral("recentFiles"), recentCapacity, parent);
}

PathListStore *PathListStore::makeRecentDirectories(UserDefaults &defaults, QObject *parent)
{
    return new PathListStore(defaults, QStringLiteral("recentDirectories"), recentCapacity, parent);
}

PathListStore *PathListStore::makeShelf(UserDefaults &defaults, QObject *parent)
{
    return new PathListStore(defaults, QStringLiteral("shelfFiles"), std::nullopt, parent);
}

QString PathListStore::standardized(const QString &path)
{
    return UrlPath::standardized(path);
}

bool PathListStore::samePath(const QString &a, const QString &b)
{
    return isCanonicallyEqual(a, b);
}

bool PathListStore::contains(const QString &path) const
{
    // Standardized here, so callers may pass a path as given.
    const QString wanted = standardized(path);
    return std::any_of(m_paths.begin(), m_paths.end(),
                       [&](const QString &entry) { return samePath(entry, wanted); });
}

void PathListStore::setPaths(const QStringList &paths)
{
    // Replaces the list in memory and signals; unlike the editing methods below, it writes nothing
    // to the defaults itself.
    if (paths == m_paths)
        return;
    m_paths = paths;
    Q_EMIT pathsChanged();
}

void PathListStore::removeEqual(const QString &path)
{
    // Compares the path as given, without standardizing; toggle and remove pass a standardized
    // one.
    m_paths.removeIf([&](const QString &entry) { return samePath(entry, path); });
}

void PathListStore::add(const QString &path)
{
    const QString entry = standardized(path);
    QStringList paths = m_paths;
    // Any equal entry is dropped before the new one goes first, so adding a listed entry moves it
    // to the front: [a, b, c] with b added gives [b, a, c].
    paths.removeIf([&](const QString &stored) { return samePath(stored, entry); });
    paths.prepend(entry);
    // With a capacity of 2, [a, b] with c added gives [c, a, b], cut back to [c, a]; a negative
    // capacity is clamped to 0 and empties the list.
    if (m_capacity && paths.size() > *m_capacity)
        paths.resize(std::max(0, *m_capacity));
    // Showing the folder already first in the list (each start shows the last one) is
    // no change: nothing to tell the sidebar and nothing to write.
    if (paths == m_paths)
        return;
    m_paths = std::move(paths);
    Q_EMIT pathsChanged();
    save();
}

void PathListStore::append(const QString &path)
{
    const QString entry = standardized(path);
    // An entry already listed stays where it is: append never moves anything, unlike add.
    if (contains(entry))
        return;
    m_paths.append(entry);
    Q_EMIT pathsChanged();
    save();
}

void PathListStore::toggle(const QString &path)
{
    const QString entry = standardized(path);
    if (!contains(entry)) {
        // append emits, saves and standardizes on its own, so this branch returns at once.
        append(entry);
        return;
    }
    removeEqual(entry);
    Q_EMIT pathsChanged();
    save();
}

void PathListStore::remove(const QString &path)
{
    // contains standardizes the path itself; an absent path emits and writes nothing.
    if (!contains(path))
        return;
    removeEqual(standardized(path));
    Q_EMIT pathsChanged();
    save();
}

void PathListStore::followMoves(const ItemMoves &moves)
{
    QStringList followed;
    bool changed = false;
    for (const QString &entry : std::as_const(m_paths)) {
        const std::optional<QString> moved = movedPath(entry, moves);
        changed |= moved.has_value();
        const QString path = moved.value_or(entry);
        // An entry that lands on a path already kept is dropped, the first one winning: with [x,
        // y] and x moved to y, the list becomes [y].
        if (std::none_of(followed.cbegin(), followed.cend(),
                         [&](const QString &kept) { return samePath(kept, path); }))
            followed.append(path);
    }
    // Only a moved entry counts as a change; with none moved, nothing is signalled or written.
    if (!changed)
        return;
    m_paths = followed;
    Q_EMIT pathsChanged();
    save();
}

void PathListStore::save()
{
    // Writes the whole list as one array of texts, the form the constructor accepts when reading
    // it back.
    m_defaults.setValue(m_key, QVariant(m_paths));
}

} // namespace Core
