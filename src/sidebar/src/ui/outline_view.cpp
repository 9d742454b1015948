#include "sidebar/ui/outline_view.h"

#include "app/browser_tabs_model.h"
#include "core/isolated_text.h"
#include "core/opening.h"
#include "core/user_defaults.h"
#include "core/uuid_text.h"
#include "sidebar/sidebar_look.h"
#include "ui/outline_delegate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <utility>

namespace Sidebar::Ui {

namespace {

// A press that moves farther than this starts dragging a category.
constexpr int categoryDragDistance = 4;

QIcon tintMenuIcon(Core::SidebarTint tint)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tintColor(tint));
    painter.drawEllipse(pixmap.rect().adjusted(1, 1, -1, -1));
    return QIcon(pixmap);
}

QIcon symbolMenuIcon(const QString &symbol, const QColor &color)
{
    const auto image = Core::tintedSymbolImage(symbol, color);
    return image ? QIcon(QPixmap::fromImage(*image)) : QIcon();
}

} // namespace

OutlineView::OutlineView(SidebarEnvironment environment, OutlineCommandHost host,
                         Core::PathPresence *presence, QWidget *parent)
    : QTreeView(parent), m_env(std::move(environment)), m_host(std::move(host)),
      m_model(new OutlineModel(*m_env.directories, presence, this)),
      m_drops(new OutlineDrops(*m_env.directories, *m_env.tabs, m_env.mover, m_env.clock,
                               m_env.dropPlan, m_env.runInBackground, {}, this)),
      m_expansion(*m_env.defaults)
{
    setObjectName(QStringLiteral("sidebarOutline"));
    setModel(m_model);
    setItemDelegate(new OutlineDelegate(*m_model, m_env.fileIcons, this));
    setHeaderHidden(true);
    setIndentation(14);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideMiddle);
    // Folding and unfolding a row by hand slides its children in and out.
    setAnimated(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex &i) { rememberExpansion(i, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex &i) { rememberExpansion(i, false); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        restoreExpansion();
        selectActiveRoot();
    });
    connect(m_env.tabs, &App::BrowserTabsModel::activeTabChanged, this,
            &OutlineView::selectActiveRoot);
    connect(m_env.tabs, &App::BrowserTabsModel::tabsChanged, this, &OutlineView::selectActiveRoot);
    restoreExpansion();
    // The window may open on a tab that shows a registered folder already.
    selectActiveRoot();
}

OutlineView::~OutlineView() = default;

void OutlineView::restoreExpansion()
{
    // Restoring after every store change shows the tree as it was, without motion.
    m_restoring = true;
    setAnimated(false);
    for (const SidebarNode &node : m_expansion.nodesToExpand(*m_env.directories))
        expand(m_model->indexOf(node));
    setAnimated(true);
    m_restoring = false;
    updateGeometry();
    Q_EMIT contentHeightChanged();
}

void OutlineView::rememberExpansion(const QModelIndex &index, bool expanded)
{
    if (!m_restoring) {
        if (const auto node = m_model->node(index))
            expanded ? m_expansion.expanded(*node) : m_expansion.collapsed(*node);
    }
    updateGeometry();
    Q_EMIT contentHeightChanged();
}

// The highlighted row is where the active tab is: a tab that went to a folder outside
// the registered ones, or whose root is hidden in a folded parent, leaves no row
// highlighted, so that no row looks chosen that a click would not go to.
void OutlineView::selectActiveRoot()
{
    const auto root = rootToSelect(*m_env.tabs);
    const QModelIndex index = root ? m_model->indexOf({*root, false}) : QModelIndex();
    const bool shown = index.isValid() && isUnfolded(index);
    if (shown && selectionModel()->isSelected(index))
        return;
    m_applyingSelection = true;
    if (shown)
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    else
        clearSelection();
    m_applyingSelection = false;
}

// Whether every row above the row is unfolded; this holds before the view is first laid
// out, when no row has a place yet.
bool OutlineView::isUnfolded(const QModelIndex &index) const
{
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) {
        if (!isExpanded(above))
            return false;
    }
    return true;
}

void OutlineView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    if (m_applyingSelection || selected.indexes().isEmpty())
        return;
    const auto node = m_model->node(selected.indexes().first());
    if (node && !node->isCategory)
        openRegisteredFolder(*m_env.tabs, *m_env.directories, node->id);
}

int OutlineView::contentHeight() const
{
    int height = 0;
    for (QModelIndex i = m_model->index(0, 0); i.isValid(); i = indexBelow(i))
        height += std::max(rowHeight(i), 24);
    return height;
}

QSize OutlineView::sizeHint() const
{
    // Room below the rows for the empty area's menu and for drops at the end.
    return {200, contentHeight() + 12};
}

void OutlineView::mousePressEvent(QMouseEvent *event)
{
    // Selecting a folder row opens it in the active tab, so only the left button may
    // select; the secondary click opens the row's menu and nothing else.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    const auto node = m_model->node(index);
    if (node && node->isCategory) {
        m_pressedCategory = index;
        m_pressPos = event->pos();
        return;
    }
    if (!index.isValid()) {
        m_applyingSelection = true;
        clearSelection();
        m_applyingSelection = false;
        return;
    }
    // A click on the row already chosen changes no selection, yet it too takes the tab
    // there (back to the folder's top from a folder inside it); on release, unless the
    // press became a drag.
    m_pressedSelected = selectionModel()->isSelected(index) ? QPersistentModelIndex(index)
                                                            : QPersistentModelIndex();
    QTreeView::mousePressEvent(event);
}

void OutlineView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressedCategory.isValid()) {
        const QPoint moved = event->pos() - m_pressPos;
        if (QPoint::dotProduct(moved, moved) > categoryDragDistance * categoryDragDistance) {
            const QModelIndex index = m_pressedCategory;
            m_pressedCategory = QPersistentModelIndex();
            startCategoryDrag(index);
        }
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void OutlineView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressedCategory.isValid()) {
        const QModelIndex index = m_pressedCategory;
        m_pressedCategory = QPersistentModelIndex();
        setExpanded(index, !isExpanded(index));
        return;
    }
    const QPersistentModelIndex pressed = std::exchange(m_pressedSelected, {});
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && pressed.isValid() &&
        indexAt(event->pos()) == pressed) {
        if (const auto node = m_model->node(pressed); node && !node->isCategory)
            openRegisteredFolder(*m_env.tabs, *m_env.directories, node->id);
    }
}

// The outline has no double-click action; each click on a category folds it once.
void OutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void OutlineView::editCategoryName(const QUuid &id)
{
    const QModelIndex index = m_model->indexOf({id, true});
    if (index.isValid())
        edit(index);
}

std::unique_ptr<QMenu> OutlineView::menuAt(const QPoint &viewportPos)
{
    const auto node = m_model->node(indexAt(viewportPos));
    QList<MenuEntry> entries;
    if (!node)
        entries = emptyAreaMenu();
    else if (node->isCategory)
        entries = categoryMenu(*m_env.directories, node->id);
    else
        entries = directoryMenu(*m_env.directories, node->id,
                                m_env.isSiblingAppInstalled && m_env.isSiblingAppInstalled());
    auto menu = std::make_unique<QMenu>(this);
    const QColor ink = palette().color(QPalette::WindowText);
    App::fillContextMenu(*menu, entries, [this, &ink](QMenu &into, const MenuEntry &entry) {
        QAction *action = into.addAction(Core::plainButtonText(entry.title), this, [this, entry] {
            performOutlineCommand(entry, *m_env.directories, *m_env.tabs, m_host);
        });
        if (entry.tint)
            action->setIcon(tintMenuIcon(*entry.tint));
        else if (entry.symbol)
            action->setIcon(symbolMenuIcon(*entry.symbol, ink));
    });
    return menu;
}

void OutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    const auto menu = menuAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!menu->isEmpty())
        menu->exec(event->globalPos());
}

DropSpot OutlineView::spotAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    const auto node = m_model->node(index);
    if (!node)
        return {};
    const QRect rect = visualRect(index);
    // The same bands as the drop indicator: near the top or bottom edge means between
    // rows, the middle means onto the row.
    const int margin = std::clamp(int(rect.height() / 5.5), 2, 12);
    const auto parentNode = m_model->node(index.parent());
    if (pos.y() - rect.top() < margin)
        return {parentNode, index.row()};
    if (rect.bottom() - pos.y() < margin)
        return {parentNode, index.row() + 1};
    return {node, -1};
}

void OutlineView::startDrag(Qt::DropActions)
{
    const QModelIndex index = currentIndex();
    if (QMimeData *payload = m_model->mimeData({index}))
        runDrag(payload, index);
}

void OutlineView::startCategoryDrag(const QModelIndex &index)
{
    if (QMimeData *payload = m_model->mimeData({index}))
        runDrag(payload, index);
}

// Every drag from the outline offers Move only, and the outline never removes rows
// itself: the drop rearranges the store.
void OutlineView::runDrag(QMimeData *payload, const QModelIndex &index)
{
    auto *drag = new QDrag(this);
    drag->setMimeData(payload);
    const QRect rect = visualRect(index);
    if (rect.isValid()) {
        QPixmap image(rect.size() * devicePixelRatioF());
        image.setDevicePixelRatio(devicePixelRatioF());
        image.fill(Qt::transparent);
        viewport()->render(&image, {}, QRegion(rect));
        drag->setPixmap(image);
    }
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

// The outline takes every drag of its kinds as it enters, so that none falls through to
// the column around it; each place then answers as the drop would (dragMoveEvent).
void OutlineView::dragEnterEvent(QDragEnterEvent *event)
{
    const auto drag = DragContent::read(event->mimeData(), event->possibleActions());
    if (!drag)
        return event->ignore();
    m_drops->dragEntered(event->mimeData());
    if (drag->kind == DragContent::Kind::Files && !m_drops->mayTake())
        return event->ignore();
    event->acceptProposedAction();
}

// What a drop at the place would do: the hover and the drop ask the same rules, with the
// same answers for the files.
void OutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    const auto drag = DragContent::read(event->mimeData(), event->possibleActions());
    QTreeView::dragMoveEvent(event);
    if (!drag) {
        event->ignore();
        return;
    }
    const DropDecision decision = m_drops->dragMoved(*drag, spotAt(event->position().toPoint()));
    if (decision.action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(decision.action);
    event->accept();
}

void OutlineView::dragLeaveEvent(QDragLeaveEvent *event)
{
    QTreeView::dragLeaveEvent(event);
    m_drops->dragEnded();
}

void OutlineView::dropEvent(QDropEvent *event)
{
    const auto drag = DragContent::read(event->mimeData(), event->possibleActions());
    const DropResult result =
        drag ? m_drops->dropped(*drag, spotAt(event->position().toPoint())) : DropResult{};
    setState(QAbstractItemView::NoState);
    viewport()->update();
    if (!result.accepted) {
        event->ignore();
        return;
    }
    event->setDropAction(result.reported);
    event->accept();
}

} // namespace Sidebar::Ui
