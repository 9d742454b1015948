#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Core {

// Path helpers shared by going up, the path bar and the column view. They work on
// text alone: "." and ".." are resolved, duplicate and trailing slashes removed,
// symbolic links left as they are, and nothing is read from disk.
namespace UrlPath {

QString standardized(const QString &path);
// The path of a local file URL, standardized; empty for other URLs. File names that
// are not UTF-8 travel in URLs as their percent-encoded bytes, so use these two
// rather than QUrl's local-file functions, which would change such names.
QString fromUrl(const QUrl &url);
QUrl toUrl(const QString &path);

// The parent folder, or nothing at "/".
std::optional<QString> parentFolder(const QString &path);
// `name` below `folder`, joined by one slash (none added after a trailing one).
QString childPath(const QString &folder, const QString &name);
// True when `path` is `folder` itself or lies below it; every path lies below "/".
bool isDescendant(const QString &path, const QString &folder);
// The folders from `root` (or "/" when the path is not below the root) down to the
// path itself.
QStringList ancestors(const QString &path, const QString &root);

} // namespace UrlPath
} // namespace Core
