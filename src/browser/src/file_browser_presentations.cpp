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

// The first selected item in display order; with nothing selected, the folder shown.
void FileBrowserView::showInfo()
{
    const auto item = m_selection->first();
    // An item whose status is not read yet would show no size and no dates: it is read.
    if (item && (item->statusKnown() || !m_services.fileSystem || !m_services.attributes)) {
        m_sheets->setInfoItem(*item);
        return;
    }
    const QString folder = item ? item->path() : currentFolder();
    if (m_services.fileSystem && m_services.attributes) {
        m_sheets->setInfoItem(
            Core::FileItem::fromPath({*m_services.fileSystem, *m_services.attributes}, folder));
        return;
    }
    Core::FileItem::Fields fields;
    fields.path = folder;
    fields.fileName = fields.name = folder.section(QLatin1Char('/'), -1);
    m_sheets->setInfoItem(Core::FileItem(std::move(fields)));
}

} // namespace Browser
