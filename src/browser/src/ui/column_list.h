#pragma once

#include "core/file_item.h"
#include "drop_row_marker.h"
#include "item_rows.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>

namespace Browser {
class FileBrowserView;
}

namespace Browser::Ui {

class FileDragHandle;
class ItemPicturesModel;
class RenameField;

// The rows of one column: the browser's listing of the column's folder, in its order,
// none until that listing exists. Knows which row the column highlights.
class ColumnModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        HighlightedRole = Qt::UserRole + 1,
        PlainFolderRole
    };

    ColumnModel(FileBrowserView &view, ItemPicturesModel &pictures, QString folder,
                QObject *parent);

    const QString &folder() const { return m_folder; }
    const Core::FileItem &item(int row) const { return m_rows.at(row); }
    int rowOf(const QString &id) const { return m_rows.rowOf(id); }
    // Takes the browser's current listing and highlight of the folder.
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    FileBrowserView &m_view;
    ItemPicturesModel &m_pictures;
    QString m_folder;
    ItemRows m_rows;
    std::optional<QString> m_highlighted;
};

// One column of the column view: a fixed-width list of a folder's items with their
// pictures. A click on a folder opens its column, a click on a file selects it, Ctrl and
// Shift pick several in the current folder's column, a double click opens, typed
// letters select by name; rows drag out as files, a folder's row takes dropped files
// into that folder and the rest of the column into the column's folder.
class ColumnList : public QListView
{
    Q_OBJECT
public:
    static constexpr int columnWidth = 240;

    // The row's picture is requested at twice its 16-point frame, as a sharp thumbnail.
    static constexpr int pictureSize = 32;

    ColumnList(FileBrowserView &view, ItemPicturesModel &pictures, const QString &folder,
               QWidget *parent = nullptr);

    ColumnModel &columnModel() { return *m_model; }
    FileDragHandle &dragHandle() { return *m_dragHandle; }
    void refresh();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void moveAlongCurrentColumn(int key);
    void scrollToSelection();
    int folderRowAt(const QPoint &pos) const;
    std::optional<QString> dropFolderAt(const QPoint &pos) const;
    void showRenameField();

    FileBrowserView &m_view;
    ColumnModel *m_model;
    FileDragHandle *m_dragHandle;
    QPointer<RenameField> m_renameField;
    DropRowMarker m_dropMarker;
    bool m_backgroundDrop = false;
};

} // namespace Browser::Ui
