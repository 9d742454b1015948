/*
 * Shows a browser's displayed items as a grid or strip of pictures, with the list view doing only
 * layout and scrolling; selection, dragging and dropping all go through the browser. Each cell is
 * drawn by a PainterDelegate that passes a Painter function the item from ItemPicturesModel and
 * whether the browser's SelectionModel holds it. A left press on an item records its row and
 * position; a move past the drag threshold starts a FileDragSession, and a release without a drag
 * becomes a click. A press on the empty area clears the selection or starts a rubber band that
 * rewrites the selection on every move. During a drag the view works out the target folder and
 * marks either that folder's cell or the whole viewport.
 */
#include "ui/icon_grid_items_view.h"

#include "browser/file_browser_view.h"
#include "browser/file_drag.h"
#include "core/file_drop_planner.h"
#include "ui/drop_row_marker.h"
#include "ui/file_drag_session.h"
#include "ui/icon_grid_model.h"
#include "ui/item_menu_widget.h"
#include "ui/type_ahead_key.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace Browser::Ui {

namespace {

// A rectangle of `size` in the middle of the slot a list view gives an item.
QRect centered(const QRect &slot, QSize size)
{
    // The size is clipped to the slot, then centred in it. For example, a 108×108 size in a slot
    // at (0,0) of 120×100 gives a 108×100 cell with its left edge 6 in and its top at 0.
    QRect cell(QPoint(0, 0), size.boundedTo(slot.size()));
    cell.moveCenter(slot.center());
    return cell;
}

// The view uses NoSelection, so the option's state flags carry no selection. The selected state is
// read from the browser instead.
class PainterDelegate : public QStyledItemDelegate
{
public:
    PainterDelegate(ItemPicturesView &view, ItemPicturesView::Painter painter, QSize size)
        : QStyledItemDelegate(&view), m_view(view), m_painter(std::move(painter)), m_size(size)
    {
    }

    void setSize(QSize size) { m_size = size; }
    QSize size() const { return m_size; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const Core::FileItem &item = m_view.pictures().item(index.row());
        // Saving and restoring keeps whatever pen, brush or font the Painter sets from leaking
        // into the next item's paint.
        painter->save();
        m_painter(*painter, centered(option.rect, m_size), item,
                  m_view.browser().selection().contains(item.id()));
        painter->restore();
    }

    // Every slot takes the same size because the view sets uniform item sizes, so this fixed size
    // decides the whole layout.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return m_size;
    }

private:
    ItemPicturesView &m_view;
    ItemPicturesView::Painter m_painter;
    QSize m_size;
};

} // namespace

// Keys not listed here, PageDown among them, map to MovePageDown.
QAbstractItemView::CursorAction ItemPicturesView::cursorActionFor(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return QAbstractItemView::MoveLeft;
    case Qt::Key_Right:
        return QAbstractItemView::MoveRight;
    case Qt::Key_Up:
        return QAbstractItemView::MoveUp;
    case Qt::Key_Down:
        return QAbstractItemView::MoveDown;
    case Qt::Key_Home:
        return QAbstractItemView::MoveHome;
    case Qt::Key_End:
        return QAbstractItemView::MoveEnd;
    case Qt::Key_PageUp:
        return QAbstractItemView::MovePageUp;
    default:
        return QAbstractItemView::MovePageDown;
    }
}

ItemPicturesView::ItemPicturesView(FileBrowserView &view, ItemPicturesModel &pictures,
                                   ItemDrops drops, QWidget *parent)
    : QListView(parent), m_view(view), m_pictures(pictures), m_drops(drops),
      m_dropMarker(viewport())
{
    // The list keeps no selection and opens no editor of its own. The browser's SelectionModel is
    // the only record of what is selected.
    setModel(&pictures);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setUniformItemSizes(true);
    layOutInSlices(*this);
    keepItemsInPlace();
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    // The painter reads the selection at paint time, so every selection change must repaint the
    // viewport for the change to show.
    connect(&view.selection(), &SelectionModel::changed, viewport(), qOverload<>(&QWidget::update));
    connect(&view.selection(), &SelectionModel::changed, this, &ItemPicturesView::revealSelection);
    // After a reset the rows of newly listed items exist, so a reveal that was waiting for its
    // item can now find it.
    connect(&pictures, &QAbstractItemModel::modelReset, this, &ItemPicturesView::revealSelection);
}

// A command's result (a paste, a rename) is brought into sight once its item is there.
void ItemPicturesView::revealSelection()
{
    SelectionModel &selection = m_view.selection();
    // When the view is hidden or the item has no row yet, the reveal stays pending. A later
    // selection change or model reset tries again.
    if (!selection.isRevealPending() || !isVisible())
        return;
    const auto first = selection.first();
    const int row = first ? m_pictures.rowOf(first->id()) : -1;
    if (row < 0)
        return;
    // The pending reveal is cleared before scrolling, so the same result is not scrolled to again
    // on a later change.
    selection.revealed();
    scrollTo(m_pictures.index(row));
}

// The list view lets its items be rearranged and stops taking drops whenever its
// movement or view mode changes; here items stay in display order and files drop in.
void ItemPicturesView::keepItemsInPlace()
{
    setMovement(Static);
    // The list's built-in drag is off because mouseMoveEvent starts file drags itself through
    // FileDragSession. Drops are accepted on both the widget and its viewport, since drag events
    // arrive at the viewport.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void ItemPicturesView::setItemPainter(Painter painter, QSize itemSize)
{
    // The delegate is created with the view as its QObject parent.
    setItemDelegate(new PainterDelegate(*this, std::move(painter), itemSize));
}

QRect ItemPicturesView::cellRect(const QModelIndex &index) const
{
    // Under any other delegate, the whole slot counts as the cell.
    const auto *delegate = dynamic_cast<const PainterDelegate *>(itemDelegate());
    const QRect slot = visualRect(index);
    return delegate ? centered(slot, delegate->size()) : slot;
}

void ItemPicturesView::setItemSize(QSize size)
{
    if (auto *delegate = dynamic_cast<PainterDelegate *>(itemDelegate()))
        delegate->setSize(size);
    // A relayout is scheduled so the slots take the new sizeHint.
    scheduleDelayedItemsLayout();
}

void ItemPicturesView::mousePressEvent(QMouseEvent *event)
{
    // Taking focus here sends arrow keys and typed letters to this view after any click.
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    // The press row is cleared first, so a press on the empty area or a right-click can never
    // start an item drag or a click.
    m_pressRow = -1;
    if (!index.isValid()) {
        const bool adding = event->modifiers() & Qt::ControlModifier;
        // With Ctrl the band adds to the current selection, which is saved as the band's base.
        // Without Ctrl the base is empty and the selection is cleared.
        m_bandBase = adding ? m_view.selection().ids() : QSet<QString>();
        if (!adding)
            m_view.selection().set({});
        if (m_rubberBandSelection && event->button() == Qt::LeftButton) {
            if (!m_band)
                m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
            // Scroll offsets are added to store the origin in content coordinates, and bandTo
            // subtracts them again. For example, a press at y 40 with a vertical offset of 100 is
            // stored as 140; after scrolling to 160 the band starts at y −20 in the viewport.
            m_bandOrigin =
                event->position().toPoint() + QPoint(horizontalOffset(), verticalOffset());
            // The band starts with zero size, which sets the selection to just the base.
            bandTo(event->position().toPoint());
            m_band->show();
        }
        return;
    }
    // A right-click selects in the item menu that follows.
    if (event->button() == Qt::RightButton)
        return;
    const Core::FileItem item = m_pictures.item(index.row());
    constexpr auto extending = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
    // Any of Shift, Alt or Ctrl leaves the selection alone at press time. The release then decides
    // what the click does.
    if (!(event->modifiers() & extending))
        m_view.selection().selectOnPress(item);
    if (event->button() != Qt::LeftButton)
        return;
    // The row and position feed the drag threshold in mouseMoveEvent and the click in
    // mouseReleaseEvent.
    m_pressRow = index.row();
    m_pressPos = event->position().toPoint();
}

void ItemPicturesView::mouseMoveEvent(QMouseEvent *event)
{
    // While a band is being dragged, moves only resize it and never start an item drag.
    if (m_band && m_band->isVisible())
        return bandTo(event->position().toPoint());
    if (m_pressRow < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    if (!fileDragStarts(m_pressPos, event->position()))
        return;
    // Taking the row clears it, so the drag starts once per press and the following release is not
    // also treated as a click.
    const int row = std::exchange(m_pressRow, -1);
    startItemDrag(row);
}

void ItemPicturesView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_band)
        m_band->hide();
    const int row = std::exchange(m_pressRow, -1);
    // The rows may have changed since the press, so the row is checked against the current count.
    if (row < 0 || event->button() != Qt::LeftButton || row >= m_pictures.rowCount())
        return;
    // Ctrl is tested before Shift, so a Ctrl+Shift click toggles.
    const ClickKind kind = event->modifiers() & Qt::ControlModifier ? ClickKind::Toggle
                           : event->modifiers() & Qt::ShiftModifier ? ClickKind::Extend
                                                                    : ClickKind::Plain;
    m_view.selection().click(Core::FileItem(m_pictures.item(row)), kind);
}

// The band runs from where the press was to the pointer; the items it touches join
// what was selected before it began.
void ItemPicturesView::bandTo(const QPoint &pos)
{
    const QPoint offset(horizontalOffset(), verticalOffset());
    // Normalising keeps the band's size positive when the pointer goes above or left of the
    // origin.
    const QRect band = QRect(m_bandOrigin - offset, pos).normalized();
    m_band->setGeometry(band);
    QSet<QString> selected = m_bandBase;
    // Every row is tested against its cell, not its slot, so the margins around a picture select
    // nothing. For example, with base {a} and a band touching b and c, the selection becomes {a,
    // b, c}.
    for (int row = 0; row < m_pictures.rowCount(); ++row)
        if (cellRect(m_pictures.index(row)).intersects(band))
            selected.insert(m_pictures.item(row).id());
    // The selection is set only when it differs, which avoids a changed signal, and with it a
    // repaint and a reveal attempt, on every pointer move.
    if (selected != m_view.selection().ids())
        m_view.selection().set(selected);
}

// An item's menu acts on it, selected first, or on the selection it belongs to.
void ItemPicturesView::contextMenuEvent(QContextMenuEvent *event)
{
    // The event is accepted even over empty space, so it does not go on to the parent widget.
    event->accept();
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || index.row() >= m_pictures.rowCount())
        return;
    const Core::FileItem item = m_pictures.item(index.row());
    m_view.selection().selectForMenu(item);
    popUpItemMenu(m_view, item, event->globalPos(), this);
}

void ItemPicturesView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The double click's own press is forgotten, so its release makes no click and a move makes no
    // drag.
    m_pressRow = -1;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    // The browser may list another folder afterwards: keep a copy of the item.
    const Core::FileItem item = m_pictures.item(index.row());
    m_view.commands().open(item, event->modifiers().testFlag(Qt::ControlModifier));
}

void ItemPicturesView::keyPressEvent(QKeyEvent *event)
{
    if (const QString typed = typeAheadText(*event); !typed.isEmpty()) {
        m_view.selection().typeAhead(typed);
        if (const auto first = m_view.selection().first())
            if (const int row = m_pictures.rowOf(first->id()); row >= 0)
                scrollTo(m_pictures.index(row));
        return event->accept();
    }
    if (!isCursorKey(event->key()) || m_pictures.rowCount() == 0)
        return QListView::keyPressEvent(event);
    const auto first = m_view.selection().first();
    const int row = first ? m_pictures.rowOf(first->id()) : -1;
    if (row < 0) {
        // From no selection, End goes to the last item and every other key to the first.
        const bool toEnd = event->key() == Qt::Key_End;
        setCurrentIndex(m_pictures.index(toEnd ? m_pictures.rowCount() - 1 : 0));
    } else {
        // moveCursor moves from the current index, which the list does not keep in step with the
        // browser's selection. It is therefore set to the selected row first.
        setCurrentIndex(m_pictures.index(row));
        const QModelIndex next = moveCursor(cursorActionFor(event->key()), event->modifiers());
        // At an edge moveCursor gives no valid index, and the selection stays where it is.
        if (next.isValid())
            setCurrentIndex(next);
    }
    scrollTo(currentIndex());
    // The selection becomes exactly the one item at the cursor.
    m_view.selection().set({m_pictures.item(currentIndex().row()).id()});
    event->accept();
}

void ItemPicturesView::startItemDrag(int row)
{
    const Core::FileItem item = m_pictures.item(row);
    std::unique_ptr<QMimeData> mime = fileDragData(m_view.selection().dragUrls(item));
    // When no drag data comes back, no drag starts.
    if (!mime)
        return;
    const QPixmap picture = m_pictures.picture(item, 32, devicePixelRatioF());
    // The hotspot is half the pixmap's size in points. For example, a 64×64 pixel picture at ratio
    // 2 puts it at (16, 16), the picture's centre.
    FileDragSession::instance().start(std::move(mime), picture,
                                      QPoint(picture.width(), picture.height()) /
                                          (2 * picture.devicePixelRatio()));
}

int ItemPicturesView::folderRowAt(const QPoint &pos) const
{
    if (m_drops != ItemDrops::IntoFolders)
        return -1;
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return -1;
    const Core::FileItem &item = m_pictures.item(index.row());
    // Only plain folders take drops. Any other item under the pointer counts as empty space.
    return item.isPlainFolder() ? index.row() : -1;
}

void ItemPicturesView::setDropTarget(bool hovering, int row)
{
    // The viewport is repainted only when hovering switches on or off. The marker's row is passed
    // on every call.
    if (std::exchange(m_dropHover, hovering) != hovering)
        viewport()->update();
    m_dropMarker.setRow(row);
}

// Where files dropped at a point go: a folder item (where the view lets its items take
// drops), else the folder shown.
std::optional<QString> ItemPicturesView::dropFolderAt(const QPoint &pos) const
{
    const int row = folderRowAt(pos);
    // The browser's answer, empty or not, goes unchanged to answerFolderDrag and dropIntoFolder.
    return m_view.dropFolder(row >= 0 ? &m_pictures.item(row) : nullptr, m_view.currentFolder());
}

void ItemPicturesView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!enterFolderDrag(m_view, event))
        return;
    // The entry is answered like a move, so the target and its marking are known from the first
    // position.
    dragMoveEvent(event);
    keepFolderDrag(event);
}

void ItemPicturesView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool taken = answerFolderDrag(m_view, event, dropFolderAt(pos));
    // A taken drag marks the folder's cell, or, with row −1, the whole viewport.
    setDropTarget(taken, taken ? folderRowAt(pos) : -1);
}

void ItemPicturesView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget(false, -1);
    m_view.drops().leave();
    event->accept();
}

void ItemPicturesView::dropEvent(QDropEvent *event)
{
    // The marker is cleared before the drop is handed on, whatever the drop then does.
    setDropTarget(false, -1);
    dropIntoFolder(m_view, event, dropFolderAt(event->position().toPoint()));
}

void ItemPicturesView::paintEvent(QPaintEvent *event)
{
    // The items are painted first so the marking lies over them.
    QListView::paintEvent(event);
    if (!m_dropHover)
        return;
    if (m_dropMarker.row() >= 0) {
        // The marker is inset one point on each side of the cell.
        m_dropMarker.paint(cellRect(m_pictures.index(m_dropMarker.row())).adjusted(1, 1, -1, -1));
        return;
    }
    // Files dropped beside the items go into the folder shown: the whole view is marked.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-point pen is centred on the rectangle, which is inset by 1 so the whole stroke stays
    // inside the viewport.
    painter.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
}

} // namespace Browser::Ui
