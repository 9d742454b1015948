#include "sidebar/outline_drops.h"

#include "app/browser_tabs_model.h"
#include "core/file_drop.h"
#include "core/registered_directory.h"
#include "core/url_path.h"
#include "sidebar/sidebar_list_rules.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace Sidebar {

using Core::RegisteredDirectory;

namespace {

std::optional<QUuid> idIn(const QMimeData *data, const QString &type)
{
    if (!data->hasFormat(type))
        return std::nullopt;
    const QUuid id(QString::fromUtf8(data->data(type)).trimmed());
    return id.isNull() ? std::nullopt : std::optional(id);
}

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
    const auto index = categoryIndex(store, id);
    const int count = index ? int(store.categories()[*index].directories.size()) : 0;
    return {SidebarNode{id, true}, count};
}

// Categories only ever land between categories, at a top-level gap found from the row
// the pointer is over.
DropDecision validateCategoryDrag(const DirectoryStore &store, const DropSpot &proposed)
{
    const int count = int(store.categories().size());
    int target = count;
    if (!proposed.item) {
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
    const auto moving = store.directory(dragged);
    if (proposed.item->id == dragged || (moving && moving->contains(proposed.item->id)))
        return {};
    return {Qt::MoveAction, proposed, {}};
}

DropDecision validateFileDrag(const DirectoryStore &store, const DragContent &drag,
                              const DropSpot &proposed, const FileMover &mover,
                              const IsFolder &isFolder)
{
    const QStringList &paths = drag.paths;
    if (paths.isEmpty())
        return {};
    if (proposed.item && !proposed.item->isCategory && proposed.childIndex < 0) {
        const auto folder = store.directory(proposed.item->id);
        const Qt::DropAction action =
            Core::fileDropAction(drag.allowed, Core::FileDropUse::IntoFolder);
        if (folder && action != Qt::IgnoreAction && mover.canMove(paths, folder->path))
            return {action, proposed, folder->id};
    }
    // Only folders can be registered; they stay where they are.
    if (std::none_of(paths.cbegin(), paths.cend(), isFolder) ||
        Core::fileDropAction(drag.allowed, Core::FileDropUse::InPlace) == Qt::IgnoreAction)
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

bool acceptFolderDrag(DirectoryStore &store, const QUuid &dragged, const DropSpot &spot)
{
    if (!spot.item)
        return true;
    const int index = std::max(spot.childIndex, 0);
    if (spot.item->isCategory)
        store.moveDirectoryToCategory(dragged, spot.item->id, index);
    else if (spot.childIndex < 0)
        store.moveDirectory(dragged, spot.item->id);
    else
        store.moveDirectory(dragged, spot.item->id, spot.childIndex);
    return true;
}

void nestFolder(DirectoryStore &store, const QUuid &parentId, const QString &path, int at)
{
    const auto standardized = DirectoryStore::existingDirectoryPath(path);
    const auto parent = store.directory(parentId);
    if (!standardized || !parent)
        return;
    if (std::any_of(parent->children.cbegin(), parent->children.cend(),
                    [&](const RegisteredDirectory &c) { return c.path == *standardized; }))
        return;
    store.updateDirectory(parentId,
                          [&](RegisteredDirectory &d) { d.insertChild(*standardized, at); });
}

DropResult acceptFileDrag(DirectoryStore &store, const DragContent &drag, const DropSpot &spot,
                          const FileMover &mover, const IsFolder &isFolder)
{
    const QStringList &paths = drag.paths;
    if (paths.isEmpty())
        return {};
    if (spot.item && !spot.item->isCategory && spot.childIndex < 0) {
        if (const auto folder = store.directory(spot.item->id)) {
            const Qt::DropAction action =
                Core::fileDropAction(drag.allowed, Core::FileDropUse::IntoFolder);
            // Part of a list never moves: either every item may go there, or none goes.
            if (action == Qt::IgnoreAction || !mover.canMove(paths, folder->path))
                return {};
            const int went = action == Qt::CopyAction ? mover.copy(paths, folder->path)
                                                      : mover.move(paths, folder->path);
            return went > 0 ? DropResult{true, action} : DropResult{};
        }
    }
    if (Core::fileDropAction(drag.allowed, Core::FileDropUse::InPlace) == Qt::IgnoreAction)
        return {};
    QStringList folders;
    std::copy_if(paths.cbegin(), paths.cend(), std::back_inserter(folders), isFolder);
    if (folders.isEmpty())
        return {};
    const int base = std::max(spot.childIndex, 0);
    for (int j = 0; j < folders.size(); ++j) {
        if (!spot.item)
            break;
        if (spot.item->isCategory)
            store.addDirectory(folders[j], spot.item->id, base + j);
        else if (spot.childIndex >= 0)
            nestFolder(store, spot.item->id, folders[j], base + j);
    }
    return {true, Qt::CopyAction, true};
}

IsFolder orFileSystem(IsFolder isFolder)
{
    return isFolder ? isFolder
                    : IsFolder([](const QString &path) { return QFileInfo(path).isDir(); });
}

} // namespace

std::optional<DragContent> DragContent::read(const QMimeData *data, Qt::DropActions allowed)
{
    if (!data)
        return std::nullopt;
    if (const auto id = idIn(data, OutlineModel::categoryMimeType))
        return DragContent{Kind::Category, *id, {}, allowed};
    if (const auto id = idIn(data, OutlineModel::rowMimeType))
        return DragContent{Kind::Folder, *id, {}, allowed};
    const QStringList paths = droppedPaths(data);
    if (paths.isEmpty())
        return std::nullopt;
    return DragContent{Kind::Files, {}, paths, allowed};
}

QStringList droppedPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(Core::UrlPath::fromUrl(url));
    }
    return paths;
}

DropDecision validateDrop(const DirectoryStore &store, const DragContent &drag,
                          const DropSpot &proposed, const FileMover &mover,
                          const IsFolder &isFolder)
{
    switch (drag.kind) {
    case DragContent::Kind::Category:
        return validateCategoryDrag(store, proposed);
    case DragContent::Kind::Folder:
        return validateFolderDrag(store, drag.id, proposed);
    case DragContent::Kind::Files:
        return validateFileDrag(store, drag, proposed, mover, orFileSystem(isFolder));
    }
    return {};
}

DropResult acceptDrop(DirectoryStore &store, const DragContent &drag, const DropSpot &spot,
                      const FileMover &mover, const IsFolder &isFolder)
{
    switch (drag.kind) {
    case DragContent::Kind::Category:
        store.moveCategory(drag.id, std::max(spot.childIndex, 0));
        return {true, Qt::MoveAction};
    case DragContent::Kind::Folder:
        return {acceptFolderDrag(store, drag.id, spot), Qt::MoveAction};
    case DragContent::Kind::Files:
        return acceptFileDrag(store, drag, spot, mover, orFileSystem(isFolder));
    }
    return {};
}

OutlineDrops::OutlineDrops(DirectoryStore &store, App::BrowserTabsModel &tabs, FileMover mover,
                           SidebarClock clock, IsFolder isFolder, QObject *parent)
    : QObject(parent), m_store(store), m_tabs(tabs), m_mover(std::move(mover)),
      m_clock(std::move(clock)), m_isFolder(orFileSystem(std::move(isFolder)))
{
    Q_ASSERT(m_mover.canMove && m_mover.move && m_mover.copy && m_clock);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OutlineDrops::runDue);
}

DropDecision OutlineDrops::dragMoved(const DragContent &drag, const DropSpot &proposed)
{
    DropDecision decision = validateDrop(m_store, drag, proposed, m_mover, m_isFolder);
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
    const DropDecision decision = validateDrop(m_store, drag, proposed, m_mover, m_isFolder);
    DropResult result;
    if (decision.action != Qt::IgnoreAction)
        result = acceptDrop(m_store, drag, decision.spot, m_mover, m_isFolder);
    dragEnded();
    // After folders were registered, a tab without a registered root gets one.
    if (result.registered)
        ensureActiveTabRoot(m_store, m_tabs);
    return result;
}

void OutlineDrops::dragEnded()
{
    clearSpring();
    restoreOrigin();
}

// Resting on the same row lets the running wait go on; another row starts it anew.
void OutlineDrops::scheduleSpring(const QUuid &folder)
{
    if (m_hover == folder)
        return;
    m_hover = folder;
    m_pendingFolder = m_store.directory(folder);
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
    if (!m_due || now < *m_due) {
        if (m_due)
            m_timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(*m_due - now));
        return;
    }
    m_due.reset();
    // The hover stays set, so resting on a row whose folder is gone does not retry.
    if (!m_pendingFolder || m_pendingFolder->id != m_hover || !m_isFolder(m_pendingFolder->path))
        return;
    if (!m_origin) {
        if (const App::BrowserTab *active = m_tabs.activeTab())
            m_origin = *active;
    }
    m_tabs.setActiveLocation(m_pendingFolder->id, m_pendingFolder->path);
}

void OutlineDrops::restoreOrigin()
{
    if (!m_origin)
        return;
    const App::BrowserTab origin = *m_origin;
    m_origin.reset();
    m_tabs.applyLocation(origin);
}

} // namespace Sidebar
