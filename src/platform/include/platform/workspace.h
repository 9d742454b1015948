#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Platform {

// The desktop's handling of files and links: opening with the default application
// (a file is never executed directly, however it is marked), showing items in the
// desktop's file manager, and the icon the desktop gives a file.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // Hands a link or a file URL to the application registered for it. Returns whether
    // one was found and started.
    virtual bool openUrl(const QUrl &url) = 0;
    // Shows the items selected in the desktop's file manager, or opens their folder.
    virtual void reveal(const QStringList &paths) = 0;
    // The icon of the file at `path`; a generic file icon when the path does not exist.
    virtual QIcon iconForPath(const QString &path) = 0;
};

// The process's workspace: the desktop's, unless a test installed another.
Workspace &workspace();
void setWorkspace(Workspace *workspace);

} // namespace Platform
