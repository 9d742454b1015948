#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace App {
class MainWindowState;
}

namespace Platform {
class FileSystem;
}

namespace Window::Ui {

// Shows in the active tab a folder the user named (typed into Go to Folder, chosen in
// the sidebar or the palette, or sent as a link) once the disk has said it is a folder.
// The disk is asked off the main thread, as the tab content's own check is: a network
// mount that hangs holds a background thread, never the window. A later request
// supersedes one still waiting, whose answer is dropped when it comes. Owned by the
// window's tabs.
class FolderOpener : public QObject
{
    Q_OBJECT
public:
    // Told, on the main thread, whether the path was a folder (and is shown now).
    using Answered = std::function<void(bool isFolder)>;

    FolderOpener(Platform::FileSystem &fileSystem, App::MainWindowState &state,
                 QObject *parent = nullptr);

    void open(const QString &path, Answered answered = {});

private:
    Platform::FileSystem &m_fileSystem;
    App::MainWindowState &m_state;
    quint64 m_generation = 0;
};

} // namespace Window::Ui
