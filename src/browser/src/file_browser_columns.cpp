/*
 * Serves the column view. The columns are the location's breadcrumb folders, each column reports
 * which row is highlighted, and clicks in any column become selection or folder changes. In the
 * current folder's column the highlight is the first selected item; in an ancestor column it is
 * the child on the way down to the current folder.
 */
#include "browser/file_browser_view.h"

#include "core/url_path.h"

#include <QTimer>

namespace Browser {

QStringList FileBrowserView::columnFolders() const
{
    return m_location->breadcrumbFolders();
}

std::optional<QString> FileBrowserView::highlightedPath(const QString &column) const
{
    const QString current = Core::UrlPath::standardized(currentFolder());
    if (Core::UrlPath::standardized(column) == current) {
        if (const auto first = m_selection->first())
            return first->path();
        return std::nullopt;
    }
    const QString target = Core::UrlPath::standardized(column);
    QString below = current;
    // Walks up from the current folder. With current /a/b/c and column /a, the parent /a/b is not
    // /a, then its parent /a matches, so /a/b is returned. A column not above the current folder
    // gives nullopt once the root is passed.
    while (const auto parent = Core::UrlPath::parentFolder(below)) {
        if (*parent == target)
            return below;
        below = *parent;
    }
    return std::nullopt;
}

std::optional<Core::FileItem> FileBrowserView::columnPreviewItem() const
{
    const auto first = m_selection->first();
    // A plain folder gets no preview, since clicking it opens it as the next column.
    if (!first || first->isPlainFolder())
        return std::nullopt;
    return first;
}

// A folder opens as the last column; a file or package in any column makes its folder
// current and is selected once that folder's listing has been asked for.
void FileBrowserView::columnRowClicked(const Core::FileItem &item, ClickKind kind)
{
    const QString parent = Core::UrlPath::parentFolder(item.path()).value_or(QString());
    const bool inCurrent =
        Core::UrlPath::standardized(parent) == Core::UrlPath::standardized(currentFolder());
    // A modifier click changes the selection only for a row of the current folder; elsewhere it is
    // ignored.
    if (kind != ClickKind::Plain) {
        if (inCurrent)
            m_selection->click(item, kind);
        return;
    }
    if (item.isPlainFolder()) {
        setCurrentFolder(item.path());
        return;
    }
    if (inCurrent) {
        m_selection->click(item, kind);
        return;
    }
    setCurrentFolder(parent);
    // The click waits one event loop turn so it comes after setCurrentFolder has started the new
    // folder's listing; the view as timer context drops it if the view is gone.
    QTimer::singleShot(0, this, [this, item] { m_selection->click(item, ClickKind::Plain); });
}

} // namespace Browser
