/*
 * Builds the browser's table of panel makers, keyed by panel kind: each maker creates a new
 * folder-size or duplicate panel for a view. Each maker holds its own copy of the services,
 * captured by value, so it stays usable after the caller's services go.
 */
#include "commands/browser_panels.h"

#include "ui/duplicate_panel.h"
#include "ui/folder_size_panel.h"

namespace Commands {

Browser::BrowserPanels browserPanels(const PanelServices &services)
{
    Browser::BrowserPanels panels;
    panels.insert(Browser::BrowserPanel::FolderSizes,
                  [services](Browser::FileBrowserView &view, QWidget *parent) -> QWidget * {
                      return new Ui::FolderSizePanel(view, services, parent);
                  });
    panels.insert(Browser::BrowserPanel::Duplicates,
                  [services](Browser::FileBrowserView &view, QWidget *parent) -> QWidget * {
                      return new Ui::DuplicatePanel(view, services, parent);
                  });
    return panels;
}

} // namespace Commands
