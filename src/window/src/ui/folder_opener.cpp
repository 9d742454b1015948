#include "ui/folder_opener.h"

#include "app/main_window_state.h"
#include "browser/browser_services.h"
#include "platform/file_system.h"

#include <memory>

namespace Window::Ui {

FolderOpener::FolderOpener(Platform::FileSystem &fileSystem, App::MainWindowState &state,
                           QObject *parent)
    : QObject(parent), m_fileSystem(fileSystem), m_state(state)
{
}

void FolderOpener::open(const QString &path, Answered answered)
{
    const quint64 generation = ++m_generation;
    if (path.isEmpty()) {
        if (answered)
            answered(false);
        return;
    }
    auto isFolder = std::make_shared<bool>(false);
    // Shared, so that a refusal below can still answer after the job took its copy.
    auto answer = std::make_shared<Answered>(std::move(answered));
    // On the threads of the path's own disk: a mount that hangs holds only those.
    const bool asked = Browser::readDiskOnWorker(
        path, this,
        [&fileSystem = m_fileSystem, path, isFolder] {
            const Platform::Result<Platform::EntryStatus> status =
                fileSystem.status(path, Platform::Links::Follow);
            *isFolder = status && status->isDirectory();
        },
        [this, generation, path, isFolder, answer] {
            if (generation != m_generation)
                return;
            if (*isFolder)
                m_state.showFolder(path);
            if (*answer)
                (*answer)(*isFolder);
        },
        [answer] {
            if (*answer)
                (*answer)(false);
        });
    if (!asked && *answer)
        (*answer)(false);
}

} // namespace Window::Ui
