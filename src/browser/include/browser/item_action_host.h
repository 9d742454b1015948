#pragma once

#include "core/file_item.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace App {
struct BrowserContext;
}

namespace Browser {

class BrowserLocation;
class BrowserSheets;
class GitStatusModel;
class SelectionModel;
struct BrowserServices;

// What the item actions act for, handed in by the browser that owns them instead of
// the browser itself: its tab, the parts an action changes (the selection, the sheets,
// Git, the status bar's notice), and the few questions they ask of it. Every pointer
// outlives the actions.
struct ItemActionHost
{
    const BrowserServices *services = nullptr;
    const App::BrowserContext *context = nullptr;
    SelectionModel *selection = nullptr;
    BrowserSheets *sheets = nullptr;
    GitStatusModel *git = nullptr;
    BrowserLocation *location = nullptr;
    // The folder shown, and showing another one in the tab.
    std::function<QString()> currentFolder;
    std::function<void(const QString &folder)> showFolder;
    // The window the browser is in (none before it is shown), whose undo stack the file
    // operations use.
    std::function<QObject *()> window;
    // The items the browser displays, in display order.
    std::function<const QList<Core::FileItem> &()> displayed;
    // Get Info on the selection.
    std::function<void()> showInfo;

    void beep() const;
};

} // namespace Browser
