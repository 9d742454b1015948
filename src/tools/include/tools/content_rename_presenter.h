#pragma once

#include <functional>
#include <stop_token>

class QWidget;

namespace Browser {
class FileBrowserView;
}
namespace Core {
class FileOps;
}
namespace Platform {
class FileSystem;
}

namespace Tools {

// What the rename-and-file sheets of every browser share: the file system, the
// application's file operations, its error sound and its stop at quitting.
struct ContentRenameServices
{
    Platform::FileSystem *fileSystem = nullptr;
    Core::FileOps *fileOps = nullptr;
    std::function<void()> beep;
    std::stop_token quitting = {};
};

// The presenter of the browser's ContentRename presentation: opens the sheet over the
// browser for its targets and reports its closing. The contents reader it makes is
// shared by every sheet it opens.
std::function<QWidget *(Browser::FileBrowserView &view, QWidget *host, std::function<void()> done)>
contentRenamePresenter(ContentRenameServices services);

} // namespace Tools
