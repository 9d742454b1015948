#include "browser/file_browser_view.h"

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/url_path.h"

namespace Browser {

bool FileBrowserView::isPresenting(Presentation presentation) const
{
    switch (presentation) {
    case Presentation::Information:
        return m_infoItem.has_value();
    case Presentation::Comparison:
        return m_diffPair.has_value();
    case Presentation::BatchRename:
        return m_batchRenameItems.has_value();
    case Presentation::ContentRename:
        return m_contentRenameTargets.has_value();
    case Presentation::Commit:
        return m_isCommitting;
    }
    return false;
}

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
        setInfoItem(*item);
        return;
    }
    const QString folder = item ? item->path() : currentFolder();
    if (m_services.fileSystem && m_services.attributes) {
        setInfoItem(
            Core::FileItem::fromPath({*m_services.fileSystem, *m_services.attributes}, folder));
        return;
    }
    Core::FileItem::Fields fields;
    fields.path = folder;
    fields.fileName = fields.name = folder.section(QLatin1Char('/'), -1);
    setInfoItem(Core::FileItem(std::move(fields)));
}

void FileBrowserView::setInfoItem(const Core::FileItem &item)
{
    m_infoItem = item;
    present(Presentation::Information);
}

void FileBrowserView::setDiffPair(const DiffPair &pair)
{
    m_diffPair = pair;
    present(Presentation::Comparison);
}

void FileBrowserView::setBatchRenameItems(const QList<Core::FileItem> &items)
{
    m_batchRenameItems = items;
    present(Presentation::BatchRename);
}

void FileBrowserView::setContentRenameTargets(const QStringList &paths)
{
    m_contentRenameTargets = paths;
    present(Presentation::ContentRename);
}

void FileBrowserView::setCommitting()
{
    m_isCommitting = true;
    present(Presentation::Commit);
}

// A presentation whose sheet no part provides would leave its field set with nothing
// on screen, so the field is cleared again at once.
void FileBrowserView::present(Presentation presentation)
{
    Q_EMIT presentationChanged(presentation);
    if (!m_services.presenters.contains(presentation))
        dismiss(presentation);
}

void FileBrowserView::dismiss(Presentation presentation)
{
    if (!isPresenting(presentation))
        return;
    switch (presentation) {
    case Presentation::Information:
        m_infoItem.reset();
        break;
    case Presentation::Comparison:
        m_diffPair.reset();
        break;
    case Presentation::BatchRename:
        m_batchRenameItems.reset();
        break;
    case Presentation::ContentRename:
        m_contentRenameTargets.reset();
        break;
    case Presentation::Commit:
        m_isCommitting = false;
        break;
    }
    Q_EMIT presentationChanged(presentation);
    // Renaming from contents moved and renamed files: the folder is listed afresh.
    if (presentation == Presentation::ContentRename)
        reload(false);
}

} // namespace Browser
