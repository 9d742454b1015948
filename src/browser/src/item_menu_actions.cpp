/*
 * Connects the item menu to the browser: menuInputs gathers from the host, its services, the
 * selection and the Git model everything itemMenu needs, and perform later carries out the entry
 * the user picked by handing it to ItemFileActions, ItemOpening, ItemTransforms or the sheets.
 * Rename, duplicate, copy and trash read the selection again at perform time, while the other
 * commands use the paths and argument stored in the entry. Git commands and quick actions are
 * split off into performGit and performQuickAction. A missing optional service leaves its entries
 * out of the menu, and the matching perform step then does nothing.
 */
#include "browser/item_menu_actions.h"

#include "browser/browser_location.h"
#include "browser/browser_services.h"
#include "browser/browser_sheets.h"
#include "browser/git_status_model.h"
#include "browser/item_file_actions.h"
#include "browser/item_opening.h"
#include "browser/item_transforms.h"
#include "browser/selection_model.h"
#include "core/file_metadata.h"
#include "core/move_destination_store.h"
#include "platform/file_system.h"

#include <QDir>
#include <QUuid>

#include <memory>

namespace Browser {

namespace {

// The Move submenu names a folder and where it is: "Projects（~/Projects）".
QString destinationTitle(const QString &path)
{
    const QString home = QDir::homePath();
    QString where = path;
    // Only home itself or a path below it followed by a slash is shortened: with home /home/u,
    // /home/u/Projects shows ~/Projects, while /home/u2 stays as it is.
    if (path == home)
        where = QStringLiteral("~");
    else if (path.startsWith(home + QLatin1Char('/')))
        where = QLatin1Char('~') + path.mid(home.size());
    return Core::displayName(path) + QStringLiteral("（") + where + QStringLiteral("）");
}

bool isExistingFolder(Platform::FileSystem *fileSystem, const QString &path)
{
    // Without a file-system service the path kind is read straight from disk.
    if (!fileSystem)
        return Platform::pathKindOnDisk(path) == Platform::PathKind::Folder;
    // Links are followed, so a symlink to a folder counts as a folder; a failed status counts as
    // not a folder.
    const Platform::Result<Platform::EntryStatus> status =
        fileSystem->status(path, Platform::Links::Follow);
    return status && status->isDirectory();
}

} // namespace

// A folder that went away since the menu opened is not registered. It may lie on a mount
// that does not answer, so the disk is asked off the main thread.
void ItemMenuActions::addUnderIfFolder(const QUuid &directory, const QString &path)
{
    // The flag is shared by both callables: the first stores the disk answer in it, the second
    // registers the folder only if that answer was yes. Shared ownership keeps it alive for as
    // long as either callable holds it.
    auto isFolder = std::make_shared<bool>(false);
    askDisk(
        *m_host.services, path, m_host.location,
        [fileSystem = m_host.services->fileSystem, path, isFolder] {
            *isFolder = isExistingFolder(fileSystem, path);
        },
        [transforms = &m_transforms, directory, path, isFolder] {
            if (*isFolder)
                transforms->addUnder(directory, path);
        });
}

ItemMenuActions::ItemMenuActions(ItemActionHost host, ItemFileActions &files, ItemOpening &opening,
                                 ItemTransforms &transforms)
    : m_host(std::move(host)), m_files(files), m_opening(opening), m_transforms(transforms)
{
}

// At most eight folders: those used most before, then the registered folders in sidebar
// order; never the folder shown or an item being moved.
QList<MoveDestination> ItemMenuActions::moveDestinations(const QStringList &targets) const
{
    constexpr qsizetype limit = 8;
    const ItemActionServices &items = m_host.services->items;
    // Without the destination store or the folder test no Move submenu is built.
    if (!items.moveDestinations || !items.mayBeFolder)
        return {};
    // Registered folders are candidates only when a service lists them.
    const QStringList candidates =
        items.registeredFolderPaths ? items.registeredFolderPaths() : QStringList();
    // The current folder and every target are excluded, so a folder is never offered as a
    // destination for itself.
    const QStringList excluded = QStringList{m_host.currentFolder()} + targets;
    QList<MoveDestination> destinations;
    for (const QString &path :
         items.moveDestinations->topDestinations(candidates, excluded, limit, items.mayBeFolder))
        destinations.append({path, destinationTitle(path)});
    return destinations;
}

ItemMenuInputs ItemMenuActions::menuInputs(const Core::FileItem &item) const
{
    const ItemActionServices &items = m_host.services->items;
    ItemMenuInputs in;
    in.item = item;
    in.selection = m_host.selection->ids();
    // The menu looks only at the selected items among those shown.
    in.displayed = m_host.selection->items();
    // Uses the same target rule as itemMenu, so the excluded paths are exactly the paths the Move
    // entries will carry.
    in.moveDestinations =
        moveDestinations(itemPaths(menuTargetItems(item, in.selection, in.displayed)));
    in.gitBadge = m_host.git->badge(item.path());
    // Staging is asked about only for items that have a Git badge.
    in.staged = in.gitBadge && m_host.git->isStaged(item.path());
    // The sibling application is asked about for folders only, and anew every time.
    in.siblingAppInstalled =
        item.isPlainFolder() && items.isSiblingAppInstalled && items.isSiblingAppInstalled();
    in.pinned = m_transforms.isPinned(item.path());
    // Only tags that map to a colour index are recorded; any other tag is ignored.
    if (m_host.services->attributes)
        for (const QString &tag : Core::FileTags(*m_host.services->attributes).tags(item.path()))
            if (const auto colour = Core::FileTags::colorIndex(tag))
                in.tagColors.insert(int(*colour));
    // The add-under target is looked up by the id of the context's root, and only when both the
    // lookup and the add services exist.
    if (item.isPlainFolder() && items.topLevelDirectoryContaining && items.addChildDirectory)
        if (const auto registered = items.topLevelDirectoryContaining(m_host.context->root.id)) {
            in.addUnderId = registered->id;
            in.addUnderName = registered->name();
        }
    if (items.customActions)
        in.customActions = items.customActions();
    // Each presenter kind is recorded by key; the menu checks these for Comparison, ContentRename
    // and Information.
    for (auto it = m_host.services->presenters.cbegin(); it != m_host.services->presenters.cend();
         ++it)
        in.presentations.insert(it.key());
    // Each can- flag is true only when the matching service callable is set.
    in.canReveal = bool(items.reveal);
    in.canCompareWithHead = bool(items.headVersion);
    in.canCompress = bool(items.compressItems);
    in.canExpand = bool(items.extractArchive);
    in.canConvertImages = bool(items.convertImages);
    in.canResizeImages = bool(items.resizeImages);
    in.canCombinePDFs = bool(items.combinePDFs);
    in.canRunCustomActions = bool(m_host.services->runCustomAction);
    return in;
}

QList<ItemMenuEntry> ItemMenuActions::menu(const Core::FileItem &item) const
{
    // Inputs are gathered afresh on every call, so the menu reflects the state at the moment it
    // opens.
    return itemMenu(menuInputs(item));
}

void ItemMenuActions::perform(const ItemMenuEntry &entry, const Core::FileItem &clicked)
{
    const QString path = clicked.path();
    // What the selection makes of the click now, for the entries that look again.
    const auto targetsNow = [&] {
        return menuTargetItems(clicked, m_host.selection->ids(), m_host.selection->items());
    };
    // A scope is a plain folder; for a file or a package it is the folder shown.
    const QString scope = clicked.isPlainFolder() ? path : m_host.currentFolder();
    switch (entry.command) {
    case ItemCommand::Move:
        // Items already in the folder, or a folder into itself, are left where they are.
        (void)m_files.moveInto(entry.paths, entry.argument);
        return;
    case ItemCommand::Open:
        return m_opening.open(clicked, false);
    case ItemCommand::OpenInNewTab:
        return m_opening.open(clicked, true);
    case ItemCommand::Reveal:
        return m_opening.reveal(path);
    case ItemCommand::FindDuplicates:
        return m_opening.findDuplicates(scope);
    case ItemCommand::AnalyzeStorage:
        return m_opening.analyzeStorage(scope);
    case ItemCommand::OpenInSiblingApp:
        return m_opening.openInSiblingApp(path);
    case ItemCommand::CopyPath:
        return m_files.copyPaths({path});
    case ItemCommand::TogglePinned:
        return m_transforms.togglePinned(path);
    case ItemCommand::ToggleTag:
        // The tag is found by the index stored in number; an index matching no standard tag does
        // nothing.
        for (const Core::FileTags::StandardTag &tag : Core::FileTags::standardTags())
            if (tag.index == entry.number)
                m_transforms.toggleTag(tag, entry.paths);
        return;
    case ItemCommand::RemoveAllTags:
        return m_transforms.removeAllTags(entry.paths);
    case ItemCommand::Compress:
        return m_transforms.compress(entry.paths);
    case ItemCommand::Expand:
        return m_transforms.expand(path);
    case ItemCommand::RenameFromContents:
        return m_host.sheets->setContentRenameTargets(entry.paths);
    case ItemCommand::Rename: {
        const QList<Core::FileItem> selected = targetsNow();
        // A batch rename needs the clicked item still selected and at least two targets; otherwise
        // the selection is narrowed to the clicked item before its inline rename starts.
        if (m_host.selection->contains(clicked.id()) && selected.size() >= 2)
            return m_host.sheets->setBatchRenameItems(selected);
        m_host.selection->set({clicked.id()});
        return m_files.beginRename({clicked});
    }
    case ItemCommand::Duplicate:
        return m_files.duplicate(itemPaths(targetsNow()));
    case ItemCommand::Copy: {
        QList<QUrl> urls;
        for (const Core::FileItem &item : targetsNow())
            urls.append(item.url());
        // With nothing to copy the clipboard is left as it is, without a beep.
        if (!urls.isEmpty())
            m_files.copy(urls);
        return;
    }
    case ItemCommand::MoveToTrash:
        return m_files.trash(itemPaths(targetsNow()));
    case ItemCommand::GetInfo:
        // Information is always shown for the clicked item alone, so the selection is narrowed to
        // it first.
        m_host.selection->set({clicked.id()});
        return m_host.showInfo();
    case ItemCommand::ShowPackageContents:
        return m_opening.showPackageContents(clicked);
    case ItemCommand::AddUnder:
        // The argument is the braceless id text written when the menu was built.
        return addUnderIfFolder(QUuid::fromString(entry.argument), path);
    case ItemCommand::DownloadNow:
        return m_transforms.downloadFromCloud(entry.paths);
    case ItemCommand::RemoveDownload:
        return m_transforms.removeDownload(entry.paths);
    case ItemCommand::Compare:
    case ItemCommand::DiffAgainstHead:
    case ItemCommand::Stage:
    case ItemCommand::Unstage:
    case ItemCommand::DiscardChanges:
        return performGit(entry, clicked);
    case ItemCommand::ConvertToJPEG:
    case ItemCommand::ConvertToPNG:
    case ItemCommand::ResizeImages:
    case ItemCommand::CombinePDFs:
    case ItemCommand::RunCustomAction:
        return performQuickAction(entry);
    }
}

// Comparisons and the Git entries.
void ItemMenuActions::performGit(const ItemMenuEntry &entry, const Core::FileItem &clicked)
{
    switch (entry.command) {
    case ItemCommand::Compare:
        // Compare ignores the clicked item and uses the two stored paths; each pair gets a fresh
        // id.
        if (entry.paths.size() == 2)
            m_host.sheets->setDiffPair({QUuid::createUuid(), entry.paths[0], entry.paths[1]});
        return;
    case ItemCommand::DiffAgainstHead:
        // The remaining Git commands act on the clicked path only.
        return m_transforms.diffAgainstHead(clicked.path());
    case ItemCommand::Stage:
        return m_transforms.stage(clicked.path());
    case ItemCommand::Unstage:
        return m_transforms.unstage(clicked.path());
    case ItemCommand::DiscardChanges:
        // Discarding only hands the item to a sheet; nothing is discarded here.
        return m_host.sheets->setGitDiscardTarget(clicked);
    default:
        return;
    }
}

void ItemMenuActions::performQuickAction(const ItemMenuEntry &entry)
{
    switch (entry.command) {
    case ItemCommand::ConvertToJPEG:
        // The flag is toPNG: false converts to JPEG, true to PNG.
        return m_transforms.convertImages(entry.paths, false);
    case ItemCommand::ConvertToPNG:
        return m_transforms.convertImages(entry.paths, true);
    case ItemCommand::ResizeImages:
        // number holds the long edge in pixels chosen in the resize submenu.
        return m_transforms.resizeImages(entry.paths, entry.number);
    case ItemCommand::CombinePDFs:
        return m_transforms.combinePDFs(entry.paths);
    case ItemCommand::RunCustomAction:
        // The action as it stands now; one deleted since the menu opened does nothing.
        if (m_host.services->items.customActions)
            for (const Core::CustomAction &shell : m_host.services->items.customActions())
                if (shell.id == entry.argument)
                    return m_transforms.runCustomAction(shell, entry.paths, m_host.currentFolder());
        return;
    default:
        return;
    }
}

} // namespace Browser
