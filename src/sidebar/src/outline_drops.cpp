/*
 * Decides where a drag over the sidebar outline may land and carries the drop out, for three kinds
 * of drag: a category, a registered folder, or files from outside. `validateDrop` is asked on each
 * hover and again at the drop, and `acceptDrop` changes the store only when the drop was valid.
 * For files, a `Core::FileDropPlanner` works answers out off the main thread: moving into the
 * folder of a row, or registering the dragged folders at the spot. `OutlineDrops` keeps the
 * allowed actions of the current drag, and while files rest on a folder row it opens that folder
 * in the active tab after `springDelay`, putting the tab back when the drag ends.
 */
#include "sidebar/outline_drops.h"

#include "app/browser_tabs_model.h"
#include "core/file_drop.h"
#include "core/registered_directory.h"
#include "core/url_path.h"
#include "platform/file_system.h"
#include "sidebar/sidebar_list_rules.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace Sidebar {

using Core::RegisteredDirectory;

namespace {

// The payload is the id as UTF-8 text; surrounding whitespace is ignored, and text that parses to
// the null id counts as no id.
std::optional<QUuid> idIn(const QMimeData *data, const QString &type)
{
    if (!data->hasFormat(type))
        return std::nullopt;
    const QUuid id(QString::fromUtf8(data->data(type)).trimmed());
    return id.isNull() ? std::nullopt : std::optional(id);
}

// Linear scan over the categories; the position is what callers use as an insertion index.
std::optional<int> categoryIndex(const DirectoryStore &store, const QUuid &id)
{
    const auto &categories = store.categories();
    for (int i = 0; i < categories.size(); ++i) {
        if (categories[i].id == id)
            return i;
    }
    return std::nullopt;
}

// The end of a category: after its last top-level folder (0 when it is gone).
DropSpot endOfCategory(const DirectoryStore &store, const QUuid &id)
{
    // An index equal to the folder count appends, so a drop here lands below every top-level
    // folder of the category.
    const auto index = categoryIndex(store, id);
    const int count = index ? int(store.categories()[*index].directories.size()) : 0;
    return {SidebarNode{id, true}, count};
}

// Categories only ever land between categories, at a top-level gap found from the row
// the pointer is over.
DropDecision validateCategoryDrag(const DirectoryStore &store, const DropSpot &proposed)
{
    // The spot returned has no item, so its child index is a position among categories. Default is
    // the end.
    const int count = int(store.categories().size());
    int target = count;
    if (!proposed.item) {
        // Onto a category row (child index below zero) the category goes before it; inside it,
        // after it. For example, with categories A, B and C, a drop inside B gives target 2, just
        // after B.
        target = proposed.childIndex < 0 ? count : proposed.childIndex;
    } else if (proposed.item->isCategory) {
        const auto index = categoryIndex(store, proposed.item->id);
        if (index)
            target = proposed.childIndex < 0 ? *index : *index + 1;
    } else if (const auto top = store.topLevelDirectory(proposed.item->id)) {
        for (int i = 0; i < count; ++i) {
            const auto &directories = store.categories()[i].directories;
            if (std::any_of(directories.cbegin(), directories.cend(),
                            [&](const RegisteredDirectory &d) { return d.id == top->id; }))
                target = i + 1;
        }
    }
    return {Qt::MoveAction, {std::nullopt, target}, std::nullopt};
}

DropDecision validateFolderDrag(const DirectoryStore &store, const QUuid &dragged,
                                const DropSpot &proposed)
{
    // Dropped below every row, a folder joins the end of the first category; with no category
    // there is nowhere to put it.
    if (!proposed.item) {
        if (store.categories().isEmpty())
            return {};
        return {Qt::MoveAction, endOfCategory(store, store.categories().first().id), {}};
    }
    if (proposed.item->isCategory) {
        if (proposed.childIndex < 0)
            return {Qt::MoveAction, endOfCategory(store, proposed.item->id), {}};
        return {Qt::MoveAction, proposed, {}};
    }
    // A folder may not be dropped onto itself or into its own subtree, which would cut the subtree
    // off from the tree.
    const auto moving = store.directory(dragged);
    if (proposed.item->id == dragged || (moving && moving->contains(proposed.item->id)))
        return {};
    return {Qt::MoveAction, proposed, {}};
}

// Onto a folder row files move into that folder; anywhere else only folders are taken, to
// be registered. A folder row that takes none of them refuses the drop: a registration
// onto a row itself registers nothing.
DropDecision validateFileDrag(const DirectoryStore &store, const DragContent &drag,
                              const DropSpot &proposed, const FileAnswers &answers)
{
    // A child index below zero means the pointer is on the row itself, not in a gap between its
    // children.
    if (proposed.item && !proposed.item->isCategory && proposed.childIndex < 0) {
        const auto folder = store.directory(proposed.item->id);
        if (!folder)
            return {};
        // The hover answer may not be ready yet; until then the allowed actions alone decide what
        // is shown.
        const Core::FolderDrop *into = answers.into(folder->path, false);
        const Qt::DropAction action =
            into ? into->reported
                 : Core::fileDropAction(drag.allowed, Core::FileDropUse::IntoFolder);
        if (action == Qt::IgnoreAction)
            return {};
        // The folder id is returned so the caller can spring-load this folder while the drag rests
        // here.
        return {action, proposed, folder->id};
    }
    // Only folders can be registered; they stay where they are.
    const Core::FolderDrop *registered = answers.registration(false);
    // A planner answer, once there, overrides the guess from the allowed actions; a refused answer
    // means none of the dragged items is a folder.
    if (registered
            ? registered->isRefused()
            : Core::fileDropAction(drag.allowed, Core::FileDropUse::InPlace) == Qt::IgnoreAction)
        return {};
    if (!proposed.item) {
        if (store.categories().isEmpty())
            return {};
        return {Qt::CopyAction, endOfCategory(store, store.categories().first().id), {}};
    }
    if (proposed.item->isCategory && proposed.childIndex < 0)
        return {Qt::CopyAction, endOfCategory(store, proposed.item->id), {}};
    return {Qt::CopyAction, proposed, {}};
}

// A drop with no item changes nothing but still counts as accepted; the validation above never
// yields one for folders.
bool acceptFolderDrag(DirectoryStore &store, const QUuid &dragged, const DropSpot &spot)
{
    if (!spot.item)
        return true;
    // Onto a category row (index below zero) the folder goes first in it; onto a folder row it
    // becomes a child of that folder.
    const int index = std::max(spot.childIndex, 0);
    if (spot.item->isCategory)
        store.moveDirectoryToCategory(dragged, spot.item->id, index);
    else if (spot.childIndex < 0)
        store.moveDirectory(dragged, spot.item->id);
    else
        store.moveDirectory(dragged, spot.item->id, spot.childIndex);
    return true;
}

// A parent that already lists the same path is left as it is, so dropping a folder twice does not
// duplicate it.
void nestFolder(DirectoryStore &store, const QUuid &parentId, const QString &folder, int at)
{
    const auto parent = store.directory(parentId);
    if (!parent)
        return;
    if (std::any_of(parent->children.cbegin(), parent->children.cend(),
                    [&](const RegisteredDirectory &c) { return c.path == folder; }))
        return;
    store.updateDirectory(parentId, [&](RegisteredDirectory &d) { d.insertChild(folder, at); });
}

// The folders found at the drop are put where it landed, in order.
void registerDropped(DirectoryStore &store, const DropSpot &spot, const QStringList &folders)
{
    // The folders go to consecutive places: at child index 2, three folders land at 2, 3 and 4. A
    // category row (index below zero) starts at 0; dropped onto a folder row itself, nothing is
    // registered.
    const int base = std::max(spot.childIndex, 0);
    for (int j = 0; j < folders.size(); ++j) {
        if (!spot.item)
            break;
        if (spot.item->isCategory)
            store.addFoundFolder(folders[j], spot.item->id, base + j);
        else if (spot.childIndex >= 0)
            nestFolder(store, spot.item->id, folders[j], base + j);
    }
}

DropResult acceptFileDrag(DirectoryStore &store, const DropSpot &spot, const FileAnswers &answers,
                          const FileMover &mover, const Registered &registered)
{
    // Onto a folder row, the files are moved or copied into that folder.
    if (spot.item && !spot.item->isCategory && spot.childIndex < 0) {
        const auto folder = store.directory(spot.item->id);
        const Core::FolderDrop *into = folder ? answers.into(folder->path, true) : nullptr;
        // When the planner has no answer yet for this folder, the drop is reported with the action
        // it expects, and the files are carried over by this callback once the planner answers,
        // unless that answer refuses them.
        if (folder && !into && answers.intoLater) {
            const Qt::DropAction heard = answers.intoLater(
                folder->path, [mover, path = folder->path](const Core::FolderDrop &late) {
                    if (!late.isRefused())
                        (void)(late.perform == Qt::CopyAction ? mover.copy(late.carried, path)
                                                              : mover.move(late.carried, path));
                });
            return heard == Qt::IgnoreAction ? DropResult{} : DropResult{true, heard};
        }
        if (!into || into->isRefused())
            return {};
        // The mover returns how many items went; with none, the drop counts as failed.
        const int going = into->perform == Qt::CopyAction ? mover.copy(into->carried, folder->path)
                                                          : mover.move(into->carried, folder->path);
        return going > 0 ? DropResult{true, into->reported} : DropResult{};
    }
    const Core::FolderDrop *registration = answers.registration(true);
    if (!registration || registration->isRefused())
        return {};
    // The answer was worked out while the drag hovered; a folder may have gone since, so
    // the disk is asked again, off the main thread, and the folders go in once it answers.
    store.findFolders(registered.context ? registered.context : &store, registration->carried,
                      [&store, spot, then = registered.then](const QStringList &folders) {
                          registerDropped(store, spot, folders);
                          if (then)
                              then();
                      });
    return {true, Qt::CopyAction, true};
}

// With no test given, the disk itself is asked whether the path is a folder.
IsFolder orFileSystem(IsFolder isFolder)
{
    return isFolder ? isFolder : IsFolder([](const QString &path) {
        return Platform::pathKindOnDisk(path) == Platform::PathKind::Folder;
    });
}

} // namespace

std::optional<DragContent> DragContent::read(const QMimeData *data, Qt::DropActions allowed)
{
    if (!data)
        return std::nullopt;
    // Category and row ids are checked before URLs, so an internal drag that also carries URLs is
    // treated as a move within the outline.
    if (const auto id = idIn(data, OutlineModel::categoryMimeType))
        return DragContent{Kind::Category, *id, allowed};
    if (const auto id = idIn(data, OutlineModel::rowMimeType))
        return DragContent{Kind::Folder, *id, allowed};
    if (!data->hasUrls())
        return std::nullopt;
    return DragContent{Kind::Files, {}, allowed};
}

Core::FileDropPlanner::Plan outlineDropPlan(Core::FileDropPlanner::Plan intoFolder,
                                            IsFolder isFolder)
{
    // The returned plan runs off the main thread and checks the stop token between paths, so a
    // drag that left stops a slow scan early.
    return [intoFolder = std::move(intoFolder), isFolder = orFileSystem(std::move(isFolder))](
               const Core::DraggedFiles &files, const QString &target, Qt::DropActions allowed,
               std::stop_token stop) -> Core::FolderDrop {
        // Part of a list never moves onto a row: either every item may go there, or none
        // goes (the rest of the user's selection would be torn apart).
        if (!target.isEmpty()) {
            Core::FolderDrop drop = intoFolder(files, target, allowed, stop);
            // For example, three items of which two may move: nothing moves.
            return drop.carried.size() == files.paths.size() ? drop : Core::FolderDrop{};
        }
        // An empty target means registration: only local files qualify, and only when some
        // in-place action is allowed.
        if (!files.areFiles() ||
            Core::fileDropAction(allowed, Core::FileDropUse::InPlace) == Qt::IgnoreAction)
            return {};
        // Registration both performs and reports a copy, because the folders themselves stay where
        // they are.
        Core::FolderDrop registered{{}, Qt::CopyAction, Qt::CopyAction};
        for (const QString &path : files.paths) {
            if (stop.stop_requested())
                return {};
            if (isFolder(path))
                registered.carried.append(path);
        }
        // With no folder among the items, the answer is the empty, refused one.
        return registered.carried.isEmpty() ? Core::FolderDrop{} : registered;
    };
}

DropDecision validateDrop(const DirectoryStore &store, const DragContent &drag,
                          const DropSpot &proposed, const FileAnswers &answers)
{
    switch (drag.kind) {
    case DragContent::Kind::Category:
        return validateCategoryDrag(store, proposed);
    case DragContent::Kind::Folder:
        return validateFolderDrag(store, drag.id, proposed);
    case DragContent::Kind::Files:
        return validateFileDrag(store, drag, proposed, answers);
    }
    // Reached only for a kind value outside the listed ones; the drop is refused.
    return {};
}

DropResult acceptDrop(DirectoryStore &store, const DragContent &drag, const DropSpot &spot,
                      const FileAnswers &answers, const FileMover &mover,
                      const Registered &registered)
{
    switch (drag.kind) {
    case DragContent::Kind::Category:
        // The category spot from `validateCategoryDrag` carries its target position as the child
        // index.
        store.moveCategory(drag.id, std::max(spot.childIndex, 0));
        return {true, Qt::MoveAction};
    case DragContent::Kind::Folder:
        return {acceptFolderDrag(store, drag.id, spot), Qt::MoveAction};
    case DragContent::Kind::Files:
        return acceptFileDrag(store, spot, answers, mover, registered);
    }
    return {};
}

OutlineDrops::OutlineDrops(DirectoryStore &store, App::BrowserTabsModel &tabs, FileMover mover,
                           SidebarClock clock, Core::FileDropPlanner::Plan plan,
                           Core::FileDropPlanner::Runner run, IsFolder isFolder, QObject *parent)
    : QObject(parent), m_store(store), m_tabs(tabs), m_mover(std::move(mover)),
      m_clock(std::move(clock)),
      m_planner(outlineDropPlan(std::move(plan), std::move(isFolder)), std::move(run))
{
    // The mover's two functions and the clock are called without further checks, so all three must
    // be set.
    Q_ASSERT(m_mover.move && m_mover.copy && m_clock);
    m_timer.setSingleShot(true);
    // Single shot: `runDue` restarts the timer itself when it fires before the due time.
    connect(&m_timer, &QTimer::timeout, this, &OutlineDrops::runDue);
}

void OutlineDrops::dragEntered(const QMimeData *data)
{
    m_planner.enter(data);
}

FileAnswers OutlineDrops::answers()
{
    // `forDrop` picks the planner's answer for the drop over the one for the hover.
    const auto ask = [this](const QString &target, Qt::DropActions allowed, bool forDrop) {
        return forDrop ? m_planner.answerForDrop(target, allowed)
                       : m_planner.answerForHover(target, allowed);
    };
    // The lambdas read `m_allowed` when called, not when built, so they follow the latest drag
    // event.
    return {[this, ask](const QString &folder, bool forDrop) {
                return ask(folder, m_allowed, forDrop);
            },
            [this, ask](bool forDrop) { return ask(QString(), m_allowed, forDrop); },
            [this](const QString &folder, std::function<void(const Core::FolderDrop &)> carryOut) {
                // A folder that has no answer yet still gets an expected action; when it is not
                // ignored, `carryOut` is queued to run on the planner's answer.
                const Qt::DropAction heard = m_planner.lateDropAction(folder, m_allowed);
                if (heard != Qt::IgnoreAction)
                    m_planner.whenAnswered(folder, m_allowed, std::move(carryOut));
                return heard;
            }};
}

DropDecision OutlineDrops::dragMoved(const DragContent &drag, const DropSpot &proposed)
{
    // Set before `answers()` is used, since its functions read the allowed actions from here.
    m_allowed = drag.allowed;
    if (drag.kind == DragContent::Kind::Files && !m_planner.mayTake())
        return {};
    DropDecision decision = validateDrop(m_store, drag, proposed, answers());
    // Spring loading applies only to file drags; any other row or kind stops a pending spring.
    if (drag.kind == DragContent::Kind::Files) {
        if (decision.springFolder)
            scheduleSpring(*decision.springFolder);
        else
            clearSpring();
    }
    return decision;
}

DropResult OutlineDrops::dropped(const DragContent &drag, const DropSpot &proposed)
{
    m_allowed = drag.allowed;
    const bool files = drag.kind == DragContent::Kind::Files;
    const DropDecision decision = files && !m_planner.mayTake()
                                      ? DropDecision{}
                                      : validateDrop(m_store, drag, proposed, answers());
    // After folders were registered, a tab without a registered root gets one: when the
    // disk answers at once, only after the tab has returned from spring loading.
    struct Binding
    {
        bool dropping = true;
        bool due = false;
    };
    // Shared so that a callback arriving after this method has returned still finds the flags.
    auto binding = std::make_shared<Binding>();
    const Registered registered{this, [this, binding] {
                                    if (binding->dropping)
                                        binding->due = true;
                                    else
                                        ensureActiveTabRoot(m_store, m_tabs);
                                }};
    DropResult result;
    if (decision.action != Qt::IgnoreAction)
        result = acceptDrop(m_store, drag, decision.spot, answers(), m_mover, registered);
    // Ends the drag whether or not the drop was taken, which also restores a tab changed by spring
    // loading.
    dragEnded();
    binding->dropping = false;
    if (binding->due)
        ensureActiveTabRoot(m_store, m_tabs);
    return result;
}

void OutlineDrops::dragEnded()
{
    m_planner.leave();
    clearSpring();
    restoreOrigin();
}

// Resting on the same row lets the running wait go on; another row starts it anew.
void OutlineDrops::scheduleSpring(const QUuid &folder)
{
    // Repeated moves over the same row arrive constantly; restarting here would keep the spring
    // from ever firing.
    if (m_hover == folder)
        return;
    m_hover = folder;
    // The folder is copied now, so a later change to the store cannot alter what opens.
    m_pendingFolder = m_store.directory(folder);
    // The due time is kept by the injected clock as well as the timer, so `runDue` decides by that
    // clock.
    m_due = m_clock() + springDelay;
    m_timer.start(springDelay);
}

void OutlineDrops::clearSpring()
{
    m_hover.reset();
    m_pendingFolder.reset();
    m_due.reset();
    m_timer.stop();
}

void OutlineDrops::runDue()
{
    const auto now = m_clock();
    // The timer can fire before the clock reaches the due time; it is restarted for the time that
    // remains.
    if (!m_due || now < *m_due) {
        if (m_due)
            m_timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(*m_due - now));
        return;
    }
    m_due.reset();
    // A hover that has moved to another row since the timer started opens nothing.
    if (!m_pendingFolder || m_pendingFolder->id != m_hover)
        return;
    // The folder may lie on a mount that does not answer: it is asked off the main
    // thread and opens only if the drag still rests on its row by then. The hover stays
    // set, so resting on a row whose folder is gone does not retry.
    const RegisteredDirectory folder = *m_pendingFolder;
    m_store.findFolders(this, {folder.path}, [this, folder](const QStringList &found) {
        if (!found.isEmpty() && m_hover == folder.id)
            springOpen(folder);
    });
}

void OutlineDrops::springOpen(const RegisteredDirectory &folder)
{
    // Only the first spring of a drag records the tab to return to, so a chain of springs still
    // ends where the drag began.
    if (!m_origin) {
        if (const App::BrowserTab *active = m_tabs.activeTab())
            m_origin = *active;
    }
    m_tabs.setActiveLocation(folder.id, folder.path);
}

void OutlineDrops::restoreOrigin()
{
    if (!m_origin)
        return;
    // Cleared before the tab is changed, so a second restore does nothing.
    const App::BrowserTab origin = *m_origin;
    m_origin.reset();
    m_tabs.applyLocation(origin);
}

} // namespace Sidebar
