#pragma once

#include "browser/view_mode_rules.h"
#include "drop_row_marker.h"
#include "table_column_layout.h"

#include <QPointer>
#include <QTableView>

class QMenu;

namespace Browser {
class FileBrowserView;
}

namespace Browser::Ui {

class FileTableModel;
class ItemPicturesModel;
class RenameField;

// The list view mode: a table of the displayed items with sortable columns. It keeps
// its row selection equal to the browser's, hands header clicks, double-clicks, drags
// and drops to the browser, and shows the rename field over the row being renamed.
// A drop onto a folder's row moves into that folder; elsewhere into the folder shown.
// The optional columns can be shown and hidden from the header's menu, moved and
// resized; their layout is kept in the settings for every table made later.
class FileListTable : public QTableView
{
    Q_OBJECT
public:
    static constexpr int minimumNameWidth = 200;

    explicit FileListTable(FileBrowserView &view, QWidget *parent = nullptr);

    void setPictures(ItemPicturesModel *pictures);

    const TableColumnLayout &columnLayout() const { return m_layout; }
    // Shows or hides an optional column (the name column always shows) and keeps the
    // choice.
    void setColumnShown(int section, bool shown);
    // The header's menu of the optional columns.
    QMenu *columnMenu();

    // Typed letters select through the browser's type-ahead, as in the other views.
    void keyboardSearch(const QString &search) override;

protected:
    // Where the inline rename field covers a row's name cell.
    virtual QRect nameEditRect(const QModelIndex &index) const { return visualRect(index); }
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showSelection();
    void revealSelection();
    QList<RowRange> selectedRanges() const;
    void takeSelection();
    void showSortOrder();
    void headerClicked(int section);
    void activate(const QModelIndex &index);
    void showRenameField();
    int folderRowAt(const QPoint &pos) const;
    std::optional<QString> dropFolderAt(const QPoint &pos) const;
    void applyColumnLayout();
    void saveColumnLayout();
    void sectionMoved(int section);
    void keepNameWide();

    FileBrowserView &m_view;
    FileTableModel *m_model;
    QPointer<RenameField> m_renameField;
    bool m_syncing = false;
    TableColumnLayout m_layout;
    bool m_applyingLayout = false;
    DropRowMarker m_dropMarker;
};

} // namespace Browser::Ui
