#include "browser/file_browser_view.h"

#include "app/app_settings.h"
#include "browser/view_mode_rules.h"
#include "core/file_metadata.h"
#include "core/user_defaults.h"

namespace Browser {

void FileBrowserView::observeViewMode()
{
    m_services.defaults->observe(App::Settings::viewMode.name(), this, [this] {
        Q_EMIT viewModeChanged();
        Q_EMIT focusFileListRequested();
    });
}

Core::ViewMode FileBrowserView::viewMode() const
{
    return Core::viewMode(App::Settings::viewMode.read(*m_services.defaults))
        .value_or(Core::ViewMode::List);
}

// Searches show their results in the list table; until the browser searches, the
// content follows the stored mode alone.
Core::ViewMode FileBrowserView::contentViewMode() const
{
    return Browser::contentViewMode(App::Settings::viewMode.read(*m_services.defaults), false);
}

std::optional<Core::FileItem> FileBrowserView::galleryItem() const
{
    return galleryFocus(displayedItems(), m_selection);
}

QString FileBrowserView::galleryFacts(const Core::FileItem &item) const
{
    std::optional<QString> pixels;
    if (m_services.fileSystem && !item.isDirectory())
        pixels = Core::imagePixelSizeText(*m_services.fileSystem, item.path());
    return Browser::galleryFacts(item, pixels);
}

} // namespace Browser
