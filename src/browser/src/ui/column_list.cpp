/*
 * Shows one folder of the column view as a list. ColumnModel turns the browser's listing of the
 * folder into rows with pictures and a highlight flag, and ColumnRowDelegate paints those rows.
 * ColumnList passes clicks, keys, menus, renaming and drag and drop to the FileBrowserView's
 * modes, selection, commands and drops. The list keeps no selection of its own: the model reads
 * the browser's selection and highlight each time refresh runs. refresh must follow any change to
 * the browser's listing or selection, and each refresh also reopens or removes the rename field.
 */
#include "ui/column_list.h"

#include "browser/file_browser_view.h"
#include "core/file_drop_planner.h"
#include "core/url_path.h"
#include "ui/file_drag_handle.h"
#include "ui/icon_grid_model.h"
#include "ui/item_menu_widget.h"
#include "ui/plain_text.h"
#include "ui/rename_field.h"
#include "ui/type_ahead_key.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace Browser::Ui {

namespace {

// Reads Ctrl from the application at the moment of the call, because the clicked and doubleClicked
// signals carry no modifiers.
bool commandHeld()
{
    return QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

// Ctrl wins over Shift, so with both held the click toggles rather than extends.
ClickKind clickKind()
{
    const Qt::KeyboardModifiers held = QApplication::keyboardModifiers();
    if (held & Qt::ControlModifier)
        return ClickKind::Toggle;
    return held & Qt::ShiftModifier ? ClickKind::Extend : ClickKind::Plain;
}

// A row: its icon, its name cut in the middle, and a chevron on folders; on the
// accent colour with white text while it is highlighted.
class ColumnRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool highlighted = index.data(ColumnModel::HighlightedRole).toBool();
        const bool folder = index.data(ColumnModel::PlainFolderRole).toBool();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The highlight is inset 4 points at the sides and 1 at the top and bottom, so adjacent
        // highlighted rows keep a gap between their rounded rects.
        const QRect row = option.rect.adjusted(4, 1, -4, -1);
        if (highlighted) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(option.palette.color(QPalette::Highlight));
            painter->drawRoundedRect(row, 4, 4);
        }
        const QColor text = highlighted ? option.palette.color(QPalette::HighlightedText)
                                        : option.palette.color(QPalette::Text);
        QRect content = row.adjusted(6, 0, -6, 0);
        // The icon sits in a 16-point square centred vertically, and the text starts 22 points in,
        // 6 points after the icon.
        drawFitted(*painter, index.data(Qt::DecorationRole).value<QPixmap>(),
                   QRect(content.left(), content.center().y() - 8, 16, 16));
        content.setLeft(content.left() + 22);
        if (folder) {
            // The chevron is a 4-by-8-point arrow near the right edge of the content, and the text
            // then stops 12 points short of that edge so a long name never runs under it.
            const QPointF c(content.right() - 3, content.center().y() + 0.5);
            QPainterPath chevron;
            chevron.moveTo(c.x() - 2, c.y() - 4);
            chevron.lineTo(c.x() + 2, c.y());
            chevron.lineTo(c.x() - 2, c.y() + 4);
            // Off the highlight the chevron uses the dimmer placeholder colour, and on the
            // highlight it matches the text.
            painter->setPen(
                QPen(highlighted ? text : option.palette.color(QPalette::PlaceholderText), 1.6,
                     Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(chevron);
            content.setRight(content.right() - 12);
        }
        painter->setPen(text);
        // Cutting the name in the middle keeps both its start and its end, such as the extension,
        // in view.
        const QString name = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideMiddle, content.width());
        painter->drawText(content, Qt::AlignVCenter | Qt::AlignLeft, name);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Each row is the column's full width and the font height plus 10 points; uniform item
        // sizes are set on the list, so this one hint serves for all rows.
        return {ColumnList::columnWidth, option.fontMetrics.height() + 10};
    }
};

} // namespace

ColumnModel::ColumnModel(FileBrowserView &view, ItemPicturesModel &pictures, QString folder,
                         QObject *parent)
    : QAbstractListModel(parent), m_view(view), m_pictures(pictures), m_folder(std::move(folder)),
      m_rows(this, view.runInBackground())
{
    // Refreshing at once lets a column whose listing already exists show its rows before any
    // signal arrives.
    refresh();
    connect(&pictures, &ItemPicturesModel::pictureArrived, this, [this](const QString &path) {
        // A picture that arrives later repaints only its own row's icon, and only while that path
        // is still one of the rows.
        const int row = m_rows.rowOf(path);
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {Qt::DecorationRole});
    });
}

// A new listing rebuilds the rows; a new highlight only repaints them, so the column
// keeps its scroll position while the selection moves.
void ColumnModel::refresh()
{
    // A folder that has no listing yet gives no rows, so it looks the same as an empty folder.
    const QList<Core::FileItem> *listed = m_view.columnListings().find(m_folder);
    const QList<Core::FileItem> items = listed ? *listed : QList<Core::FileItem>();
    m_highlighted = m_view.modes().highlightedPath(m_folder);
    // When takeDetails accepts the new items in place, every row is repainted and no reset
    // happens.
    if (m_rows.takeDetails(items, m_view.columnListings().keepsRowsOf(m_folder, m_rows.items()))) {
        Q_EMIT dataChanged(index(0), index(m_rows.count() - 1));
        return;
    }
    // An empty listing that stays empty causes no reset.
    if (items.isEmpty() && m_rows.isEmpty())
        return;
    // In any other case the rows are replaced with a model reset, so every index the view held
    // becomes invalid.
    beginResetModel();
    m_rows.reset(items);
    endResetModel();
}

int ColumnModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat list: only the invisible root has children.
    return parent.isValid() ? 0 : m_rows.count();
}

QVariant ColumnModel::data(const QModelIndex &index, int role) const
{
    // An index past the last row gives no data.
    if (!index.isValid() || index.row() >= m_rows.count())
        return {};
    const Core::FileItem &file = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return Core::shownName(file.name());
    case Qt::DecorationRole:
        // The picture is requested at pictureSize and the screen's pixel ratio; pictureArrived
        // later repaints the row.
        return m_pictures.picture(file, ColumnList::pictureSize, qApp->devicePixelRatio());
    case Qt::ToolTipRole:
        return plainToolTip(Core::shownName(file.path()));
    case HighlightedRole:
        // A row is highlighted when its item is selected or when its path is the one the browser
        // highlights in this folder.
        return m_view.selection().contains(file.id()) || m_highlighted == file.path();
    case PlainFolderRole:
        return file.isPlainFolder();
    default:
        return {};
    }
}

ColumnList::ColumnList(FileBrowserView &view, ItemPicturesModel &pictures, const QString &folder,
                       QWidget *parent)
    : QListView(parent), m_view(view), m_model(new ColumnModel(view, pictures, folder, this)),
      m_dropMarker(viewport())
{
    setObjectName(QStringLiteral("column"));
    setModel(m_model);
    setItemDelegate(new ColumnRowDelegate(this));
    setFixedWidth(columnWidth);
    setFrameShape(QFrame::NoFrame);
    // Qt's own selection is off, so the browser's selection, read through HighlightedRole, is the
    // only one.
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setUniformItemSizes(true);
    layOutInSlices(*this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 4, 0, 4);
    setAcceptDrops(true);
    // The viewport must accept drops as well as the list itself, or no drag events reach the list.
    viewport()->setAcceptDrops(true);
    // Qt's drop line is off; m_dropMarker paints the target in paintEvent instead.
    setDropIndicatorShown(false);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // The modes, not the list, decide what a click does, and the Ctrl and Shift keys held at
        // that moment pick toggle or extend.
        m_view.modes().columnRowClicked(Core::FileItem(m_model->item(index.row())), clickKind());
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // Holding Ctrl during the double click is passed to open as its second argument.
        m_view.commands().open(Core::FileItem(m_model->item(index.row())), commandHeld());
    });
    connect(&view.sheets(), &BrowserSheets::renameItemChanged, this, &ColumnList::showRenameField);
    // The column's rows drag out without selecting first.
    m_dragHandle = new FileDragHandle(
        this,
        [this](const QPoint &pos) -> std::optional<FileDragHandle::Row> {
            // A press on empty space gives no row, so no drag starts there.
            const QModelIndex index = indexAt(pos);
            if (!index.isValid())
                return std::nullopt;
            return FileDragHandle::Row{m_model->item(index.row()), visualRect(index)};
        },
        [this](const Core::FileItem &item) { return m_view.selection().dragUrls(item); });
}

void ColumnList::refresh()
{
    m_model->refresh();
    // The rename field is placed after the model refreshes, because the row being renamed may have
    // moved or gone.
    showRenameField();
}

void ColumnList::showRenameField()
{
    const auto &renaming = m_view.sheets().renameItem();
    // A rename whose item is not in this column gives -1, so this column drops any rename field it
    // has.
    const int row = renaming ? m_model->rowOf(renaming->id()) : -1;
    if (row < 0) {
        if (m_renameField)
            m_renameField->deleteLater();
        return;
    }
    // An open field is left alone, so a refresh during typing does not replace it.
    if (m_renameField && m_renameField->isVisible())
        return;
    const QModelIndex index = m_model->index(row);
    // The row is scrolled into view first so that visualRect lies on screen. The field then covers
    // the name, starting just after the icon at 4 + 6 + 16 = 26 points in.
    scrollTo(index);
    m_renameField = RenameField::open(m_view, m_model->item(row), viewport(),
                                      visualRect(index).adjusted(26, 1, -8, -1));
}

// A row of any column gets its item's menu. A row of the current folder's column is
// selected first unless it belongs to the selection; the rows of earlier columns are
// never among the selection, so their menus act on the row alone.
void ColumnList::contextMenuEvent(QContextMenuEvent *event)
{
    // The event is accepted even over empty space, so it does not pass on to the parent widget.
    event->accept();
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    const Core::FileItem item = m_model->item(index.row());
    m_view.selection().selectForMenu(item);
    popUpItemMenu(m_view, item, event->globalPos(), this);
}

int ColumnList::folderRowAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    // Only a plain folder's row counts; a file's row or empty space gives -1.
    return index.isValid() && m_model->item(index.row()).isPlainFolder() ? index.row() : -1;
}

// A folder's row takes files into that folder; a file's row refuses them; the rest of
// the column takes them into the column's folder.
std::optional<QString> ColumnList::dropFolderAt(const QPoint &pos) const
{
    const int row = folderRowAt(pos);
    // A valid index that is not a folder row is a file's row, which refuses the drop. Empty space
    // falls through to the column's folder.
    if (row < 0 && indexAt(pos).isValid())
        return std::nullopt;
    // The browser view picks the target, given the folder row's item or null, with the column's
    // folder as the fallback.
    return m_view.dropFolder(row >= 0 ? &m_model->item(row) : nullptr, m_model->folder());
}

void ColumnList::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag the browser does not take stops here. Otherwise it is answered at its entry point at
    // once, so the marker shows before the first move.
    if (!enterFolderDrag(m_view, event))
        return;
    dragMoveEvent(event);
    keepFolderDrag(event);
}

void ColumnList::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool taken = answerFolderDrag(m_view, event, dropFolderAt(pos));
    // A taken drag over a folder row marks that row, and a taken drag anywhere else outlines the
    // whole column.
    const int row = taken ? folderRowAt(pos) : -1;
    m_dropMarker.setRow(row);
    const bool background = taken && row < 0;
    // The viewport repaints only when the column outline turns on or off.
    if (std::exchange(m_backgroundDrop, background) != background)
        viewport()->update();
}

void ColumnList::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropMarker.setRow(-1);
    if (std::exchange(m_backgroundDrop, false))
        viewport()->update();
    // The browser's drop handling is told that the drag left this column.
    m_view.drops().leave();
    QListView::dragLeaveEvent(event);
}

void ColumnList::dropEvent(QDropEvent *event)
{
    // Both markers are cleared before the drop is handled.
    m_dropMarker.setRow(-1);
    m_backgroundDrop = false;
    viewport()->update();
    dropIntoFolder(m_view, event, dropFolderAt(event->position().toPoint()));
}

void ColumnList::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // The marker is drawn after the rows so it lies on top. It uses a folder row's rect inset 3 by
    // 1, or the viewport inset 1 on every side.
    if (m_dropMarker.row() >= 0)
        m_dropMarker.paint(visualRect(m_model->index(m_dropMarker.row())).adjusted(3, 1, -3, -1));
    else if (m_backgroundDrop)
        m_dropMarker.paint(viewport()->rect().adjusted(1, 1, -1, -1));
}

// The arrows work as in the other views of items: Up, Down, Home, End and the page keys
// move the selection along the current folder's column, Right goes into the selected
// folder and Left back out to the column before.
void ColumnList::keyPressEvent(QKeyEvent *event)
{
    // Typed letters are handled before any other key, so QListView's own keyboard search never
    // sees them.
    if (const QString typed = typeAheadText(*event); !typed.isEmpty()) {
        m_view.selection().typeAhead(typed);
        scrollToSelection();
        return event->accept();
    }
    // Keys with Ctrl, Shift or Alt held, and keys that are not cursor keys, go to QListView
    // unchanged.
    if ((event->modifiers() & ~Qt::KeypadModifier) || !isCursorKey(event->key()))
        return QListView::keyPressEvent(event);
    if (event->key() == Qt::Key_Right)
        m_view.modes().enterSelectedColumnFolder();
    else if (event->key() == Qt::Key_Left)
        m_view.modes().leaveColumnFolder();
    else
        moveAlongCurrentColumn(event->key());
    event->accept();
}

// From no selected row, Up and End go to the last row and the other keys to the first.
void ColumnList::moveAlongCurrentColumn(int key)
{
    // Only the current folder's items are ever selected.
    if (Core::UrlPath::standardized(m_model->folder()) !=
        Core::UrlPath::standardized(m_view.currentFolder()))
        return;
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const auto first = m_view.selection().first();
    // A first selected item that is not in this column counts as no selected row.
    const int from = first ? m_model->rowOf(first->id()) : -1;
    int to = 0;
    // With 10 rows and no selected row, Up and End pick row 9, and Down, Home and the page keys
    // pick row 0.
    if (from < 0)
        to = key == Qt::Key_Up || key == Qt::Key_End ? rows - 1 : 0;
    else {
        // A page is the number of rows that fit in the viewport, less one, and at least 1. A
        // 300-point viewport with 25-point rows gives 300 / 25 - 1 = 11.
        const int page = std::max(1, viewport()->height() / std::max(1, sizeHintForRow(0)) - 1);
        switch (key) {
        case Qt::Key_Up:
            to = from - 1;
            break;
        case Qt::Key_Down:
            to = from + 1;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = rows - 1;
            break;
        case Qt::Key_PageUp:
            to = from - page;
            break;
        // Page Down, and any other cursor key that reaches this point, moves a page forward.
        default:
            to = from + page;
        }
    }
    // Clamping holds moves past either end at the first or last row: Down on row 9 of 10 stays on
    // row 9, and Page Up from row 3 gives row 0.
    to = std::clamp(to, 0, rows - 1);
    // The move acts as a plain click on the target row.
    m_view.selection().click(m_model->item(to), ClickKind::Plain);
    scrollTo(m_model->index(to));
}

void ColumnList::scrollToSelection()
{
    // Nothing scrolls when there is no selection or when the first selected item is not in this
    // column.
    if (const auto first = m_view.selection().first())
        if (const int row = m_model->rowOf(first->id()); row >= 0)
            scrollTo(m_model->index(row));
}

} // namespace Browser::Ui
