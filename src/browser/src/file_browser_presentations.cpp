/*
 * Names the panel the browser shows instead of a folder listing. Folder sizes shows whenever that
 * scope is set, and duplicates only while the current folder is the duplicate search's folder.
 */
#include "browser/file_browser_view.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/url_path.h"

namespace Browser {

std::optional<BrowserPanel> FileBrowserView::shownPanel() const
{
    if (m_context.folderSizeScope)
        return BrowserPanel::FolderSizes;
    if (m_context.duplicateScope && Core::UrlPath::standardized(*m_context.duplicateScope) ==
                                        Core::UrlPath::standardized(currentFolder()))
        return BrowserPanel::Duplicates;
    return std::nullopt;
}

} // namespace Browser
