#pragma once

#include "browser/browser_presentations.h"
#include "browser/browser_services.h"
#include "commands/duplicate_panel_model.h"
#include "commands/folder_size_panel_model.h"

#include <QStringList>

#include <functional>

namespace Commands {

// What the analysis panels are made with, once by the window: how a folder is measured
// (the machine's file system in the application, a fixture in tests), where long work
// runs, how a file's record is read, and how an item is shown in the desktop's file
// manager.
struct PanelServices
{
    FolderSizePanelModel::Scanner scanFolder;
    DuplicatePanelModel::Finder findDuplicates;
    DuplicatePanelModel::ItemReader readItem;
    // Whether a file of the duplicate report is still there, after a file operation.
    DuplicatePanelModel::Exists exists;
    Browser::BackgroundRunner runInBackground;
    std::function<void(const QStringList &paths)> reveal;
};

// The makers of the panels for the browser's table.
Browser::BrowserPanels browserPanels(const PanelServices &services);

} // namespace Commands
