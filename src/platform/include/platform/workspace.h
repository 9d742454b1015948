#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace Platform {

// The desktop's handling of files and links: opening with the default application
// (a file is never executed directly, however it is marked), showing items in the
// desktop's file manager, and the icon the desktop gives a file.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // Hands a link to the application registered for it. Returns whether one was found
    // and started.
    virtual bool openUrl(const QUrl &url) = 0;
    // Opens the file or folder at `path` with its default application.
    virtual bool openPath(const QString &path) = 0;
    // Shows the items selected in the desktop's file manager, or opens their folder.
    virtual void reveal(const QStringList &paths) = 0;
    // The icon the desktop gives a folder, or a file of the type its name says; never a
    // null icon. It reads nothing from the disk (the caller knows what the item is):
    // icons are asked for as rows are drawn, and a file on a mount that hangs, or a
    // FIFO, must not hold the window up.
    virtual QIcon iconFor(const QString &path, bool isFolder) = 0;
};

std::unique_ptr<Workspace> makeDesktopWorkspace();

} // namespace Platform
