#include "core/opening.h"

#include "core/url_path.h"

#include "platform/workspace.h"

namespace Core {

std::optional<QUrl> obsidianURL(const QString &path)
{
    const QString clean = UrlPath::standardized(path);
    // A path that standardizes to empty gives no URL.
    if (clean.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("obsidian"));
    url.setHost(QStringLiteral("open"));
    // Encoded as a query value: only "/" and the unreserved characters stay as they are.
    url.setQuery(QStringLiteral("path=") + QString::fromLatin1(QUrl::toPercentEncoding(clean, "/")),
                 QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool openInObsidian(Platform::Workspace &workspace, const QString &path)
{
    const std::optional<QUrl> url = obsidianURL(path);
    return url && workspace.openUrl(*url);
}

QIcon FileIconCache::icon(const QString &path, bool isFolder)
{
    // The prefix keeps a folder and a file at the same path as separate cache entries.
    const QString key = (isFolder ? u'd' : u'f') + path;
    if (const QIcon *cached = m_icons.object(key))
        return *cached;
    QIcon fetched = m_workspace.iconFor(path, isFolder);
    m_icons.insert(key, new QIcon(fetched));
    return fetched;
}

QPixmap FileIconCache::pixmap(const QString &path, bool isFolder, qreal devicePixelRatio)
{
    // The size is logical: at a ratio of 2 the pixmap holds 32 by 32 pixels.
    QPixmap pixmap = icon(path, isFolder).pixmap(QSize(16, 16), devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace Core
