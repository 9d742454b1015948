#pragma once

#include "browser/folder_listings.h"
#include "core/file_item.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace Browser {

// The outline of the list view mode: which folders are open, their children, and the
// flat rows with their depths that the list table shows. The browser hands it the
// current folder's sorted listing after every change of it; opening a folder lists the
// folder's children through the shared cache. Owned by the browser; main thread.
class OutlineState : public QObject
{
    Q_OBJECT
public:
    OutlineState(FolderListings::Services services, QObject *parent = nullptr);

    // The rows in display order: the top-level items, each open folder followed by its
    // children one level deeper.
    const QList<Core::FileItem> &rows() const { return m_rows; }
    // The depth of a row: 0 for the current folder's items and for unknown items.
    qint64 depth(const QString &id) const { return m_depth.value(id, 0); }
    bool isExpanded(const QString &id) const { return m_expanded.contains(id); }
    const QSet<QString> &expanded() const { return m_expanded; }
    // Only folders open; packages and files never do.
    static bool canExpand(const Core::FileItem &item);
    // The children listed for a folder, or none yet.
    QList<Core::FileItem> childrenOf(const Core::FileItem &folder) const;
    // The row of the folder holding a nested row, or none for a top-level row.
    std::optional<Core::FileItem> parentRow(const Core::FileItem &item) const;

    // Takes the current folder's sorted listing and rebuilds the rows.
    void setTopLevel(const QList<Core::FileItem> &items);
    // Opens a closed folder and closes an open one; the children stay known.
    void toggleExpansion(const Core::FileItem &item);
    // Forgets every open folder and every listing: another folder is shown.
    void reset();
    // Sorts the children again and rebuilds the rows.
    void resort();

    FolderListings &children() { return *m_children; }
    // Rebuilds after a reload replaced some children.
    void rebuild();

Q_SIGNALS:
    // The rows changed by an action of the outline itself (not by setTopLevel).
    void rowsChanged();

private:
    FolderListings *m_children;
    QList<Core::FileItem> m_topLevel;
    QSet<QString> m_expanded;
    QList<Core::FileItem> m_rows;
    QHash<QString, qint64> m_depth;
};

} // namespace Browser
