#pragma once

#include "core/archives.h"
#include "core/notification_names.h"
#include "core/registered_directory.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace Core {
class MoveDestinationStore;
class PathListStore;
} // namespace Core

namespace Platform {
class Applications;
}

namespace Browser {

// What the item actions reach beyond the browser's own file operations: the stores the
// item menu reads and changes, the desktop, the registered folders of the sidebar and
// the services of the tools, which the window wires in. A hook left empty leaves out the
// menu entries that need it, so an entry is never shown that would do nothing.
struct ItemActionServices
{
    Core::PathListStore *pinnedFiles = nullptr;
    Core::MoveDestinationStore *moveDestinations = nullptr;
    // The desktop's applications, for opening with a chosen one.
    Platform::Applications *applications = nullptr;
    // Shows an item in the desktop's file manager.
    std::function<void(const QString &path)> reveal;

    // The paths of every registered folder, in sidebar order, each folder before its
    // nested folders: the candidates of the move destinations.
    std::function<QStringList()> registeredFolderPaths;
    // Whether a move destination may be a folder, from what the disk answered off the
    // main thread (the item menu is built on it, and a registered folder may lie on a
    // mount that no longer answers). Without it, no destination is offered.
    std::function<bool(const QString &path)> mayBeFolder;
    // The top-level registered folder that is, or directly holds, the folder with the id.
    std::function<std::optional<Core::RegisteredDirectory>(const QUuid &id)>
        topLevelDirectoryContaining;
    // Registers a folder under a registered folder unless it is there already.
    std::function<void(const QUuid &directory, const QString &path)> addChildDirectory;

    // The sibling application: whether it is installed (asked anew for every menu) and
    // starting it on a folder.
    std::function<bool()> isSiblingAppInstalled;
    std::function<void(const QString &folder)> openInSiblingApp;

    // The user's shell actions, in their order.
    std::function<QList<Core::CustomAction>()> customActions;

    // Archives and quick actions. Each runs its work away from the main thread and
    // announces the changed files itself; failures are quiet, but for an expansion,
    // whose outcome reaches `done` on the main thread.
    std::function<void(const QStringList &paths)> compressItems;
    std::function<void(const QString &archive,
                       std::function<void(const Core::Archives::ExpansionOutcome &)> done)>
        extractArchive;
    std::function<void(const QStringList &images, bool toPNG)> convertImages;
    std::function<void(const QStringList &images, int longEdge)> resizeImages;
    std::function<void(const QStringList &pdfs)> combinePDFs;

    // Writes a file's committed version into a new private folder and hands its path
    // to `done` on the main thread; none when there is no committed version.
    std::function<void(const QString &path,
                       std::function<void(const std::optional<QString> &headCopy)> done)>
        headVersion;
};

} // namespace Browser
