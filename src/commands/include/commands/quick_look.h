#pragma once

#include "commands/quick_look_presenter.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace Commands {

// What the application's previewer is made with: the file system it reads, where
// reading runs, and how a link clicked in a rendered page is opened.
struct QuickLookSetup
{
    Platform::FileSystem *fileSystem = nullptr;
    QuickLookPresenter::BackgroundRunner runInBackground;
    std::function<void(const QUrl &url)> openLink;
};

// The previewer with its window, which is made on first use and goes with it.
std::unique_ptr<QuickLookPresenter> makeQuickLook(const QuickLookSetup &setup);

} // namespace Commands
