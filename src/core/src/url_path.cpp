/*
 * Normalizes slash-separated paths and derives parents, children and ancestor chains, with every
 * comparison going through standardized so that dot segments and doubled slashes never decide a
 * result.
 */
#include "core/url_path.h"

#include "platform/path_codec.h"

#include <QDir>

namespace Core::UrlPath {

QString standardized(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString clean = QDir::cleanPath(path);
    // cleanPath keeps a leading ".." of an absolute path ("/.."); above the root is the root.
    while (clean.startsWith(QStringLiteral("/..")) &&
           (clean.size() == 3 || clean.at(3) == QLatin1Char('/')))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return clean;
}

QString fromUrl(const QUrl &url)
{
    return standardized(Platform::PathCodec::pathOfUrl(url));
}

QUrl toUrl(const QString &path)
{
    return Platform::PathCodec::fileUrl(path);
}

std::optional<QString> parentFolder(const QString &path)
{
    const QString clean = standardized(path);
    // Cleaning the path with ".." appended gives its parent; at "/" standardized keeps "/", so
    // equality marks the top.
    const QString parent = standardized(clean + QStringLiteral("/.."));
    if (parent == clean)
        return std::nullopt;
    return parent;
}

QString childPath(const QString &folder, const QString &name)
{
    // A folder already ending in a slash, such as "/", gets no second one: "/" and "x" give "/x".
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool isDescendant(const QString &path, const QString &folder)
{
    const QString item = standardized(path);
    const QString base = standardized(folder);
    if (base == QStringLiteral("/") || item == base)
        return true;
    // The slash check keeps "/ab" from counting as inside "/a".
    return item.startsWith(base) && item.size() > base.size() &&
           item.at(base.size()) == QLatin1Char('/');
}

QStringList ancestors(const QString &path, const QString &root)
{
    // A path outside root is chained up to "/" instead; "/a/b/c" under "/a" gives "/a", "/a/b",
    // "/a/b/c".
    const QString stop = isDescendant(path, root) ? standardized(root) : QStringLiteral("/");
    QStringList chain;
    std::optional<QString> current = standardized(path);
    while (current) {
        chain.prepend(*current);
        if (*current == stop)
            break;
        current = parentFolder(*current);
    }
    return chain;
}

} // namespace Core::UrlPath
