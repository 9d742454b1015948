#pragma once

#include "core/item_moves.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace Core {

class UserDefaults;

// A persisted, ordered, de-duplicated list of file-system paths, written as a whole to
// one settings key after every change: the pinned items, recent files, recent folders
// and the shelf. Paths that enter are standardized ("." and ".." removed, no trailing
// slash); paths compare equal under Unicode canonical equivalence, without case
// folding or link resolution. The window owns one store per list.
class PathListStore : public QObject
{
    Q_OBJECT
public:
    PathListStore(UserDefaults &defaults, QString key, std::optional<int> capacity,
                  QObject *parent = nullptr);

    // The four lists of the application.
    static PathListStore *makePinnedFiles(UserDefaults &defaults, QObject *parent = nullptr);
    static PathListStore *makeRecentFiles(UserDefaults &defaults, QObject *parent = nullptr);
    static PathListStore *makeRecentDirectories(UserDefaults &defaults, QObject *parent = nullptr);
    static PathListStore *makeShelf(UserDefaults &defaults, QObject *parent = nullptr);

    const QStringList &paths() const { return m_paths; }
    QString key() const { return m_key; }
    std::optional<int> capacity() const { return m_capacity; }

    // Replaces the list; callers call save() afterwards.
    void setPaths(const QStringList &paths);

    // Moves the path to the front and trims the list to the capacity.
    void add(const QString &path);
    // Adds the path at the end unless it is present (then nothing is written).
    void append(const QString &path);
    // Removes every equal entry, or appends the path when there is none.
    void toggle(const QString &path);
    // Removes every entry equal to the path.
    void remove(const QString &path);
    // Entries that are moved items, or lie inside one, take their new paths; an entry
    // that becomes equal to an earlier one goes. Saved once when anything changed.
    void followMoves(const ItemMoves &moves);

    void save();

    bool contains(const QString &path) const;
    static QString standardized(const QString &path);
    static bool samePath(const QString &a, const QString &b);

Q_SIGNALS:
    void pathsChanged();

private:
    void removeEqual(const QString &path);

    UserDefaults &m_defaults;
    QString m_key;
    std::optional<int> m_capacity;
    QStringList m_paths;
};

} // namespace Core
