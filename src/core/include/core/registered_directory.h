#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Core {

// The colour of a sidebar entry's symbol.
enum class SidebarTint
{
    Red,
    Orange,
    Yellow,
    Green,
    Blue,
    Purple,
    Pink,
    Gray
};

// The stored text of a tint ("red" ... "gray"), and back; other texts give nothing.
QString sidebarTintName(SidebarTint tint);
std::optional<SidebarTint> sidebarTintFromName(const QString &name);

// A folder registered in the sidebar, with the folders nested under it. A plain value:
// the sidebar's registered-folder store owns the tree, and a tab holds one unregistered
// copy as its temporary root. Equality compares every field, children included.
struct RegisteredDirectory
{
    QUuid id;
    QString path;
    QList<RegisteredDirectory> children;
    std::optional<QString> displayName;
    std::optional<SidebarTint> tint;
    std::optional<QString> symbolName;
    // A bare file name inside the sidebar's Icons folder, never a path.
    std::optional<QString> customIconFile;

    // Written out: a defaulted comparison cannot see through the recursive list.
    bool operator==(const RegisteredDirectory &other) const;

    // The shown name: the display name when set, else the last component of the path.
    QString name() const;

    // True when a folder below this one (not this one itself) has the id.
    bool contains(const QUuid &otherId) const;

    // Appends a new child unless a direct child already has exactly this path.
    bool addChild(const QString &childPath);
    // Inserts a new child at the index, clamped into the list, without looking for
    // an equal path.
    void insertChild(const QString &childPath, qsizetype index);

    // A new record with a new id for a folder path, nothing else set.
    static RegisteredDirectory make(const QString &folderPath);
    // A tab's own root for an unregistered folder: a new id and the standardized path.
    static RegisteredDirectory temporaryRoot(const QString &folderPath);
};

// The standardized form of an absolute path: "." and ".." resolved, no trailing slash,
// symbolic links left as they are. The same rule as UrlPath::standardized.
QString standardizedPath(const QString &path);

} // namespace Core
