/*
 * Lays out the column view as a horizontal scroll area. Each folder on the browser's column path
 * gets a ColumnList followed by a divider, then comes an optional preview of one item, then a
 * trailing stretch. A change of folder rebuilds the columns but keeps those whose folder is
 * unchanged; changes to listings, columns or the selection only refresh the columns and the
 * preview. While the view is hidden, both only mark it stale, and showEvent catches up. After each
 * change the view scrolls to its right end once the row has taken its new width.
 */
#include "ui/column_view.h"

#include "browser/file_browser_view.h"
#include "browser/view_mode_rules.h"
#include "core/localized_text.h"
#include "ui/column_list.h"
#include "ui/icon_grid_model.h"
#include "ui/plain_text.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace Browser::Ui {

namespace {

// Draws a plain vertical line in the palette's mid colour between two columns.
QFrame *verticalDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QLabel *factLabel(const QString &text)
{
    auto *label = plainLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    // Facts are centred, dimmed and set at 85% of the label's font size, so a 10-point font gives
    // 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// The preview's picture: the item's thumbnail, or its icon until the thumbnail is made
// or when none can be, at most 180 points square.
constexpr int previewPictureSize = 180;

void showPreviewPicture(QLabel *label, ItemPicturesModel &pictures, const Core::FileItem &item)
{
    // The picture is requested at 180 points for the label's pixel ratio. Anything larger is
    // scaled down with its aspect kept, so a 360-by-240-point picture becomes 180 by 120.
    const qreal ratio = label->devicePixelRatioF();
    QPixmap picture = pictures.picture(item, previewPictureSize, ratio);
    const QSize shown = picture.deviceIndependentSize().toSize();
    if (shown.width() > previewPictureSize || shown.height() > previewPictureSize) {
        picture = picture.scaled(QSize(previewPictureSize, previewPictureSize) * ratio,
                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The ratio is set on the scaled pixmap so its pixels map to the 180-point box.
        picture.setDevicePixelRatio(ratio);
    }
    label->setPixmap(picture);
}

// The preview column: the item's picture, the name, kind, size and date, and Open.
QWidget *makePreview(FileBrowserView &view, ItemPicturesModel &pictures, const Core::FileItem &item)
{
    auto *preview = new QWidget;
    preview->setObjectName(QStringLiteral("columnPreview"));
    preview->setFixedWidth(ColumnList::columnWidth);
    auto *layout = new QVBoxLayout(preview);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("columnPreviewPicture"));
    icon->setAlignment(Qt::AlignCenter);
    showPreviewPicture(icon, pictures, item);
    // The connection belongs to the label, so it ends when the preview goes. Only the previewed
    // item's path repaints it.
    QObject::connect(&pictures, &ItemPicturesModel::pictureArrived, icon,
                     [icon, &pictures, item](const QString &path) {
                         if (path == item.path())
                             showPreviewPicture(icon, pictures, item);
                     });
    layout->addWidget(icon);
    auto *name = plainLabel(Core::shownName(item.name()));
    name->setObjectName(QStringLiteral("columnPreviewName"));
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::Medium);
    name->setFont(nameFont);
    layout->addWidget(name);
    auto *facts = new QVBoxLayout;
    facts->setSpacing(2);
    facts->addWidget(factLabel(item.kindText()));
    facts->addWidget(factLabel(itemSizeText(item)));
    facts->addWidget(factLabel(item.modifiedText()));
    layout->addLayout(facts);
    auto *open =
        new QPushButton(Core::localizedText(QStringLiteral("開く"), QStringLiteral("Open")));
    open->setObjectName(QStringLiteral("columnPreviewOpen"));
    // The item is captured by value, so Open acts on the item this preview shows.
    QObject::connect(open, &QPushButton::clicked, preview, [&view, item] {
        view.commands().open(item, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    layout->addWidget(open, 0, Qt::AlignHCenter);
    // The stretch keeps the preview's content at the top of the column.
    layout->addStretch(1);
    return preview;
}

} // namespace

// m_row carries the columns in m_layout and is the scroll area's widget, and widgetResizable lets
// it grow as columns are added. The layout starts with only the trailing stretch, and every column
// and the preview are inserted before it.
ColumnView::ColumnView(FileBrowserView &view, ItemPicturesModel &pictures, QWidget *parent)
    : QScrollArea(parent), m_view(view), m_pictures(pictures), m_row(new QWidget),
      m_layout(new QHBoxLayout(m_row))
{
    setObjectName(QStringLiteral("columnView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Base);
    m_row->setBackgroundRole(QPalette::Base);
    m_row->setAutoFillBackground(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    setWidget(m_row);
    connect(&view, &FileBrowserView::currentFolderChanged, this, &ColumnView::rebuildColumns);
    connect(&view, &FileBrowserView::columnsChanged, this, &ColumnView::refreshColumns);
    connect(&view, &FileBrowserView::itemsChanged, this, &ColumnView::refreshColumns);
    // A change of selection can move highlights and change the preview, so the columns refresh and
    // the view scrolls to the end.
    connect(&view.selection(), &SelectionModel::changed, this, [this] {
        refreshColumns();
        scrollToEndSoon();
    });
    rebuildColumns();
}

// Columns of folders still on the path stay as they are (with their scroll position);
// those after the first difference go, and the new ones are added and loaded.
void ColumnView::rebuildColumns()
{
    // The columns are made only while they are on screen: another view mode must not pay
    // for reading their folders.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    const QStringList folders = m_view.modes().columnFolders();
    // With columns for /a, /a/b and /a/b/c and a new path of /a and /a/d, kept is 1, so two
    // columns go and one for /a/d is added.
    qsizetype kept = 0;
    while (kept < m_columns.size() && kept < folders.size() &&
           m_columns.at(kept)->columnModel().folder() == folders.at(kept))
        ++kept;
    while (m_columns.size() > kept) {
        // Each column has exactly one divider after it, so both lists shrink together.
        m_columns.takeLast()->deleteLater();
        m_dividers.takeLast()->deleteLater();
    }
    for (qsizetype i = kept; i < folders.size(); ++i) {
        auto *column = new ColumnList(m_view, m_pictures, folders.at(i));
        QWidget *divider = verticalDivider();
        // Before the preview (when there is one) and the trailing stretch.
        const int at = int(2 * i);
        // Column i and its divider take layout slots 2i and 2i+1, so the third column goes to slot
        // 4 and its divider to slot 5.
        m_layout->insertWidget(at, column);
        m_layout->insertWidget(at + 1, divider);
        m_columns.append(column);
        m_dividers.append(divider);
    }
    // Every folder on the path is asked to load, including those of kept columns.
    for (const QString &folder : folders)
        m_view.columnListings().load(folder);
    // The keyboard works in the current folder's column, also before any click.
    if (!m_columns.isEmpty()) {
        // Focus is noted before the proxy moves, so focus held by the old last column passes to
        // the new last column.
        const bool focused = hasFocus() || (focusProxy() && focusProxy()->hasFocus());
        setFocusProxy(m_columns.last());
        if (focused)
            m_columns.last()->setFocus();
    }
    refreshColumns();
    scrollToEndSoon();
}

void ColumnView::refreshColumns()
{
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    for (ColumnList *column : std::as_const(m_columns))
        column->refresh();
    rebuildPreview();
}

void ColumnView::rebuildPreview()
{
    // The preview is remade only when the previewed item's id changes. With no item, the id is
    // empty and any existing preview is removed.
    const auto item = m_view.modes().columnPreviewItem();
    const QString id = item ? item->id() : QString();
    if (m_preview && id == m_previewId)
        return;
    if (m_preview) {
        m_preview->deleteLater();
        m_preview = nullptr;
    }
    m_previewId = id;
    if (!item)
        return;
    m_preview = makePreview(m_view, m_pictures, *item);
    // Slot 2 * columns places the preview after the last divider and before the stretch.
    m_layout->insertWidget(int(2 * m_columns.size()), m_preview);
}

void ColumnView::scrollToEndSoon()
{
    // A zero timer waits for the new widgets to be laid out; adjustSize then sets the row's width,
    // so the scroll bar's maximum is correct.
    QTimer::singleShot(0, this, [this] {
        m_row->adjustSize();
        horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
    });
}

void ColumnView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Changes missed while hidden are caught up by a full rebuild, which also refreshes the
    // columns and the preview.
    if (m_stale)
        rebuildColumns();
    scrollToEndSoon();
}

} // namespace Browser::Ui
