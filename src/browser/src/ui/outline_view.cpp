/*
 * Draws the outline's name column and handles its clicks. The delegate shifts each row by its
 * outline depth. It paints the background, chevron, icon and name, tag and Git marks, and a search
 * result's folder, in that order. nameOption, nameEnd and badgeLayout must agree, because
 * painting, tooltips and OutlineView::badgeLayout all place the marks through them. The view
 * installs the delegate on the name column and turns chevron clicks into expansion toggles. It
 * gives the drag handle rows pressed anywhere except on the chevron.
 */
#include "ui/outline_view.h"

#include "browser/file_browser_view.h"
#include "browser/outline_state.h"
#include "ui/file_drag_handle.h"
#include "ui/file_table_model.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace Browser::Ui {

OutlineNameDelegate::OutlineNameDelegate(FileBrowserView &view, FileTableModel &model,
                                         QObject *parent)
    : QStyledItemDelegate(parent), m_view(view), m_model(model)
{
}

int OutlineNameDelegate::leadingWidth(int row) const
{
    const Core::FileItem &item = m_model.item(row);
    // Example: at depth 2 the icon starts 2 * 14 + 12 = 40 pixels into the cell.
    return int(m_view.outline().depth(item.id())) * OutlineView::indentPerLevel +
           OutlineView::disclosureWidth;
}

void OutlineNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const int leading = leadingWidth(index.row());
    // The row's selection background spans the whole cell, indentation included.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // With text and icon cleared, the style draws only the background, selection and focus across
    // the cell; the name is drawn later in a narrower rect.
    background.text.clear();
    background.icon = QIcon();
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter,
                                        option.widget);

    const Core::FileItem &item = m_model.item(index.row());
    if (m_view.modes().showsDisclosure(item)) {
        // The box is the last disclosureWidth pixels of the leading width, right after the
        // indentation. This matches what OutlineView::disclosureRect computes, so the clickable
        // area is the drawn chevron.
        const QRect box(option.rect.left() + leading - OutlineView::disclosureWidth,
                        option.rect.top(), OutlineView::disclosureWidth, option.rect.height());
        const QPointF c = QRectF(box).center();
        QPainterPath chevron;
        // Open folders get a chevron pointing down, closed ones a chevron pointing right.
        if (m_view.outline().isExpanded(item.id())) {
            chevron.moveTo(c.x() - 3.5, c.y() - 1.5);
            chevron.lineTo(c.x(), c.y() + 2);
            chevron.lineTo(c.x() + 3.5, c.y() - 1.5);
        } else {
            chevron.moveTo(c.x() - 1.5, c.y() - 3.5);
            chevron.lineTo(c.x() + 2, c.y());
            chevron.lineTo(c.x() - 1.5, c.y() + 3.5);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->setPen(QPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText),
            1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(chevron);
        painter->restore();
    }

    const auto badges = index.data(FileTableModel::BadgesRole).value<NameBadges>();
    // The name is painted in the narrowed rect from nameOption, and the folder after it, so the
    // marks and folder never fall under the name.
    QStyledItemDelegate::paint(painter, nameOption(option, index, badges), index);
    paintFolder(*painter, option, index, badges);
    if (badges.isEmpty())
        return;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    badges.paint(*painter, badgeLayout(option, index), option.palette,
                 option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
}

// The folder takes what room the name and the marks leave.
void OutlineNameDelegate::paintFolder(QPainter &painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index, const NameBadges &badges) const
{
    const QString folder = index.data(FileTableModel::FolderRole).toString();
    if (folder.isEmpty())
        return;
    // Example: with marks present, the folder starts at the name's end plus 6, plus the marks'
    // width, plus 6 more.
    int left = nameEnd(option, index) + NameBadges::groupSpacing;
    if (!badges.isEmpty())
        left += badges.width() + NameBadges::groupSpacing;
    // Two pixels are kept free at the cell's right edge. When the name and marks fill the cell,
    // the width can be zero or negative; the check below then skips drawing.
    const QRect room(left, option.rect.top(), option.rect.right() - left - 2, option.rect.height());
    const QString text = option.fontMetrics.elidedText(folder, Qt::ElideMiddle, room.width());
    if (room.width() <= 0 || text.isEmpty())
        return;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter.save();
    painter.setPen(
        option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QStyleOptionViewItem OutlineNameDelegate::nameOption(const QStyleOptionViewItem &option,
                                                     const QModelIndex &index,
                                                     const NameBadges &badges) const
{
    QStyleOptionViewItem content = option;
    content.rect.setLeft(option.rect.left() + leadingWidth(index.row()));
    // Without this, a second focus frame would be drawn around the name alone, inside the one
    // drawn with the background.
    content.state &= ~QStyle::State_HasFocus;
    // A long name gives way to the marks rather than hiding them.
    if (!badges.isEmpty())
        content.rect.setRight(std::max(content.rect.left(), content.rect.right() - badges.width() -
                                                                NameBadges::groupSpacing));
    return content;
}

// The marks follow the end of the name as drawn, elided or not.
NameBadges::Layout OutlineNameDelegate::badgeLayout(const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    const auto badges = index.data(FileTableModel::BadgesRole).value<NameBadges>();
    return badges.layout(nameEnd(option, index) + NameBadges::groupSpacing, option.rect);
}

int OutlineNameDelegate::nameEnd(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto badges = index.data(FileTableModel::BadgesRole).value<NameBadges>();
    QStyleOptionViewItem name = nameOption(option, index, badges);
    // initStyleOption fills in the text and icon, so subElementRect places the text after the icon
    // just as painting does.
    initStyleOption(&name, index);
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &name, widget);
    // The focus frame margin plus one is used as the inset on each side of the item text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // A name wider than its room is elided, so its end is capped. Example: a text rect 100 wide, a
    // margin of 3 and a name 150 wide give shown = 94, so the name ends at text.left() + 97.
    const int shown = std::clamp(name.fontMetrics.horizontalAdvance(name.text), 0,
                                 std::max(0, text.width() - 2 * margin));
    return text.left() + margin + shown;
}

bool OutlineNameDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const auto badges = index.data(FileTableModel::BadgesRole).value<NameBadges>();
        const QRect mark = badgeLayout(option, index).git;
        // The mark is grown by 3 pixels on each side so the small letter or dot is easier to
        // hover.
        if (!mark.isEmpty() && mark.adjusted(-3, -3, 3, 3).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), badges.gitHelp(), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QSize OutlineNameDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The hint counts the indentation, the marks and the full, unelided folder, so sizing the
    // column to its contents shows all of them.
    size.rwidth() += leadingWidth(index.row());
    const auto badges = index.data(FileTableModel::BadgesRole).value<NameBadges>();
    if (!badges.isEmpty())
        size.rwidth() += badges.width() + NameBadges::groupSpacing;
    const QString folder = index.data(FileTableModel::FolderRole).toString();
    if (!folder.isEmpty())
        size.rwidth() += option.fontMetrics.horizontalAdvance(folder) + NameBadges::groupSpacing;
    return size;
}

OutlineView::OutlineView(FileBrowserView &view, QWidget *parent)
    : FileListTable(view, parent), m_view(view), m_model(qobject_cast<FileTableModel *>(model()))
{
    Q_ASSERT(m_model);
    m_delegate = new OutlineNameDelegate(view, *m_model, this);
    setItemDelegateForColumn(FileTableModel::Name, m_delegate);
    m_dragHandle = new FileDragHandle(
        this,
        [this](const QPoint &pos) -> std::optional<FileDragHandle::Row> {
            const QModelIndex index = indexAt(pos);
            if (!index.isValid() || disclosureRect(index.row()).contains(pos))
                return std::nullopt;
            QRect rect = visualRect(index);
            rect.setLeft(0);
            rect.setRight(viewport()->width() - 1);
            return FileDragHandle::Row{m_model->item(index.row()), rect};
        },
        [this](const Core::FileItem &item) { return m_view.selection().dragUrls(item); },
        [this](const Core::FileItem &item) { m_view.selection().selectOnPress(item); });
}

QRect OutlineView::disclosureRect(int row) const
{
    // Out-of-range rows and rows without a chevron get an empty rect, which contains no point.
    if (row < 0 || row >= m_model->rowCount() ||
        !m_view.modes().showsDisclosure(m_model->item(row)))
        return {};
    const QRect cell = visualRect(m_model->index(row, FileTableModel::Name));
    const int depth = int(m_view.outline().depth(m_model->item(row).id()));
    return {cell.left() + depth * indentPerLevel, cell.top(), disclosureWidth, cell.height()};
}

NameBadges::Layout OutlineView::badgeLayout(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    QStyleOptionViewItem option;
    // The option is built as the view builds it for painting, so this layout matches the drawn
    // marks.
    initViewItemOption(&option);
    const QModelIndex index = m_model->index(row, FileTableModel::Name);
    option.rect = visualRect(index);
    return m_delegate->badgeLayout(option, index);
}

QRect OutlineView::nameEditRect(const QModelIndex &index) const
{
    // 16 pixels is used when no valid icon size is set, and 4 pixels separate the icon from the
    // field.
    const int iconWidth = iconSize().isValid() ? iconSize().width() : 16;
    return visualRect(index).adjusted(m_delegate->leadingWidth(index.row()) + iconWidth + 4, 0, 0,
                                      0);
}

// A click on the chevron opens or closes the folder and leaves the selection alone.
void OutlineView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() == Qt::LeftButton && index.isValid() &&
        disclosureRect(index.row()).contains(pos)) {
        m_view.modes().toggleExpansion(Core::FileItem(m_model->item(index.row())));
        event->accept();
        return;
    }
    // Other presses go to the table for its usual selection and drag handling.
    FileListTable::mousePressEvent(event);
}

} // namespace Browser::Ui
