#include "browser/file_browser_view.h"

#include "app/app_settings.h"
#include "browser/folder_search.h"
#include "browser/view_mode_rules.h"
#include "core/file_metadata.h"
#include "core/user_defaults.h"

#include <utility>

namespace Browser {

// The list view mode shows the outline rows; the other modes the folder's items.
void FileBrowserView::observeViewMode()
{
    m_outlineMode = viewMode() == Core::ViewMode::List;
    m_services.defaults->observe(App::Settings::viewMode.name(), this, [this] {
        if (std::exchange(m_outlineMode, viewMode() == Core::ViewMode::List) != m_outlineMode)
            Q_EMIT itemsChanged();
        Q_EMIT viewModeChanged();
        Q_EMIT focusFileListRequested();
    });
    // Starting or ending a search moves the content to or from the list table.
    connect(m_search, &FolderSearch::textChanged, this,
            [this, searching = m_search->isActive()]() mutable {
                if (std::exchange(searching, m_search->isActive()) != searching)
                    Q_EMIT viewModeChanged();
            });
}

Core::ViewMode FileBrowserView::viewMode() const
{
    return Core::viewMode(App::Settings::viewMode.read(*m_services.defaults))
        .value_or(Core::ViewMode::List);
}

// Searches show their results in the list table.
Core::ViewMode FileBrowserView::contentViewMode() const
{
    return Browser::contentViewMode(App::Settings::viewMode.read(*m_services.defaults),
                                    m_search->isActive());
}

std::optional<Core::FileItem> FileBrowserView::galleryItem() const
{
    return galleryFocus(displayedItems(), m_selection->ids());
}

QString FileBrowserView::galleryFacts(const Core::FileItem &item) const
{
    std::optional<QString> pixels;
    if (m_services.fileSystem && !item.isDirectory())
        pixels = Core::imagePixelSizeText(*m_services.fileSystem, item.path());
    return Browser::galleryFacts(item, pixels);
}

} // namespace Browser
