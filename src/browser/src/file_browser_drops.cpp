/*
 * Decides where a drop lands and carries it out through the item actions, or explains a refusal in
 * the location notice. dropFolder picks the target: a plain folder row itself, otherwise the
 * background folder unless a panel or search is shown. A planned FolderDrop is either refused or
 * performed with the items it carries. A late drop shows a notice when refused, and refuseLateDrop
 * asks the user to drop again when no plan came in time.
 */
#include "browser/file_browser_view.h"

#include "browser/browser_location.h"
#include "browser/folder_search.h"
#include "browser/item_actions.h"
#include "core/file_drop_planner.h"
#include "core/localized_text.h"
#include "core/url_path.h"

namespace Browser {

std::optional<QString> FileBrowserView::dropFolder(const Core::FileItem *row,
                                                   const QString &background) const
{
    // A file or package row falls through to the background folder, so dropping on it drops into
    // the folder shown.
    if (row && row->isPlainFolder())
        return Core::UrlPath::standardized(row->path());
    // A panel's rows are no folder's listing; search results come from many folders.
    if (shownPanel() || m_search->isActive())
        return std::nullopt;
    return Core::UrlPath::standardized(background);
}

void FileBrowserView::carryOutDrop(const Core::FolderDrop &drop, const QString &folder)
{
    // A refused drop is ignored here without a notice; only the late path tells the user.
    if (!drop.isRefused())
        m_actions->files().dropInto(drop.carried, folder, drop.perform);
}

void FileBrowserView::carryOutLateDrop(const Core::FolderDrop &drop, const QString &folder)
{
    if (drop.isRefused())
        m_location->showNotice(
            Core::localizedText(QStringLiteral("ドロップした項目はこのフォルダに入れられません。"),
                                QStringLiteral("The dropped items cannot go into this folder.")));
    else
        carryOutDrop(drop, folder);
}

void FileBrowserView::refuseLateDrop()
{
    m_location->showNotice(Core::localizedText(
        QStringLiteral("ドロップを確かめられませんでした。もう一度ドロップしてください。"),
        QStringLiteral("The drop could not be checked in time. Drop again.")));
}

} // namespace Browser
