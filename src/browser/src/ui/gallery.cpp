/*
 * Shows one item large above a scrolling strip of thumbnails of the displayed items. The preview
 * reads its item and a line of facts from the browser's view modes. It recomputes the facts only
 * when that item or the language changes, and repaints on selection, listing and picture changes.
 * Its name area is laid out from the bottom up and also places the inline rename field. The
 * gallery stacks the preview over a fixed-height strip whose cells are painted by a callback here,
 * and centres the strip on the first selected item when shown or when the selection changes,
 * unless everything is selected.
 */
#include "ui/gallery.h"

#include "browser/browser_location.h"
#include "browser/file_browser_view.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "ui/icon_grid_items_view.h"
#include "ui/icon_grid_model.h"
#include "ui/rename_field.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

namespace Browser::Ui {

namespace {

// The margin around the preview's content, on all four sides.
constexpr int previewInset = 20;
// The gap between the bottom of the picture and the name.
constexpr int previewSpacing = 12;
// The gap between the name and the facts line.
constexpr int lineSpacing = 2;
// The distance from the strip's left and right edges to its first and last cell.
constexpr int stripInset = 10;
constexpr int stripSpacing = 8;
// The room around each strip thumbnail inside its cell, which the selection highlight fills.
constexpr int stripPadding = 4;

QFont galleryNameFont(const QFont &base)
{
    QFont font = base;
    // The name's size is fixed at 13 points, whatever the widget's font size.
    font.setPointSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

QFont captionFont(const QFont &base)
{
    QFont font = base;
    // For example, a 12-point base font gives a 10.2-point caption.
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

} // namespace

GalleryPreview::GalleryPreview(FileBrowserView &view, ItemPicturesModel &pictures, QWidget *parent)
    : QWidget(parent), m_view(view), m_pictures(pictures)
{
    setObjectName(QStringLiteral("galleryPreview"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // Clicks pass through the preview to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&view, &FileBrowserView::itemsChanged, this, &GalleryPreview::refresh);
    connect(&view.selection(), &SelectionModel::changed, this, &GalleryPreview::refresh);
    connect(&view.sheets(), &BrowserSheets::renameItemChanged, this,
            &GalleryPreview::showRenameField);
    // A thumbnail arriving only needs a repaint, since the item and its facts are unchanged.
    connect(&pictures, &QAbstractItemModel::dataChanged, this, [this] { update(); });
    refresh();
}

void GalleryPreview::refresh()
{
    std::optional<Core::FileItem> item = m_view.modes().galleryItem();
    // Facts are worked out again only for a different item; the rename field and the picture are
    // brought up to date every time.
    if (item != m_item) {
        m_item = std::move(item);
        showFacts();
    }
    showRenameField();
    update();
}

// The caption's kind and size are words of the interface language: a new language
// writes them again.
void GalleryPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showFacts();
}

// The caption is read out as the preview's description too.
void GalleryPreview::showFacts()
{
    m_facts = m_item ? m_view.modes().galleryFacts(*m_item) : QString();
    setAccessibleDescription(m_facts);
    update();
}

QRect GalleryPreview::nameRect() const
{
    const QRect inner = rect().adjusted(previewInset, previewInset, -previewInset, -previewInset);
    const int nameHeight = QFontMetrics(galleryNameFont(font())).height();
    const int factsHeight = QFontMetrics(captionFont(font())).height();
    // The name sits directly above the facts line at the bottom of the inset area. For example, a
    // 400-pixel-high preview gives an inner bottom of 379. With facts 14 and a name 18 pixels
    // high, the name spans 345 to 362 and the facts start at 365.
    return QRect(inner.left(), inner.bottom() - factsHeight - lineSpacing - nameHeight,
                 inner.width(), nameHeight);
}

void GalleryPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_item) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        // A folder not listed yet is not known to be empty.
        const QString unlisted = m_view.location().unlistedText();
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         !unlisted.isEmpty()
                             ? unlisted
                             : Core::localizedText(QStringLiteral("項目がありません"),
                                                   QStringLiteral("No items")));
        return;
    }
    const QRect name = nameRect();
    // The picture fills the space from the top inset down to previewSpacing above the name, across
    // the name's width; in the example above it is 313 pixels high.
    const QRect picture(name.left(), previewInset, name.width(),
                        name.top() - previewSpacing - previewInset);
    // A preview too short for any picture skips it and still draws the name and facts.
    if (picture.height() > 0)
        drawFitted(painter, m_pictures.picture(*m_item, thumbnailSize, devicePixelRatioF()),
                   picture);
    // While the item is being renamed the field covers the name, so only the facts are drawn.
    if (!m_view.sheets().isRenaming(*m_item)) {
        const QFont font = galleryNameFont(this->font());
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(name, Qt::AlignHCenter | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(Core::shownName(m_item->name()),
                                                       Qt::ElideRight, name.width()));
    }
    const QFont caption = captionFont(this->font());
    painter.setFont(caption);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const QRect facts(name.left(), name.bottom() + 1 + lineSpacing, name.width(),
                      QFontMetrics(caption).height());
    painter.drawText(facts, Qt::AlignHCenter | Qt::AlignVCenter,
                     QFontMetrics(caption).elidedText(m_facts, Qt::ElideRight, facts.width()));
}

void GalleryPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A field that was refused while the preview was hidden is made now that the preview shows.
    showRenameField();
}

void GalleryPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a field that already exists needs moving to the new name area.
    if (m_renameField)
        showRenameField();
}

void GalleryPreview::showRenameField()
{
    // Only the view on screen edits the name; the others leave the field to it.
    if (!m_item || !m_view.sheets().isRenaming(*m_item) || !isVisible()) {
        // deleteLater leaves the deletion to the event loop; the guarded pointer is cleared at
        // once so that a new field can be made.
        if (m_renameField)
            m_renameField->deleteLater();
        m_renameField = nullptr;
        return;
    }
    if (!m_renameField) {
        m_renameField = RenameField::forItem(m_view, *m_item, this);
    }
    const QRect name = nameRect();
    // A fixed 320 by 20 field, centred on the name area.
    m_renameField->setGeometry(name.center().x() - 160, name.center().y() - 10, 320, 20);
    m_renameField->show();
    // Focus goes to the field so that typing edits the name at once.
    m_renameField->setFocus();
}

Gallery::Gallery(FileBrowserView &view, ItemPicturesModel &pictures, QWidget *parent)
    : QWidget(parent), m_view(view), m_preview(new GalleryPreview(view, pictures)),
      m_strip(new ItemPicturesView(view, pictures, ItemPicturesView::ItemDrops::None))
{
    setObjectName(QStringLiteral("gallery"));
    // Keyboard focus given to the gallery goes to the strip.
    setFocusProxy(m_strip);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The preview takes all the height left over by the divider line and the strip.
    layout->addWidget(m_preview, 1);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    layout->addWidget(line);
    layout->addWidget(m_strip);

    m_strip->setObjectName(QStringLiteral("galleryStrip"));
    m_strip->setFlow(QListView::LeftToRight);
    m_strip->setWrapping(false);
    m_strip->setFixedHeight(stripHeight);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Each cell gets half a gap on each side, so neighbouring cells stand stripSpacing (8) apart.
    m_strip->setSpacing(stripSpacing / 2);
    m_strip->setAutoFillBackground(true);
    m_strip->setBackgroundRole(QPalette::Window);
    m_strip->viewport()->setBackgroundRole(QPalette::Window);
    // A cell is the 72-point thumbnail plus 4 on each side, 80 in all.
    const int cell = stripThumbnailSize + 2 * stripPadding;
    // Together with the half gap from the spacing, the outermost cells sit stripInset (10) from
    // the strip's edges: 6 of margin plus 4 of spacing.
    m_strip->setContentsMargins(stripInset - stripSpacing / 2, 0, stripInset - stripSpacing / 2, 0);
    m_strip->setItemPainter(
        [this, strip = m_strip](QPainter &painter, const QRect &slot, const Core::FileItem &item,
                                bool selected) {
            // A list view stretches its items over the strip's height; draw the square.
            QRect rect(0, 0, cell, cell);
            rect.moveCenter(slot.center());
            if (selected) {
                QColor fill = palette().color(QPalette::Highlight);
                // The highlight is drawn slightly translucent, at 85% opacity.
                fill.setAlphaF(0.85f);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawRoundedRect(rect, 6, 6);
            }
            // The thumbnail is fitted into the cell minus its padding, which is the 72-wide square
            // again.
            const QRect frame =
                rect.adjusted(stripPadding, stripPadding, -stripPadding, -stripPadding);
            drawFitted(
                painter,
                strip->pictures().picture(item, stripThumbnailSize, strip->devicePixelRatioF()),
                frame);
        },
        QSize(cell, cell));
    // Selecting every item leaves the strip where it is: any thumbnail would do as the
    // one to bring into sight, and jumping to one loses the user's place.
    connect(&view.selection(), &SelectionModel::changed, this, [this] {
        if (!m_view.selection().isEverythingSelected())
            scrollToSelection();
    });
}

void Gallery::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A selection change made while the gallery was hidden was skipped, so the strip catches up
    // here.
    scrollToSelection();
}

// The strip brings one selected thumbnail to its middle (with one selected item, that one).
void Gallery::scrollToSelection()
{
    // A hidden gallery catches up when shown.
    if (m_view.selection().isEmpty() || !isVisible())
        return;
    // The first selected item is looked up in the pictures model by id; an item not listed there
    // gives -1 and no scroll.
    const std::optional<Core::FileItem> first = m_view.selection().first();
    const int row = first ? m_strip->pictures().rowOf(first->id()) : -1;
    if (row >= 0)
        m_strip->scrollTo(m_strip->pictures().index(row), QAbstractItemView::PositionAtCenter);
}

} // namespace Browser::Ui
