#include "ui/icon_grid.h"

#include "browser/file_browser_view.h"
#include "browser/view_mode_rules.h"
#include "core/isolated_text.h"
#include "ui/icon_grid_model.h"
#include "ui/rename_field.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace Browser::Ui {

namespace {

constexpr int nameSpacing = 6;
constexpr int nameFontPoints = 12;

// The name in one line when it fits, else broken into two (see nameBreak); the second
// is shortened in the middle, so that the extension still shows.
QStringList nameLines(const QString &name, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    const auto fits = [&metrics, width](QStringView text) {
        return metrics.horizontalAdvance(text.toString()) <= width;
    };
    if (name.isEmpty() || fits(name))
        return {name};
    const qsizetype at = nameBreak(name, fits);
    return {name.left(at).trimmed(), metrics.elidedText(name.mid(at), Qt::ElideMiddle, width)};
}

QFont nameFont(const QFont &base)
{
    QFont font = base;
    font.setPointSize(nameFontPoints);
    return font;
}

} // namespace

IconGrid::IconGrid(FileBrowserView &view, ItemPicturesModel &pictures, QWidget *parent)
    : ItemPicturesView(view, pictures, ItemDrops::IntoFolders, parent)
{
    setObjectName(QStringLiteral("iconGrid"));
    // The list mode lays a million items out in a few milliseconds, from their uniform
    // size and the grid alone; the icon mode makes a placed item of each, which takes
    // long enough to be felt at every layout.
    setViewMode(ListMode);
    keepItemsInPlace();
    setFlow(LeftToRight);
    setWrapping(true);
    setResizeMode(Adjust);
    setSpacing(0);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    // Half a gap lies around every cell inside its grid slot.
    setViewportMargins(inset - gap / 2, inset - gap / 2, inset - gap / 2, inset - gap / 2);
    setItemPainter([this](QPainter &painter, const QRect &cell, const Core::FileItem &item,
                          bool selected) { paintCell(painter, cell, item, selected); },
                   QSize(minimumCellWidth, cellHeight));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setRubberBandSelection(true);
    connect(&view.sheets(), &BrowserSheets::renameItemChanged, this, &IconGrid::showRenameField);
    connect(&pictures, &QAbstractItemModel::modelReset, this, &IconGrid::showRenameField);
    layoutColumns();
}

void IconGrid::showEvent(QShowEvent *event)
{
    ItemPicturesView::showEvent(event);
    showRenameField();
}

void IconGrid::resizeEvent(QResizeEvent *event)
{
    ItemPicturesView::resizeEvent(event);
    layoutColumns();
}

// Cells widen with the window until one more column of the least width fits.
void IconGrid::layoutColumns()
{
    // The list view lays out as if its scroll bar were shown (unless it never is).
    const int bounds =
        maximumViewportSize().width() -
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const GridColumns columns = gridColumns(bounds - gap, minimumCellWidth, gap);
    if (columns.cellWidth == m_cellWidth && gridSize().isValid())
        return;
    m_cellWidth = columns.cellWidth;
    setItemSize(QSize(m_cellWidth, cellHeight));
    setGridSize(QSize(m_cellWidth + gap, cellHeight + gap));
    if (m_renameField)
        showRenameField();
}

QRect IconGrid::nameRect(const QRect &cell)
{
    const int top = cell.top() + (cell.height() - thumbnailSize - nameSpacing - 34) / 2 +
                    thumbnailSize + nameSpacing;
    return QRect(cell.left(), top, cell.width(), cell.bottom() - top);
}

void IconGrid::paintCell(QPainter &painter, const QRect &cell, const Core::FileItem &item,
                         bool selected)
{
    const QFont font = nameFont(this->font());
    const QFontMetrics metrics(font);
    const QRect names = nameRect(cell);
    const QRect picture(cell.center().x() - thumbnailSize / 2,
                        names.top() - nameSpacing - thumbnailSize, thumbnailSize, thumbnailSize);
    const QPixmap pixmap = pictures().picture(item, thumbnailSize, devicePixelRatioF());
    drawFitted(painter, pixmap, picture);

    if (browser().sheets().isRenaming(item))
        return; // the rename field shows the name
    const int textWidth = cell.width() - 8;
    const QStringList lines = nameLines(Core::shownName(item.name()), font, textWidth);
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    QRect label(0, 0, widest + 8, int(lines.size()) * metrics.height() + 2);
    label.moveTop(names.top());
    label.moveLeft(cell.center().x() - label.width() / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(label, 4, 4);
    }
    painter.setFont(font);
    painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(label.adjusted(4, 1, -4, -1), Qt::AlignHCenter | Qt::AlignTop,
                     lines.join(QLatin1Char('\n')));
}

void IconGrid::showRenameField()
{
    // Only the view on screen edits the name; the others leave the field to it.
    const auto &renaming = browser().sheets().renameItem();
    const int row = renaming && isVisible() ? pictures().rowOf(renaming->id()) : -1;
    if (row < 0) {
        if (m_renameField)
            m_renameField->deleteLater();
        m_renameField = nullptr;
        return;
    }
    const QModelIndex index = pictures().index(row);
    scrollTo(index);
    if (!m_renameField) {
        m_renameField = RenameField::forItem(browser(), pictures().item(row), viewport());
    }
    const QRect names = nameRect(cellRect(index));
    m_renameField->setGeometry(names.center().x() - 48, names.top(), 96, 20);
    m_renameField->show();
    m_renameField->setFocus();
}

} // namespace Browser::Ui
