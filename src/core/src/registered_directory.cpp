/*
 * Implements a registered sidebar folder's data. Tint names convert both ways by their index in
 * tintNames. Equality compares every field, including the whole child tree. New children get fresh
 * ids through make.
 */
#include "core/registered_directory.h"

#include "core/url_path.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace Core {

namespace {

// The order must match SidebarTint's enumerators, since both conversions use the position in this
// array.
constexpr std::array tintNames{"red",  "orange", "yellow", "green",
                               "blue", "purple", "pink",   "gray"};

} // namespace

QString sidebarTintName(SidebarTint tint)
{
    // Expects one of the eight listed tints, since the value is used directly as an index.
    return QString::fromLatin1(tintNames[static_cast<size_t>(tint)]);
}

std::optional<SidebarTint> sidebarTintFromName(const QString &name)
{
    for (size_t i = 0; i < tintNames.size(); ++i) {
        // The match is exact and case-sensitive, so "Red" finds nothing.
        if (name == QLatin1String(tintNames[i]))
            return static_cast<SidebarTint>(i);
    }
    return std::nullopt;
}

bool RegisteredDirectory::operator==(const RegisteredDirectory &other) const
{
    return id == other.id && path == other.path && displayName == other.displayName &&
           tint == other.tint && symbolName == other.symbolName &&
           customIconFile == other.customIconFile &&
           std::equal(children.cbegin(), children.cend(), other.children.cbegin(),
                      other.children.cend());
}

QString RegisteredDirectory::name() const
{
    if (displayName)
        return *displayName;
    const QString last = QFileInfo(path).fileName();
    // A path whose last component is empty, such as "/", uses the whole path as its name.
    return last.isEmpty() ? path : last;
}

bool RegisteredDirectory::contains(const QUuid &otherId) const
{
    return std::any_of(children.cbegin(), children.cend(), [&](const RegisteredDirectory &c) {
        // Searches the whole subtree, not only the direct children. The directory's own id is not
        // compared.
        return c.id == otherId || c.contains(otherId);
    });
}

bool RegisteredDirectory::addChild(const QString &childPath)
{
    // Duplicates are found by exact path among the direct children only. insertChild makes no such
    // check.
    const bool taken =
        std::any_of(children.cbegin(), children.cend(),
                    [&](const RegisteredDirectory &c) { return c.path == childPath; });
    if (taken)
        return false;
    children.append(make(childPath));
    return true;
}

void RegisteredDirectory::insertChild(const QString &childPath, qsizetype index)
{
    // An out-of-range index is clamped: -3 inserts first, and a too-large index appends.
    children.insert(std::clamp<qsizetype>(index, 0, children.size()), make(childPath));
}

RegisteredDirectory RegisteredDirectory::make(const QString &folderPath)
{
    RegisteredDirectory directory;
    // Each directory gets a new random id, so two made from the same path still differ under
    // operator==.
    directory.id = QUuid::createUuid();
    directory.path = folderPath;
    return directory;
}

RegisteredDirectory RegisteredDirectory::temporaryRoot(const QString &folderPath)
{
    // Unlike make, this standardizes the path first.
    return make(standardizedPath(folderPath));
}

QString standardizedPath(const QString &path)
{
    return UrlPath::standardized(path);
}

} // namespace Core
