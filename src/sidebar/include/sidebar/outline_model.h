#pragma once

#include "sidebar/directory_store.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QUuid>

#include <memory>
#include <optional>

namespace Core {
class PathPresence;
}

namespace Sidebar {

// One row of the outline: a category or a registered folder, named by its id.
struct SidebarNode
{
    QUuid id;
    bool isCategory = false;

    bool operator==(const SidebarNode &) const = default;
};

// The outline of categories and registered folders as an item model over the store:
// categories at the top, their folders below them, nested folders below their parent.
// It keeps no copy of the tree; it asks the store on every question and resets itself
// synchronously around each store edit, so a view never holds an index into a tree
// that changed under it. An index out of range gives an invalid index, never a crash.
// Owned by the outline view.
class OutlineModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // The pasteboard types of rows dragged inside the outline; each carries one id.
    static const QString categoryMimeType;
    static const QString rowMimeType;

    enum Role
    {
        // Whether a folder's path is an existing folder; missing ones are drawn dimmed.
        PathExistsRole = Qt::UserRole + 1,
        IsCategoryRole,
    };

    // With `presence`, whether a folder is there is what it has learnt (a folder not
    // answered yet counts as there); without, the disk is read as the row is drawn.
    explicit OutlineModel(DirectoryStore &store, Core::PathPresence *presence = nullptr,
                          QObject *parent = nullptr);

    DirectoryStore &store() const { return m_store; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

    std::optional<SidebarNode> node(const QModelIndex &index) const;
    QModelIndex indexOf(const SidebarNode &node) const;
    std::optional<SidebarCategory> category(const QUuid &id) const;

    // The folder at the path may have appeared or gone on disk: its rows are asked
    // again whether to be dimmed.
    void folderPresenceChanged(const QString &path);

private:
    const SidebarNode *cachedNode(const SidebarNode &node) const;
    QModelIndex makeIndex(int row, const SidebarNode &node) const;
    const QList<Core::RegisteredDirectory> *childList(const QModelIndex &parent) const;
    std::optional<int> categoryRow(const QUuid &id) const;

    DirectoryStore &m_store;
    Core::PathPresence *m_presence = nullptr;
    // One node a row, kept for the model's lifetime, so an index's pointer stays valid
    // across resets.
    mutable QHash<QString, std::shared_ptr<SidebarNode>> m_nodes;
};

} // namespace Sidebar
