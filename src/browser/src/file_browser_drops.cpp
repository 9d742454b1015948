#include "browser/file_browser_view.h"

#include "browser/folder_search.h"
#include "browser/item_actions.h"
#include "core/file_drop_planner.h"
#include "core/url_path.h"

namespace Browser {

std::optional<QString> FileBrowserView::dropFolder(const Core::FileItem *row,
                                                   const QString &background) const
{
    if (row && row->isPlainFolder())
        return Core::UrlPath::standardized(row->path());
    // A panel's rows are no folder's listing; search results come from many folders.
    if (shownPanel() || m_search->isActive())
        return std::nullopt;
    return Core::UrlPath::standardized(background);
}

void FileBrowserView::carryOutDrop(const Core::FolderDrop &drop, const QString &folder)
{
    if (!drop.isRefused())
        m_actions->files().dropInto(drop.carried, folder, drop.perform);
}

} // namespace Browser
