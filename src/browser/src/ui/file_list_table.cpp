#include "ui/file_list_table.h"

#include "browser/file_browser_view.h"
#include "browser/file_drag.h"
#include "browser/view_mode_rules.h"
#include "core/file_drop_planner.h"
#include "ui/drop_row_marker.h"
#include "ui/file_drag_session.h"
#include "ui/file_table_model.h"
#include "ui/item_menu_widget.h"
#include "ui/rename_field.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace Browser::Ui {

FileListTable::FileListTable(FileBrowserView &view, QWidget *parent)
    : QTableView(parent), m_view(view), m_model(new FileTableModel(view, this)),
      m_dropMarker(viewport())
{
    setObjectName(QStringLiteral("fileListTable"));
    setModel(m_model);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    // Tab moves the keyboard on to the search field and the other panes, as in every
    // other view mode; a table walks its cells with it by default, which moved the
    // selection a row at a time and never let the keyboard out of the list.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(DragDrop);
    setDropIndicatorShown(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    QHeaderView *header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    // The header asks its selection model, column by column, whether every row is
    // selected, which walks all rows at each paint once many are selected (most of
    // the cost of Select All in a large folder). Its sections are never highlighted,
    // so it gets a selection model of its own that stays empty.
    header->setSelectionModel(new QItemSelectionModel(m_model, header));
    header->setSectionResizeMode(FileTableModel::Name, QHeaderView::Stretch);
    header->setMinimumSectionSize(TableColumnLayout::minimumWidth);
    header->setSectionsMovable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    m_layout = TableColumnLayout::load(view.defaults());
    applyColumnLayout();

    connect(header, &QHeaderView::sectionClicked, this, &FileListTable::headerClicked);
    connect(header, &QHeaderView::sectionMoved, this,
            [this](int section, int, int) { sectionMoved(section); });
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section == FileTableModel::Name)
            return;
        keepNameWide();
        if (size > 0)
            saveColumnLayout();
    });
    connect(header, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = columnMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(horizontalHeader()->viewport()->mapToGlobal(pos));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        showSelection();
        showRenameField();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileListTable::takeSelection);
    connect(&view.selection(), &SelectionModel::changed, this, &FileListTable::showSelection);
    connect(&view.listing(), &BrowserListing::sortOrderChanged, this,
            &FileListTable::showSortOrder);
    connect(&view.sheets(), &BrowserSheets::renameItemChanged, this,
            &FileListTable::showRenameField);
    connect(this, &QAbstractItemView::doubleClicked, this, &FileListTable::activate);
    showSortOrder();
    showSelection();
}

void FileListTable::setPictures(ItemPicturesModel *pictures)
{
    m_model->setPictures(pictures);
}

namespace {

int sectionOf(const QString &id)
{
    if (id == QLatin1String("modified"))
        return FileTableModel::Modified;
    if (id == QLatin1String("created"))
        return FileTableModel::Created;
    if (id == QLatin1String("size"))
        return FileTableModel::Size;
    if (id == QLatin1String("kind"))
        return FileTableModel::Kind;
    return FileTableModel::Name;
}

} // namespace

// The name column first, then the optional ones as the layout has them.
void FileListTable::applyColumnLayout()
{
    m_applyingLayout = true;
    QHeaderView *header = horizontalHeader();
    header->moveSection(header->visualIndex(FileTableModel::Name), 0);
    int visual = 1;
    for (const TableColumnLayout::Column &column : m_layout.resolved()) {
        const int section = sectionOf(column.id);
        header->moveSection(header->visualIndex(section), visual++);
        header->resizeSection(section, column.width);
        setColumnHidden(section, !column.visible);
    }
    keepNameWide();
    m_applyingLayout = false;
}

// Reads the layout back from the header, keeping the width a hidden column had.
void FileListTable::saveColumnLayout()
{
    if (m_applyingLayout)
        return;
    const QHeaderView *header = horizontalHeader();
    const QList<TableColumnLayout::Column> before = m_layout.resolved();
    TableColumnLayout layout;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (section == FileTableModel::Name)
            continue;
        for (TableColumnLayout::Column column : before) {
            if (sectionOf(column.id) != section)
                continue;
            column.visible = !header->isSectionHidden(section);
            if (column.visible)
                column.width =
                    std::clamp(header->sectionSize(section), int(TableColumnLayout::minimumWidth),
                               int(TableColumnLayout::maximumWidth));
            layout.columns.append(column);
        }
    }
    if (layout == m_layout)
        return;
    m_layout = layout;
    m_layout.save(m_view.defaults());
}

// The name column stays first: a move that takes it away or puts a column before it
// is undone.
void FileListTable::sectionMoved(int section)
{
    if (m_applyingLayout)
        return;
    if (section == FileTableModel::Name ||
        horizontalHeader()->visualIndex(FileTableModel::Name) != 0) {
        applyColumnLayout();
        return;
    }
    saveColumnLayout();
}

// The name column takes the room the others leave, but never less than a readable
// width: below it the table scrolls sideways instead.
void FileListTable::keepNameWide()
{
    QHeaderView *header = horizontalHeader();
    int others = 0;
    for (int section = 0; section < FileTableModel::ColumnCount; ++section)
        if (section != FileTableModel::Name && !header->isSectionHidden(section))
            others += header->sectionSize(section);
    if (viewport()->width() - others >= minimumNameWidth) {
        header->setSectionResizeMode(FileTableModel::Name, QHeaderView::Stretch);
    } else {
        header->setSectionResizeMode(FileTableModel::Name, QHeaderView::Interactive);
        header->resizeSection(FileTableModel::Name, minimumNameWidth);
    }
}

void FileListTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    keepNameWide();
}

void FileListTable::setColumnShown(int section, bool shown)
{
    if (section <= FileTableModel::Name || section >= FileTableModel::ColumnCount)
        return;
    setColumnHidden(section, !shown);
    keepNameWide();
    if (shown && horizontalHeader()->sectionSize(section) <= 0)
        for (const TableColumnLayout::Column &column : m_layout.resolved())
            if (sectionOf(column.id) == section)
                horizontalHeader()->resizeSection(section, column.width);
    saveColumnLayout();
}

QMenu *FileListTable::columnMenu()
{
    auto *menu = new QMenu(this);
    for (const TableColumnLayout::Column &column : TableColumnLayout::defaultColumns()) {
        const int section = sectionOf(column.id);
        QAction *action = menu->addAction(
            m_model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString());
        action->setCheckable(true);
        action->setChecked(!isColumnHidden(section));
        connect(action, &QAction::toggled, this,
                [this, section](bool shown) { setColumnShown(section, shown); });
    }
    return menu;
}

// The browser's selection is the truth; the table follows it and reports the user's
// changes back, never echoing its own update.
void FileListTable::showSelection()
{
    if (m_syncing)
        return;
    m_syncing = true;
    QItemSelection rows;
    for (const RowRange &range : selectedRanges())
        rows.append(
            QItemSelectionRange(m_model->index(range.first, 0),
                                m_model->index(range.last, FileTableModel::ColumnCount - 1)));
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    // The arrows move on from the keyboard cursor: after typing ahead (or any choice
    // made elsewhere) it moves to the selection, or Down would go on from the old row.
    if (!rows.isEmpty() && !selectionModel()->isRowSelected(currentIndex().row())) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        selectionModel()->setCurrentIndex(m_model->index(rows.first().top(), column),
                                          QItemSelectionModel::NoUpdate);
    }
    m_syncing = false;
    revealSelection();
}

// A command's result (a paste, a rename) is brought into sight once its row is there.
void FileListTable::revealSelection()
{
    SelectionModel &selection = m_view.selection();
    if (!selection.isRevealPending() || !isVisible())
        return;
    const auto first = selection.first();
    const int row = first ? m_model->rowOf(first->id()) : -1;
    if (row < 0)
        return;
    selection.revealed();
    scrollTo(m_model->index(row, FileTableModel::Name));
}

// Select All is one range at once; other selections are looked up among the rows.
QList<RowRange> FileListTable::selectedRanges() const
{
    const int count = m_model->rowCount();
    if (m_view.selection().isEverythingSelected() && count == m_view.displayedItems().size())
        return count > 0 ? QList<RowRange>{{0, count - 1}} : QList<RowRange>{};
    if (m_view.selection().isEmpty())
        return {};
    QList<int> selectedRows;
    for (const qsizetype row : m_model->rows().rowsOf(m_view.selection().ids()))
        selectedRows.append(int(row));
    return rowRanges(std::move(selectedRows));
}

void FileListTable::takeSelection()
{
    if (m_syncing)
        return;
    QSet<QString> ids;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        ids.insert(m_model->item(index.row()).id());
    m_syncing = true;
    m_view.selection().set(ids);
    m_syncing = false;
}

void FileListTable::keyboardSearch(const QString &search)
{
    m_view.selection().typeAhead(search);
    if (const auto first = m_view.selection().first())
        if (const int row = m_model->rowOf(first->id()); row >= 0)
            scrollTo(m_model->index(row, FileTableModel::Name));
}

void FileListTable::showSortOrder()
{
    const Core::FileSortOrder &order = m_view.listing().sortOrder();
    if (order.isEmpty())
        return;
    horizontalHeader()->setSortIndicator(FileTableModel::section(order.first().column),
                                         order.first().ascending ? Qt::AscendingOrder
                                                                 : Qt::DescendingOrder);
}

void FileListTable::headerClicked(int section)
{
    const Core::FileSortColumn column = FileTableModel::sortColumn(section);
    const Core::FileSortOrder &order = m_view.listing().sortOrder();
    const bool sameColumn = !order.isEmpty() && order.first().column == column;
    const bool ascending = sameColumn ? !order.first().ascending : true;
    m_view.listing().setSortOrder({{column, ascending}});
    showSortOrder();
}

void FileListTable::activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const bool newTab = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    m_view.commands().open(m_model->item(index.row()), newTab);
}

// A right-click only focuses the table: the item menu that follows selects the row.
void FileListTable::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

// The row under the pointer gets the item menu, selected first unless it belongs to the
// selection, as in the other views. Empty space has no menu.
void FileListTable::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    const Core::FileItem item = m_model->item(index.row());
    m_view.selection().selectForMenu(item);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    popUpItemMenu(m_view, item, event->globalPos(), this);
}

// Home and End go to the first and the last row, as in every list of files; the table's
// own keys would move along the current row, to its first or last column.
QModelIndex FileListTable::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const int rows = m_model->rowCount();
    if ((cursorAction == MoveHome || cursorAction == MoveEnd) && rows > 0) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return m_model->index(cursorAction == MoveHome ? 0 : rows - 1, column);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void FileListTable::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    showRenameField();
}

void FileListTable::showRenameField()
{
    // Only the view on screen edits the name; the others leave the field to it.
    const auto &renaming = m_view.sheets().renameItem();
    if (!renaming || !isVisible()) {
        if (m_renameField)
            m_renameField->deleteLater();
        return;
    }
    const int row = m_model->rowOf(renaming->id());
    if (row < 0 || (m_renameField && m_renameField->isVisible()))
        return;
    const QModelIndex index = m_model->index(row, FileTableModel::Name);
    scrollTo(index);
    m_renameField = RenameField::open(m_view, m_model->item(row), viewport(), nameEditRect(index));
}

void FileListTable::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    Q_UNUSED(supportedActions);
    if (std::unique_ptr<QMimeData> mime =
            fileDragData(m_view.selection().dragUrls(m_model->item(current.row()))))
        FileDragSession::instance().start(std::move(mime), {}, {});
}

int FileListTable::folderRowAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return -1;
    const Core::FileItem &item = m_model->item(index.row());
    return item.isPlainFolder() ? index.row() : -1;
}

// Where files dropped at a point go: a folder's row, else the folder shown.
std::optional<QString> FileListTable::dropFolderAt(const QPoint &pos) const
{
    const int row = folderRowAt(pos);
    return m_view.dropFolder(row >= 0 ? &m_model->item(row) : nullptr, m_view.currentFolder());
}

void FileListTable::dragEnterEvent(QDragEnterEvent *event)
{
    if (!enterFolderDrag(m_view, event))
        return;
    dragMoveEvent(event);
    keepFolderDrag(event);
}

void FileListTable::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool taken = answerFolderDrag(m_view, event, dropFolderAt(pos));
    m_dropMarker.setRow(taken ? folderRowAt(pos) : -1);
}

void FileListTable::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropMarker.setRow(-1);
    m_view.drops().leave();
    QTableView::dragLeaveEvent(event);
}

void FileListTable::dropEvent(QDropEvent *event)
{
    m_dropMarker.setRow(-1);
    dropIntoFolder(m_view, event, dropFolderAt(event->position().toPoint()));
}

void FileListTable::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (m_dropMarker.row() < 0)
        return;
    QRect row = visualRect(m_model->index(m_dropMarker.row(), 0));
    row.setLeft(0);
    row.setRight(viewport()->width() - 1);
    m_dropMarker.paint(row.adjusted(1, 1, -1, -1));
}

} // namespace Browser::Ui
