/*
 * Exposes the store's categories and their nested folders as a one-column Qt tree model.
 * Categories are top-level rows, and folders hang beneath them at any depth. Each index's internal
 * pointer is a cached SidebarNode (an id plus a category flag), and every lookup goes back to the
 * store by that id. The model therefore keeps no copy of the tree, and any store change resets the
 * whole model. It also supplies display text, tooltips, a path-exists role, in-place renaming of
 * categories, and drag payloads that carry a row's id.
 */
#include "sidebar/outline_model.h"

#include "core/isolated_text.h"
#include "core/path_presence.h"
#include "core/uuid_text.h"
#include "platform/file_system.h"

#include <QMimeData>

namespace Sidebar {

using Core::RegisteredDirectory;

// The payload under either type is the row's id as UTF-8 text.
const QString OutlineModel::categoryMimeType = QStringLiteral("com.tessaline.sidebar.category");
const QString OutlineModel::rowMimeType = QStringLiteral("com.tessaline.sidebar.row");

namespace {

// Where a folder sits: its parent (a category or a folder) and its row there.
struct Location
{
    SidebarNode parent;
    int row = 0;
};

// Checks every entry of this level before recursing into children, so a direct match wins over a
// deeper one. owner is the parent reported for entries of list.
std::optional<Location> locateIn(const QList<RegisteredDirectory> &list, const SidebarNode &owner,
                                 const QUuid &id)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return Location{owner, i};
    }
    for (const auto &directory : list) {
        if (auto found = locateIn(directory.children, {directory.id, false}, id))
            return found;
    }
    return std::nullopt;
}

// Searches depth-first and returns a pointer into the store's own list, so the pointer is valid
// only until the store changes.
const RegisteredDirectory *findIn(const QList<RegisteredDirectory> &list, const QUuid &id)
{
    for (const auto &directory : list) {
        if (directory.id == id)
            return &directory;
        if (const RegisteredDirectory *deeper = findIn(directory.children, id))
            return deeper;
    }
    return nullptr;
}

// Top-level folders get their category as parent (flag true); deeper folders get the folder above
// them.
std::optional<Location> locate(const QList<SidebarCategory> &categories, const QUuid &id)
{
    for (const auto &category : categories) {
        if (auto found = locateIn(category.directories, {category.id, true}, id))
            return found;
    }
    return std::nullopt;
}

} // namespace

// The store's signals map directly onto a model reset, so views drop every index before the tree
// changes and rebuild afterwards.
OutlineModel::OutlineModel(DirectoryStore &store, Core::PathPresence *presence, QObject *parent)
    : QAbstractItemModel(parent), m_store(store), m_presence(presence)
{
    connect(&m_store, &DirectoryStore::categoriesAboutToChange, this,
            &OutlineModel::beginResetModel);
    connect(&m_store, &DirectoryStore::categoriesChanged, this, &OutlineModel::endResetModel);
}

// The "c:" or "d:" prefix keeps a category and a folder with the same id in separate slots. Each
// node is allocated once per key behind a shared_ptr, so its address stays fixed while the map
// grows. Nothing here removes a slot, so the pointers given to createIndex remain valid.
const SidebarNode *OutlineModel::cachedNode(const SidebarNode &node) const
{
    const QString key =
        (node.isCategory ? QStringLiteral("c:") : QStringLiteral("d:")) + Core::uuidText(node.id);
    auto &slot = m_nodes[key];
    if (!slot)
        slot = std::make_shared<SidebarNode>(node);
    return slot.get();
}

QModelIndex OutlineModel::makeIndex(int row, const SidebarNode &node) const
{
    // The const_cast exists only because createIndex takes a non-const pointer; the node is read
    // back only through node().
    return createIndex(row, 0, const_cast<SidebarNode *>(cachedNode(node)));
}

std::optional<SidebarNode> OutlineModel::node(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return std::nullopt;
    // Returns a copy, so callers never hold the cached pointer. Indexes from another model are
    // rejected because their internal pointer is not a SidebarNode.
    return *static_cast<const SidebarNode *>(index.internalPointer());
}

std::optional<SidebarCategory> OutlineModel::category(const QUuid &id) const
{
    for (const auto &category : m_store.categories()) {
        if (category.id == id)
            return category;
    }
    return std::nullopt;
}

std::optional<int> OutlineModel::categoryRow(const QUuid &id) const
{
    const auto &categories = m_store.categories();
    for (int i = 0; i < categories.size(); ++i) {
        if (categories[i].id == id)
            return i;
    }
    return std::nullopt;
}

// Returns the list of rows under parent: a category's top-level folders or a folder's children.
// Returns null for an invalid parent or an id no longer in the store.
const QList<RegisteredDirectory> *OutlineModel::childList(const QModelIndex &parent) const
{
    const auto owner = node(parent);
    if (!owner)
        return nullptr;
    if (owner->isCategory) {
        for (const auto &category : m_store.categories()) {
            if (category.id == owner->id)
                return &category.directories;
        }
        return nullptr;
    }
    for (const auto &category : m_store.categories()) {
        if (const RegisteredDirectory *record = findIn(category.directories, owner->id))
            return &record->children;
    }
    return nullptr;
}

int OutlineModel::rowCount(const QModelIndex &parent) const
{
    // The children of the invisible root are the categories.
    if (!parent.isValid())
        return int(m_store.categories().size());
    const QList<RegisteredDirectory> *children = childList(parent);
    return children ? int(children->size()) : 0;
}

int OutlineModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 exists; a negative or out-of-range row yields an invalid index.
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid()) {
        const auto &categories = m_store.categories();
        return row < categories.size() ? makeIndex(row, {categories[row].id, true}) : QModelIndex();
    }
    const QList<RegisteredDirectory> *children = childList(parent);
    if (!children || row >= children->size())
        return {};
    return makeIndex(row, {(*children)[row].id, false});
}

// A category's parent is the invisible root. A node stores no parent, so a folder's parent is
// found by searching the store.
QModelIndex OutlineModel::parent(const QModelIndex &child) const
{
    const auto own = node(child);
    if (!own || own->isCategory)
        return {};
    const auto location = locate(m_store.categories(), own->id);
    if (!location)
        return {};
    return indexOf(location->parent);
}

// Finds the node's current row under its parent, for example row 2 for the third folder, and
// builds the index from that.
QModelIndex OutlineModel::indexOf(const SidebarNode &wanted) const
{
    if (wanted.isCategory) {
        const auto row = categoryRow(wanted.id);
        return row ? makeIndex(*row, wanted) : QModelIndex();
    }
    const auto location = locate(m_store.categories(), wanted.id);
    return location ? makeIndex(location->row, wanted) : QModelIndex();
}

// Sends dataChanged for PathExistsRole to every row at any depth whose folder has this path, so a
// path registered twice updates both rows. The std::function lets the lambda call itself.
void OutlineModel::folderPresenceChanged(const QString &path)
{
    std::function<void(const QList<RegisteredDirectory> &)> walk = [&](const auto &directories) {
        for (const RegisteredDirectory &directory : directories) {
            if (directory.path == path) {
                const QModelIndex row = indexOf({directory.id, false});
                Q_EMIT dataChanged(row, row, {PathExistsRole});
            }
            walk(directory.children);
        }
    };
    for (const SidebarCategory &category : m_store.categories())
        walk(category.directories);
}

QVariant OutlineModel::data(const QModelIndex &index, int role) const
{
    const auto own = node(index);
    if (!own)
        return {};
    if (role == IsCategoryRole)
        return own->isCategory;
    // Categories answer only display and edit text; a category missing from the store shows an
    // empty name.
    if (own->isCategory) {
        const auto found = category(own->id);
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return found ? found->name : QString();
        return {};
    }
    const auto found = m_store.directory(own->id);
    if (!found)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Core::shownName(found->name());
    case Qt::ToolTipRole:
        return Core::plainToolTip(Core::isolatedPath(found->path));
    case PathExistsRole:
        // Uses the presence tracker when one was given; otherwise it asks the disk on every call.
        return m_presence ? m_presence->mayBeFolder(found->path)
                          : Platform::pathKindOnDisk(found->path) == Platform::PathKind::Folder;
    default:
        return {};
    }
}

// Only categories are renamed in place, and only through the edit role. The method returns true
// even when the store ignores the name.
bool OutlineModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const auto own = node(index);
    if (role != Qt::EditRole || !own || !own->isCategory)
        return false;
    // The store ignores a name that is empty after trimming.
    m_store.renameCategory(own->id, value.toString());
    return true;
}

Qt::ItemFlags OutlineModel::flags(const QModelIndex &index) const
{
    const auto own = node(index);
    // An invalid index is the empty area below the rows, which still accepts drops.
    if (!own)
        return Qt::ItemIsDropEnabled;
    const Qt::ItemFlags common = Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    // Categories are never selected: a click folds them instead.
    return own->isCategory ? common | Qt::ItemIsEditable
                           : common | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList OutlineModel::mimeTypes() const
{
    return {rowMimeType, categoryMimeType, QStringLiteral("text/uri-list")};
}

// Only the first index is packed. Returns null when that index does not belong to this model.
QMimeData *OutlineModel::mimeData(const QModelIndexList &indexes) const
{
    const auto own = indexes.isEmpty() ? std::nullopt : node(indexes.first());
    if (!own)
        return nullptr;
    auto *data = new QMimeData;
    data->setData(own->isCategory ? categoryMimeType : rowMimeType,
                  Core::uuidText(own->id).toUtf8());
    return data;
}

// Rows leave only by move; drops also accept copy, which covers the uri-list type offered in
// mimeTypes.
Qt::DropActions OutlineModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions OutlineModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

} // namespace Sidebar
