#pragma once

#include "drop_row_marker.h"

#include <QListView>
#include <QSet>

class QRubberBand;

#include <functional>

namespace Core {
class FileItem;
}

namespace Browser {
class FileBrowserView;
}

namespace Browser::Ui {

class ItemPicturesModel;

// What the icon grid and the gallery's strip share: their items behave alike. A press
// selects an unselected item (without Shift, Alt or Ctrl), a click selects exactly the
// item, Ctrl-click adds or removes it and Shift-click selects the run from the last
// clicked item; a click on the empty area clears the selection, or, where the view lets
// it, drags out a rubber band that selects the items it touches (Ctrl: besides those
// selected before). A double click opens (Ctrl: folders in a new tab), moving 4 points
// with the button down drags the selection's files, arrow keys select the neighbour and
// typed letters the first item whose name begins with them. Selection is the browser's
// and is drawn by the subclass's painter. Files dropped on the view move into
// the folder shown, or into a folder item when the view lets its items take drops; the
// drag source hears "moved" only when something moved.
class ItemPicturesView : public QListView
{
    Q_OBJECT
public:
    enum class ItemDrops
    {
        IntoFolders, // a plain folder under the pointer takes the drop
        None         // every drop goes to the folder shown
    };
    // Paints one item into its rectangle; `selected` says whether the browser has it.
    using Painter =
        std::function<void(QPainter &, const QRect &, const Core::FileItem &, bool selected)>;

    ItemPicturesView(FileBrowserView &view, ItemPicturesModel &pictures, ItemDrops drops,
                     QWidget *parent = nullptr);

    void setItemPainter(Painter painter, QSize itemSize);
    // To be called again after the view mode changes.
    void keepItemsInPlace();
    void revealSelection();
    // Lets a press on the empty area drag out a rubber band.
    void setRubberBandSelection(bool on) { m_rubberBandSelection = on; }
    void setItemSize(QSize size);
    // An item's cell: the item size in the middle of the slot the list lays it out in.
    QRect cellRect(const QModelIndex &index) const;
    ItemPicturesModel &pictures() { return m_pictures; }
    FileBrowserView &browser() { return m_view; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static CursorAction cursorActionFor(int key);
    int folderRowAt(const QPoint &pos) const;
    std::optional<QString> dropFolderAt(const QPoint &pos) const;
    void setDropTarget(bool hovering, int row);
    void startItemDrag(int row);
    void bandTo(const QPoint &pos);

    FileBrowserView &m_view;
    ItemPicturesModel &m_pictures;
    ItemDrops m_drops;
    int m_pressRow = -1;
    QPoint m_pressPos;
    bool m_dropHover = false;
    DropRowMarker m_dropMarker;
    bool m_rubberBandSelection = false;
    QRubberBand *m_band = nullptr;
    QPoint m_bandOrigin; // in content coordinates, so the band survives scrolling
    QSet<QString> m_bandBase;
};

} // namespace Browser::Ui
