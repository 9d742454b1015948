/*
 * Builds the context menu of an item and carries out the entry the user picks. menuInputs gathers
 * what the menu depends on: the selection, the shown items, Move destinations, Git state, pin and
 * tag colours, the registered folder to add under, custom actions, presenters, and one flag per
 * optional service. menu hands those inputs to itemMenu. perform dispatches each entry by its
 * command, and passes the Git entries to performGit and the quick actions to performQuickAction.
 * Entries carry paths fixed when the menu was built, while Rename, Duplicate, Copy and Move to
 * Trash work out their targets again from the selection at the moment of the click.
 */
#include "browser/item_actions.h"

#include "browser/file_browser_view.h"
#include "browser/git_status_model.h"
#include "core/file_metadata.h"
#include "core/move_destination_store.h"
#include "platform/file_system.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace Browser {

namespace {

// The Move submenu names a folder and where it is: "Projects（~/Projects）".
QString destinationTitle(const QString &path)
{
    // With home "/home/a", "/home/a/Projects" becomes "~/Projects" and "/home/a" becomes "~".
    // "/home/ab" does not start with "/home/a/" and keeps its full path, which is why the slash is
    // added before the prefix test.
    const QString home = QDir::homePath();
    QString where = path;
    if (path == home)
        where = QStringLiteral("~");
    else if (path.startsWith(home + QLatin1Char('/')))
        where = QLatin1Char('~') + path.mid(home.size());
    return Core::displayName(path) + QStringLiteral("（") + where + QStringLiteral("）");
}

// Links are followed, so a link that points to a folder counts as a folder. Without a file system
// service, QFileInfo answers instead. Status code 0 means the lookup succeeded.
bool isExistingFolder(Platform::FileSystem *fileSystem, const QString &path)
{
    if (!fileSystem)
        return QFileInfo(path).isDir();
    Platform::EntryStatus status;
    return fileSystem->status(path, Platform::Links::Follow, status) == 0 && status.isDirectory();
}

} // namespace

// At most eight folders: those used most before, then the registered folders in sidebar
// order; never the folder shown or an item being moved.
QList<MoveDestination> ItemActions::moveDestinations(const QStringList &targets) const
{
    constexpr qsizetype limit = 8;
    const ItemActionServices &items = m_services.items;
    // Without a destination store the Move submenu gets no folders, and the registered folders are
    // not even asked for.
    if (!items.moveDestinations)
        return {};
    const QStringList candidates =
        items.registeredFolderPaths ? items.registeredFolderPaths() : QStringList();
    // The folder being shown and every path being moved are passed as excluded, so a move can
    // never target its own source or the place the items already are.
    const QStringList excluded = QStringList{m_view.currentFolder()} + targets;
    QList<MoveDestination> destinations;
    for (const QString &path : items.moveDestinations->topDestinations(candidates, excluded, limit))
        destinations.append({path, destinationTitle(path)});
    return destinations;
}

ItemMenuInputs ItemActions::menuInputs(const Core::FileItem &item) const
{
    const ItemActionServices &items = m_services.items;
    ItemMenuInputs in;
    in.item = item;
    // The Move destinations are computed for the items the click acts on, which depend on whether
    // the clicked item is part of this selection.
    in.selection = m_view.selection().ids();
    in.displayed = m_view.displayedItems();
    in.moveDestinations =
        moveDestinations(itemPaths(menuTargetItems(item, in.selection, in.displayed)));
    in.gitBadge = m_view.gitStatus().badge(item.path());
    // Staging is only looked up for an item that has a Git badge; an item without a badge is never
    // marked as staged.
    in.staged = in.gitBadge && m_view.gitStatus().isStaged(item.path());
    // The sibling application is asked about for folders only, and anew every time.
    in.siblingAppInstalled =
        item.isPlainFolder() && items.isSiblingAppInstalled && items.isSiblingAppInstalled();
    in.pinned = isPinned(item.path());
    // Only tags that map to a colour index add a colour. Because the result is a set, a colour
    // that appears twice is stored once. Without an attribute store there are no tag colours.
    if (m_services.attributes)
        for (const QString &tag : Core::FileTags(*m_services.attributes).tags(item.path()))
            if (const auto colour = Core::FileTags::colorIndex(tag))
                in.tagColors.insert(int(*colour));
    // Add Under is offered for a plain folder only, when both services are set and the root of the
    // shown tree lies inside a registered top-level directory. That directory's id and name go
    // into the entry.
    if (item.isPlainFolder() && items.topLevelDirectoryContaining && items.addChildDirectory)
        if (const auto registered = items.topLevelDirectoryContaining(m_view.context().root.id)) {
            in.addUnderId = registered->id;
            in.addUnderName = registered->name();
        }
    if (items.customActions)
        in.customActions = items.customActions();
    // Only the keys of the presenters are passed, as the names of the presentations the menu may
    // offer.
    for (auto it = m_services.presenters.cbegin(); it != m_services.presenters.cend(); ++it)
        in.presentations.insert(it.key());
    // Each can… flag is true exactly when its service function is set, so the menu leaves out an
    // action that no service could carry out.
    in.canReveal = bool(items.reveal);
    in.canCompareWithHead = bool(items.headVersion);
    in.canCompress = bool(items.compressItems);
    in.canExpand = bool(items.extractArchive);
    in.canConvertImages = bool(items.convertImages);
    in.canResizeImages = bool(items.resizeImages);
    in.canCombinePDFs = bool(items.combinePDFs);
    in.canRunCustomActions = bool(m_services.runCustomAction);
    return in;
}

QList<ItemMenuEntry> ItemActions::menu(const Core::FileItem &item) const
{
    return itemMenu(menuInputs(item));
}

void ItemActions::perform(const ItemMenuEntry &entry, const Core::FileItem &clicked)
{
    // path and scope are computed before the switch, even for commands that use neither.
    const QString path = clicked.path();
    // What the selection makes of the click now, for the entries that look again.
    const auto targetsNow = [&] {
        return menuTargetItems(clicked, m_view.selection().ids(), m_view.displayedItems());
    };
    // A scope is a plain folder; for a file or a package it is the folder shown.
    const QString scope = clicked.isPlainFolder() ? path : m_view.currentFolder();
    switch (entry.command) {
    case ItemCommand::Move:
        // Items already in the folder, or a folder into itself, are left where they are.
        (void)moveInto(entry.paths, entry.argument);
        return;
    case ItemCommand::Open:
        return open(clicked, false);
    case ItemCommand::OpenInNewTab:
        return open(clicked, true);
    case ItemCommand::Reveal:
        return reveal(path);
    case ItemCommand::FindDuplicates:
        return findDuplicates(scope);
    case ItemCommand::AnalyzeStorage:
        return analyzeStorage(scope);
    case ItemCommand::OpenInSiblingApp:
        return openInSiblingApp(path);
    case ItemCommand::CopyPath:
        return copyPaths({path});
    case ItemCommand::TogglePinned:
        return togglePinned(path);
    case ItemCommand::ToggleTag:
        // entry.number is matched against the indexes of the standard tags. A number that matches
        // none of them toggles nothing.
        for (const Core::FileTags::StandardTag &tag : Core::FileTags::standardTags())
            if (tag.index == entry.number)
                toggleTag(tag, entry.paths);
        return;
    case ItemCommand::RemoveAllTags:
        return removeAllTags(entry.paths);
    case ItemCommand::Compress:
        return compress(entry.paths);
    case ItemCommand::Expand:
        return expand(path);
    case ItemCommand::RenameFromContents:
        return m_view.sheets().setContentRenameTargets(entry.paths);
    case ItemCommand::Rename: {
        // Batch rename needs the clicked item to be in the selection and at least two target
        // items. Otherwise the selection shrinks to the clicked item and one inline rename begins.
        const QList<Core::FileItem> selected = targetsNow();
        if (m_view.selection().contains(clicked.id()) && selected.size() >= 2)
            return m_view.sheets().setBatchRenameItems(selected);
        m_view.selection().set({clicked.id()});
        return beginRename({clicked});
    }
    case ItemCommand::Duplicate:
        return duplicate(itemPaths(targetsNow()));
    case ItemCommand::Copy: {
        QList<QUrl> urls;
        for (const Core::FileItem &item : targetsNow())
            urls.append(item.url());
        // With nothing to copy the clipboard is left as it is, without a beep.
        if (!urls.isEmpty())
            copy(urls);
        return;
    }
    case ItemCommand::MoveToTrash:
        return trash(itemPaths(targetsNow()));
    case ItemCommand::GetInfo:
        // The selection is reduced to the clicked item first, so Get Info describes that item and
        // not an earlier selection.
        m_view.selection().set({clicked.id()});
        return m_view.commands().showInfo();
    case ItemCommand::ShowPackageContents:
        return showPackageContents(clicked);
    case ItemCommand::AddUnder:
        // A folder that went away since the menu opened is not registered.
        if (isExistingFolder(m_services.fileSystem, path))
            addUnder(QUuid::fromString(entry.argument), path);
        return;
    case ItemCommand::DownloadNow:
        return downloadFromCloud(entry.paths);
    case ItemCommand::RemoveDownload:
        return removeDownload(entry.paths);
    // These commands share a case so that Git and comparison handling stays in performGit, and
    // quick actions stay in performQuickAction.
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
void ItemActions::performGit(const ItemMenuEntry &entry, const Core::FileItem &clicked)
{
    switch (entry.command) {
    case ItemCommand::Compare:
        // A comparison needs exactly two paths; with any other count the entry does nothing. Each
        // pair gets a fresh id, so comparing the same two files twice gives two separate diff
        // requests.
        if (entry.paths.size() == 2)
            m_view.sheets().setDiffPair({QUuid::createUuid(), entry.paths[0], entry.paths[1]});
        return;
    case ItemCommand::DiffAgainstHead:
        return diffAgainstHead(clicked.path());
    case ItemCommand::Stage:
        return stage(clicked.path());
    case ItemCommand::Unstage:
        return unstage(clicked.path());
    case ItemCommand::DiscardChanges:
        // The clicked item goes to the sheets; nothing is discarded in this method.
        return m_view.sheets().setGitDiscardTarget(clicked);
    default:
        return;
    }
}

void ItemActions::performQuickAction(const ItemMenuEntry &entry)
{
    switch (entry.command) {
    case ItemCommand::ConvertToJPEG:
        // The second argument selects the output format: false gives JPEG and true gives PNG.
        return convertImages(entry.paths, false);
    case ItemCommand::ConvertToPNG:
        return convertImages(entry.paths, true);
    case ItemCommand::ResizeImages:
        // For Resize, entry.number is the long edge passed to the resize service.
        return resizeImages(entry.paths, entry.number);
    case ItemCommand::CombinePDFs:
        return combinePDFs(entry.paths);
    case ItemCommand::RunCustomAction:
        // The action as it stands now; one deleted since the menu opened does nothing.
        if (m_services.items.customActions)
            for (const Core::CustomAction &shell : m_services.items.customActions())
                if (shell.id == entry.argument)
                    return runCustomAction(shell, entry.paths, m_view.currentFolder());
        return;
    default:
        return;
    }
}

} // namespace Browser
