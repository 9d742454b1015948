#pragma once

#include "commands/quick_look_presenter.h"

#include <QIcon>
#include <QUrl>

#include <functional>
#include <memory>

namespace Commands {

// What the application's previewer is made with: the file system it reads, where
// reading runs, how a link clicked in a rendered page is opened, and the icon a card
// shows, which the desktop gives by the item's name and kind without reading it (the
// item may lie on a mount that hangs; the reading was done on a worker). Without one, a
// card shows the plain file or folder icon.
struct QuickLookSetup
{
    Platform::FileSystem *fileSystem = nullptr;
    QuickLookPresenter::BackgroundRunner runInBackground;
    std::function<void(const QUrl &url)> openLink;
    std::function<QIcon(const QString &path, bool isFolder)> iconFor;
};

// The previewer with its window, which is made on first use and goes with it.
std::unique_ptr<QuickLookPresenter> makeQuickLook(const QuickLookSetup &setup);

} // namespace Commands
