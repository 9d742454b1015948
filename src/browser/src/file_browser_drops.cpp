#include "browser/file_browser_view.h"

#include "browser/folder_search.h"
#include "browser/item_actions.h"
#include "browser/item_menu.h"
#include "core/url_path.h"

namespace Browser {

bool FileBrowserView::moveDroppedItems(const QList<QUrl> &urls, Qt::DropAction action)
{
    return moveDroppedItemsInto(urls, currentFolder(), action);
}

bool FileBrowserView::moveDroppedItemsInto(const QList<QUrl> &urls, const QString &into,
                                           Qt::DropAction action)
{
    const QString folder = Core::UrlPath::standardized(into);
    // A panel's rows are no folder's listing.
    if (shownPanel())
        return false;
    // Search results come from many folders: a drop among them has no folder to go to.
    if (m_search->isActive())
        return false;
    QStringList outside;
    for (const QString &path : localPaths(urls))
        if (Core::UrlPath::parentFolder(path).value_or(QString()) != folder)
            outside.append(path);
    return m_actions->files().dropInto(outside, folder, action);
}

bool FileBrowserView::acceptDrop(const QList<QUrl> &urls, const Core::FileItem &folder,
                                 Qt::DropAction action)
{
    if (!folder.isDirectory() || folder.isPackage() || urls.isEmpty())
        return false;
    return m_actions->files().dropInto(localPaths(urls), Core::UrlPath::standardized(folder.path()),
                                       action);
}

} // namespace Browser
