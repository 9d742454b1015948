#pragma once

#include <functional>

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
// application's file operations and its error sound.
struct ContentRenameServices
{
    Platform::FileSystem *fileSystem = nullptr;
    Core::FileOps *fileOps = nullptr;
    std::function<void()> beep;
};

// The presenter of the browser's ContentRename presentation: opens the sheet over the
// browser for its targets and reports its closing. The text recogniser it makes is
// shared by every sheet it opens.
std::function<QWidget *(Browser::FileBrowserView &view, QWidget *host, std::function<void()> done)>
contentRenamePresenter(ContentRenameServices services);

} // namespace Tools
