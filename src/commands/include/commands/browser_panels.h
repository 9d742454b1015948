#pragma once

#include "browser/browser_presentations.h"
#include "browser/browser_services.h"
#include "commands/duplicate_panel_model.h"
#include "commands/folder_size_panel_model.h"

#include <QIcon>
#include <QStringList>

#include <functional>

namespace Commands {

// What the analysis panels are made with, once by the window: how a folder is measured
// (the machine's file system in the application, a fixture in tests), where long work
// runs, how a file's record is read, how an item is shown in the desktop's file manager,
// and the icons of the items' kinds.
struct PanelServices
{
    FolderSizePanelModel::Scanner scanFolder;
    DuplicatePanelModel::Finder findDuplicates;
    DuplicatePanelModel::ItemReader readItem;
    // Whether a file of the duplicate report is still there, after a file operation.
    DuplicatePanelModel::Exists exists;
    Browser::BackgroundRunner runInBackground;
    std::function<void(const QStringList &paths)> reveal;
    // The icon of an item's kind, told by its name alone (Platform::Workspace::iconFor):
    // rows are painted on the main thread, where no file may be read. Without it, the
    // style's plain file and folder icons.
    std::function<QIcon(const QString &fileName, bool isDirectory)> kindIcon;
};

// The makers of the panels for the browser's table.
Browser::BrowserPanels browserPanels(const PanelServices &services);

} // namespace Commands
