#pragma once

#include "core/navigation_history.h"
#include "core/registered_directory.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace App {

// One tab of a window: where it browses, what kind of tab it is, which folder its
// terminal shows and its back and forward history. Folders are absolute paths. A tab
// has at most one root: a registered folder named by `rootId`, or a `temporaryRoot`
// of its own for a folder that is not registered. A tab with neither is empty and
// shows the folder launcher. Values owned by the tabs model.
struct BrowserTab
{
    QUuid id = QUuid::createUuid();
    std::optional<QUuid> rootId;
    // The folder shown, as given (not standardized); absent means the root folder.
    std::optional<QString> currentPath;
    std::optional<Core::RegisteredDirectory> temporaryRoot;
    // Present for a duplicate-finder tab: the folder it searches.
    std::optional<QString> duplicateScope;
    // Present for a folder-size tab: the folder it analyses.
    std::optional<QString> folderSizeScope;
    // The terminal folder once set, standardized; absent means the current folder.
    std::optional<QString> terminalPath;
    Core::NavigationHistory history;
    // True between a back or forward move and the folder change that it causes, so
    // that the move is not recorded as a visit.
    bool isHistoryNavigation = false;

    bool operator==(const BrowserTab &) const = default;

    bool hasRoot() const { return rootId.has_value() || temporaryRoot.has_value(); }
    // The folder whose terminal session the pane shows for this tab.
    std::optional<QString> terminalFolder() const;
};

} // namespace App
