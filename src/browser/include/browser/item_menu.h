#pragma once

#include "app/context_menu.h"
#include "browser/browser_presentations.h"
#include "browser/git_status.h"
#include "core/file_item.h"
#include "core/notification_names.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace Browser {

// What an entry of the item menu does.
enum class ItemCommand
{
    Move,
    Open,
    OpenInNewTab,
    Reveal,
    FindDuplicates,
    AnalyzeStorage,
    Compare,
    DiffAgainstHead,
    Stage,
    Unstage,
    DiscardChanges,
    DownloadNow,
    RemoveDownload,
    OpenInSiblingApp,
    CopyPath,
    TogglePinned,
    ToggleTag,
    RemoveAllTags,
    Compress,
    Expand,
    ConvertToJPEG,
    ConvertToPNG,
    ResizeImages,
    CombinePDFs,
    RunCustomAction,
    RenameFromContents,
    Rename,
    Duplicate,
    Copy,
    MoveToTrash,
    GetInfo,
    ShowPackageContents,
    AddUnder
};

// One entry of the item menu, as data: a thin widget draws the list as a menu and hands
// the chosen entry back to ItemActions::perform. No entry is ever disabled; one that
// does not apply is left out. An entry carries what it acts on from the moment the menu
// was built.
struct ItemMenuEntry : App::ContextMenuEntry<ItemMenuEntry>
{
    ItemCommand command = ItemCommand::Open;
    QStringList paths;
    // The destination folder of Move, the id of a shell action or of a registered folder.
    QString argument;
    // The colour number of a tag, the long edge of a resize.
    int number = 0;
    // Tag entries show whether the clicked item carries the colour.
    std::optional<bool> checked;
    bool destructive = false;
};

// A folder offered in the Move submenu, ranked already.
struct MoveDestination
{
    QString path;
    QString title; // "Projects（~/Projects）"
};

// Everything the menu depends on, read when it is built; nothing is kept between two
// menus. Entries whose services are missing are left out.
struct ItemMenuInputs
{
    Core::FileItem item;
    QSet<QString> selection;
    // The items shown, in display order; the menu looks only at the selected ones.
    QList<Core::FileItem> displayed;
    QList<MoveDestination> moveDestinations;
    std::optional<GitBadge> gitBadge;
    bool staged = false;
    bool siblingAppInstalled = false;
    bool pinned = false;
    // The colour numbers of the clicked item's tags.
    QSet<int> tagColors;
    // The registered folder a folder can be added under, with its name.
    std::optional<QUuid> addUnderId;
    QString addUnderName;
    QList<Core::CustomAction> customActions;
    // The sheets a browser can show.
    QSet<Presentation> presentations;
    // Which services are there.
    bool canReveal = false;
    bool canCompareWithHead = false;
    bool canCompress = false;
    bool canExpand = false;
    bool canConvertImages = false;
    bool canResizeImages = false;
    bool canCombinePDFs = false;
    bool canRunCustomActions = false;
};

// The items a menu entry acts on: the selected items shown, in display order, when the
// clicked item is one of them; else the clicked item alone.
QList<Core::FileItem> menuTargetItems(const Core::FileItem &item, const QSet<QString> &selection,
                                      const QList<Core::FileItem> &displayed);

// The menu of one clicked item, top to bottom.
QList<ItemMenuEntry> itemMenu(const ItemMenuInputs &inputs);

// The paths of items, in their order.
QStringList itemPaths(const QList<Core::FileItem> &items);

// Whether a path names an image by its extension; whether an extension is one the
// rename from contents reads.
bool isImagePath(const QString &path);
bool isContentRenameExtension(const QString &path);

} // namespace Browser
