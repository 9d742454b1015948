#pragma once

#include "core/file_item.h"
#include "core/file_sort_order.h"
#include "item_rows.h"

#include <QAbstractTableModel>
#include <QIcon>

namespace Browser {
class FileBrowserView;
}

namespace Browser::Ui {

class ItemPicturesModel;

// The list table's rows: the browser's displayed items, one row each, in its order.
// Only translates the browser's state into cells; sorting and selection are the
// browser's.
class FileTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        Name,
        Modified,
        Created,
        Size,
        Kind,
        ColumnCount
    };

    enum Role
    {
        // The name cell's marks after the name (NameBadges): tag dots and Git mark.
        BadgesRole = Qt::UserRole + 1,
        // The name cell's caption after the marks: the folder of a search result.
        FolderRole,
    };

    explicit FileTableModel(FileBrowserView &view, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Thumbnails (or the desktop's icons) for the name column instead of generic icons.
    void setPictures(ItemPicturesModel *pictures);

    const Core::FileItem &item(int row) const { return m_rows.at(row); }
    int rowOf(const QString &id) const { return m_rows.rowOf(id); }
    const ItemRows &rows() const { return m_rows; }
    static Core::FileSortColumn sortColumn(int section);
    static int section(Core::FileSortColumn column);

private:
    void refresh();
    void gitStatusChanged();

    FileBrowserView &m_view;
    ItemRows m_rows;
    ItemPicturesModel *m_pictures = nullptr;
};

} // namespace Browser::Ui
