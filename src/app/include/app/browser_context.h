#pragma once

#include "core/registered_directory.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace Core {
class FileOperationQueue;
}

namespace App {

class BrowserTabsModel;

// What one tab's browser is made for: the tab, its root, a two-way binding of the folder
// it shows, and the scopes of the finder and size tabs. The window makes it for each tab;
// the browser keeps it and hears of later moves of its tab through the tabs model's
// change signal.
struct BrowserContext
{
    BrowserTabsModel *tabs = nullptr;
    // The window's file operations, run one batch at a time: the browser's copies, moves
    // and trashes join them. Set by the window; needed once the browser runs a batch.
    Core::FileOperationQueue *operations = nullptr;
    Core::RegisteredDirectory root;
    QUuid tabId;
    // Reading gives the tab's folder, or the root's folder when it has none; writing
    // moves the tab (and its terminal folder) there.
    std::function<QString()> currentFolder;
    std::function<void(const QString &)> setCurrentFolder;
    std::optional<QString> duplicateScope;
    std::optional<QString> folderSizeScope;
    // What the tab was opened to show (another program or the command line asked):
    // items selected once the first listing holds them, and the Get Info sheet then.
    QStringList reveal;
    bool revealInfo = false;
    // What that request could not show, said in the status bar until the folder changes.
    QString notice;
    // Called once, when the browser's first rows of its folder are on the screen: what
    // the window leaves until then may start.
    std::function<void()> rowsPainted;
};

} // namespace App
