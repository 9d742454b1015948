#include "browser/browser_modes.h"

#include "app/app_settings.h"
#include "browser/browser_location.h"
#include "browser/browser_services.h"
#include "browser/file_browser_view.h"
#include "browser/folder_search.h"
#include "browser/outline_state.h"
#include "core/file_metadata.h"
#include "core/url_path.h"
#include "core/user_defaults.h"

#include <QTimer>

#include <utility>

namespace Browser {

// The list view mode shows the outline rows; the other modes the folder's items.
BrowserModes::BrowserModes(FileBrowserView &view, OutlineState &outline, FolderSearch &search,
                           const BrowserServices &services)
    : QObject(&view), m_view(view), m_outline(outline), m_search(search), m_services(services)
{
    m_outlineMode = viewMode() == Core::ViewMode::List;
    m_services.defaults->observe(App::Settings::viewMode.name(), this, [this] {
        if (std::exchange(m_outlineMode, viewMode() == Core::ViewMode::List) != m_outlineMode)
            Q_EMIT outlineModeChanged();
        Q_EMIT viewModeChanged();
        Q_EMIT viewModeChosen();
    });
    // Starting or ending a search moves the content to or from the list table.
    connect(&m_search, &FolderSearch::textChanged, this,
            [this, searching = m_search.isActive()]() mutable {
                if (std::exchange(searching, m_search.isActive()) != searching)
                    Q_EMIT viewModeChanged();
            });
}

// Search results and the duplicate report are flat lists, whatever the view mode.
bool BrowserModes::showsOutline() const
{
    return m_outlineMode && !m_search.isActive() && !m_view.showsDuplicateResults();
}

bool BrowserModes::showsDisclosure(const Core::FileItem &item) const
{
    return showsOutline() && OutlineState::canExpand(item);
}

void BrowserModes::toggleExpansion(const Core::FileItem &item)
{
    m_outline.toggleExpansion(item);
}

// Right arrow: every selected closed folder opens, in display order as it was before
// the first one opened.
void BrowserModes::expandSelected()
{
    if (!showsOutline())
        return;
    for (const Core::FileItem &item : m_view.selection().items())
        if (OutlineState::canExpand(item) && !m_outline.isExpanded(item.id()))
            m_outline.toggleExpansion(item);
}

// Left arrow: open folders among the selection close; with none open, the selection
// moves to the folder holding the first selected row.
void BrowserModes::collapseSelected()
{
    if (!showsOutline())
        return;
    const QList<Core::FileItem> selected = m_view.selection().items();
    bool collapsed = false;
    for (const Core::FileItem &item : selected)
        if (m_outline.isExpanded(item.id())) {
            m_outline.toggleExpansion(item);
            collapsed = true;
        }
    if (collapsed || selected.isEmpty())
        return;
    if (const auto parent = m_outline.parentRow(selected.first()))
        m_view.selection().set({parent->id()});
}

QStringList BrowserModes::columnFolders() const
{
    return m_view.location().breadcrumbFolders();
}

std::optional<QString> BrowserModes::highlightedPath(const QString &column) const
{
    const QString current = Core::UrlPath::standardized(m_view.currentFolder());
    if (Core::UrlPath::standardized(column) == current) {
        if (const auto first = m_view.selection().first())
            return first->path();
        return std::nullopt;
    }
    const QString target = Core::UrlPath::standardized(column);
    QString below = current;
    while (const auto parent = Core::UrlPath::parentFolder(below)) {
        if (*parent == target)
            return below;
        below = *parent;
    }
    return std::nullopt;
}

std::optional<Core::FileItem> BrowserModes::columnPreviewItem() const
{
    const auto first = m_view.selection().first();
    if (!first || first->isPlainFolder())
        return std::nullopt;
    return first;
}

// A folder opens as the last column; a file or package in any column makes its folder
// current and is selected once that folder's listing has been asked for.
void BrowserModes::columnRowClicked(const Core::FileItem &item, ClickKind kind)
{
    const QString parent = Core::UrlPath::parentFolder(item.path()).value_or(QString());
    const bool inCurrent =
        Core::UrlPath::standardized(parent) == Core::UrlPath::standardized(m_view.currentFolder());
    if (kind != ClickKind::Plain) {
        if (inCurrent)
            m_view.selection().click(item, kind);
        return;
    }
    if (item.isPlainFolder()) {
        m_view.setCurrentFolder(item.path());
        return;
    }
    if (inCurrent) {
        m_view.selection().click(item, kind);
        return;
    }
    m_view.setCurrentFolder(parent);
    QTimer::singleShot(0, this, [this, item] { m_view.selection().click(item, ClickKind::Plain); });
}

bool BrowserModes::enterSelectedColumnFolder()
{
    const auto first = m_view.selection().first();
    if (!first || !first->isPlainFolder())
        return false;
    m_view.setCurrentFolder(first->path());
    return true;
}

// The folder left is selected once the enclosing folder's listing has been asked for,
// as a click on a file of an earlier column is.
bool BrowserModes::leaveColumnFolder()
{
    const QStringList folders = columnFolders();
    if (folders.size() < 2)
        return false;
    const QString left = folders.last();
    m_view.setCurrentFolder(folders.at(folders.size() - 2));
    QTimer::singleShot(0, this, [this, left] { m_view.selection().selectPaths({left}); });
    return true;
}

Core::ViewMode BrowserModes::viewMode() const
{
    return Core::viewMode(App::Settings::viewMode.read(*m_services.defaults))
        .value_or(Core::ViewMode::List);
}

// Searches show their results in the list table.
Core::ViewMode BrowserModes::contentViewMode() const
{
    return Browser::contentViewMode(App::Settings::viewMode.read(*m_services.defaults),
                                    m_search.isActive() || m_view.showsDuplicateResults());
}

std::optional<Core::FileItem> BrowserModes::galleryItem() const
{
    return galleryFocus(m_view.displayedItems(), m_view.selection().first());
}

QString BrowserModes::galleryFacts(const Core::FileItem &item) const
{
    std::optional<QString> pixels;
    if (m_services.fileSystem && !item.isDirectory())
        pixels = Core::imagePixelSizeText(*m_services.fileSystem, item.path());
    return Browser::galleryFacts(item, pixels);
}

} // namespace Browser
