#pragma once

#include "core/file_item.h"
#include "core/notification_names.h"
#include "palette/palette_command.h"
#include "sidebar/cloud_status.h"
#include "sidebar/sidebar_category.h"

#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace Palette {

// A mounted volume as the palette lists it.
struct PaletteVolume
{
    QString path;
    QString name; // empty when it has none: the last path component shows
};

// What the palette's list is made from, read from the window and its stores when the
// palette opens. The list is not made again while the palette stays open.
struct PaletteInputs
{
    QString activeFolder; // the active tab's folder, else the home folder
    std::optional<QUuid> activeRootId;
    QList<QUrl> selection; // the browser's selected items, in order
    QList<Core::CustomAction> customActions;
    QList<Sidebar::SidebarCategory> categories;
    QList<Sidebar::CloudLocation> cloudLocations;
    QList<PaletteVolume> volumes;
    QStringList pinnedFiles; // newest first
    QStringList recentFiles; // newest first
};

// What the entries do when run; the window gives each.
struct PaletteActions
{
    // Posts an app-wide command with no object.
    std::function<void(const QString &name)> post;
    std::function<void(const Core::CustomAction &)> runCustomAction;
    std::function<void()> newTab;
    // A new tab under the root showing the folder, as the folder-size analysis or the
    // duplicate finder of that folder.
    std::function<void(std::optional<QUuid> root, const QString &folder)> analyzeFolder;
    std::function<void(std::optional<QUuid> root, const QString &folder)> findDuplicates;
    std::function<void(const QString &mode)> setViewMode;
    std::function<void(const QString &folder)> openFolder;
    std::function<void(const QString &folder)> openFolderInNewTab;
    std::function<void(const QString &folder)> showInFileManager;
    std::function<void(const QString &file)> openFile;
    // Types the text at the active terminal's prompt and gives that terminal the focus.
    std::function<void(const QString &text)> typeIntoTerminal;
};

// Questions about paths; tests answer them without a disk.
struct PaletteFileFacts
{
    std::function<bool(const QString &path)> exists;
    std::function<bool(const QString &path)> isFolder;
    std::function<QString(const QString &path)> displayName;
};

// At most this many recent files are looked at, and at most this many found folders
// become entries.
inline constexpr qsizetype recentFilesExamined = 30;
inline constexpr qsizetype folderResultLimit = 50;

// Everything the palette offers without a search, in its fixed order: moving the
// selection, the fixed commands, the custom actions, more fixed commands, the view
// modes, the registered folders, cloud locations, volumes, pinned items and recent
// files.
PaletteCommands staticPaletteCommands(const PaletteInputs &inputs, const PaletteActions &actions,
                                      const PaletteFileFacts &facts);

// The entries of folders found by name, the first 50 of them.
PaletteCommands folderCommands(const QStringList &paths, const PaletteActions &actions);

// The paths of the files among `items` (the folder shown) whose names contain `text`,
// compared as the palette compares titles, in the items' order and at most `limit`.
// Folders are left to the folder search. Safe on any thread.
QStringList filesNamed(const QList<Core::FileItem> &items, const QString &text, qsizetype limit);

// The entries of files found in the folder shown: each opens its file.
PaletteCommands shownFileCommands(const QStringList &paths, const PaletteActions &actions);

// The entry that hands the typed text to the terminal, last in every list.
PaletteCommand askAICommand(const QString &query, const PaletteActions &actions);

} // namespace Palette
