/*
 * Provides the pieces sidebar sections are drawn from. SectionHeader lays out a title, an optional
 * badge, a stretch and a chevron in one horizontal row. It recolours them from the palette's
 * placeholder colour whenever the palette changes. When clickable, it emits clicked on a left
 * release inside it. SectionRow paints its own hover tint, a 16-pixel icon and a middle-elided
 * title. A press followed by a release inside the row emits clicked, while a press followed by
 * enough movement starts a file drag if a drag path is set. Both classes build their context menu
 * only when asked, from their MenuFiller.
 */
#include "ui/section_views.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/opening.h"
#include "core/url_path.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace Sidebar::Ui {

namespace {

// Serves both as the fixed height and as the size-hint height of every row, so rows never grow
// with their content.
constexpr int rowHeight = 24;
// Shared by the header margins, the row's icon offset and text margin, and the empty note margins,
// so headers, rows and notes line up on both edges.
constexpr int sideInset = 16;

// Returns the Japanese string or the English one through Core::localizedText; the Japanese literal
// is UTF-16 and the English one UTF-8.
QString text(const char16_t *ja, const char *en)
{
    return Core::localizedText(QString::fromUtf16(ja), QString::fromUtf8(en));
}

// Works on a copy of the base font and sets its size in pixels, not points, so the sizes stay the
// same across screens whatever point size the base font has.
QFont sizedFont(const QFont &base, int pixelSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

SectionHeader::SectionHeader(QWidget *parent)
    : QWidget(parent), m_title(new QLabel), m_badge(new QLabel), m_chevron(new QLabel)
{
    setObjectName(QStringLiteral("sectionHeader"));
    auto *layout = new QHBoxLayout(this);
    // Header margins are 8 above and 4 below, so a header sits closer to its own rows than to the
    // section above it.
    layout->setContentsMargins(sideInset, 8, sideInset, 4);
    layout->setSpacing(4);
    m_title->setFont(sizedFont(font(), 11, QFont::DemiBold));
    m_badge->setFont(sizedFont(font(), 10, QFont::DemiBold));
    // The badge and chevron start hidden; setTitle shows the badge only for a non-empty badge, and
    // setChevron shows the chevron only when given a value.
    m_badge->hide();
    m_chevron->hide();
    layout->addWidget(m_title);
    layout->addWidget(m_badge);
    // The stretch pushes the chevron, and any trailing widgets appended later, to the right edge.
    layout->addStretch();
    layout->addWidget(m_chevron);
    applyColors();
}

void SectionHeader::setTitle(const QString &title, const QString &badge)
{
    m_title->setText(title);
    m_badge->setText(badge);
    // An empty badge string hides the badge label instead of leaving an empty gap.
    m_badge->setVisible(!badge.isEmpty());
}

void SectionHeader::setClickable(bool clickable, const QString &help)
{
    m_clickable = clickable;
    // A header that is not clickable loses its tooltip as well as its hand cursor.
    setToolTip(clickable ? help : QString());
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SectionHeader::setChevron(std::optional<bool> collapsed)
{
    // nullopt hides the chevron; applyColors then draws the right-pointing image when folded and
    // the down-pointing one when open.
    m_collapsed = collapsed;
    m_chevron->setVisible(collapsed.has_value());
    applyColors();
}

void SectionHeader::setTrailing(QWidget *widget)
{
    // Appends after the chevron; the cast relies on the constructor having installed a
    // QHBoxLayout, and each call adds one more widget.
    static_cast<QHBoxLayout *>(layout())->addWidget(widget);
}

void SectionHeader::applyColors()
{
    // Title and badge take the widget's placeholder colour as their text colour, so they read as
    // secondary text.
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, secondary);
    m_title->setPalette(pal);
    m_badge->setPalette(pal);
    // With no chevron state the old pixmap is left alone, since the label is hidden anyway.
    if (m_collapsed) {
        const QString name =
            *m_collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
        // If no tinted image is produced, the pixmap is cleared; otherwise it is scaled to fit 9
        // by 9 keeping its aspect ratio.
        const auto image = Core::tintedSymbolImage(name, secondary);
        m_chevron->setPixmap(image ? QPixmap::fromImage(image->scaled(9, 9, Qt::KeepAspectRatio,
                                                                      Qt::SmoothTransformation))
                                   : QPixmap());
    }
}

void SectionHeader::changeEvent(QEvent *event)
{
    // Re-running applyColors here makes the title, badge and chevron follow theme changes.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void SectionHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must land inside the header, so moving off before releasing cancels the click.
    if (m_clickable && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        Q_EMIT clicked();
}

void SectionHeader::contextMenuEvent(QContextMenuEvent *event)
{
    // No filler means no menu, and a filler that adds no actions shows no menu either.
    if (!m_menu)
        return;
    QMenu menu(this);
    m_menu(menu);
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

SectionRow::SectionRow(const QIcon &icon, const QString &title, const QString &help,
                       QWidget *parent)
    : QWidget(parent), m_icon(icon), m_title(title)
{
    setObjectName(QStringLiteral("sectionRow"));
    // A help text starting with a slash is taken as a path and passed through Core::isolatedPath
    // before it becomes the tooltip.
    setToolTip(Core::plainToolTip(help.startsWith(u'/') ? Core::isolatedPath(help) : help));
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

QSize SectionRow::sizeHint() const
{
    return {160, rowHeight};
}

void SectionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_hovered) {
        QColor hover = palette().color(QPalette::Highlight);
        hover.setAlphaF(0.12f);
        // The hover tint is the highlight colour at 12% opacity, inset 8 pixels at the sides and 1
        // pixel at the top and bottom.
        painter.fillRect(rect().adjusted(8, 1, -8, -1), hover);
    }
    // The icon is centred vertically; at the row height of 24 its top is at (24 - 16) / 2 = 4.
    const QRect iconRect(sideInset, (height() - 16) / 2, 16, 16);
    m_icon.paint(&painter, iconRect);
    // The text starts 7 pixels after the icon's right edge: right() is 16 + 16 - 1 = 31, so x is
    // 38 and the width is width() - 54.
    const QRect textRect(iconRect.right() + 7, 0, width() - iconRect.right() - 7 - sideInset,
                         height());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(sizedFont(font(), 13, QFont::Normal));
    // Middle elision keeps both the start and the end of a long name visible.
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideMiddle, textRect.width()));
}

void SectionRow::mousePressEvent(QMouseEvent *event)
{
    // Only the left button arms a click or a drag.
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPos = event->pos();
}

void SectionRow::mouseMoveEvent(QMouseEvent *event)
{
    // A drag starts only for a row with a drag path, after a recorded press, and once the pointer
    // has moved at least the platform's drag distance.
    if (!m_pressed || m_dragPath.isEmpty() ||
        (event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Clearing the press first means the release that ends the drag emits no click, and one press
    // starts at most one drag.
    m_pressed = false;
    auto *drag = new QDrag(this);
    auto *payload = new QMimeData;
    payload->setUrls({Core::UrlPath::toUrl(m_dragPath)});
    drag->setMimeData(payload);
    drag->setPixmap(m_icon.pixmap(16, 16));
    // Copy, move and link are all offered, with copy as the default; exec blocks until the drag
    // ends.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

void SectionRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a press recorded by this row and a release inside it.
    const bool click = m_pressed && rect().contains(event->pos());
    m_pressed = false;
    if (click)
        Q_EMIT clicked();
}

void SectionRow::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_menu)
        return;
    QMenu menu(this);
    m_menu(menu);
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

void SectionRow::enterEvent(QEnterEvent *)
{
    // update() repaints so the hover tint appears or disappears at once.
    m_hovered = true;
    update();
}

void SectionRow::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

QLabel *makeEmptyNote(const QString &note)
{
    // The label has no parent; it belongs to whichever layout or widget the caller places it in.
    auto *label = new QLabel(note);
    label->setObjectName(QStringLiteral("emptyNote"));
    label->setWordWrap(true);
    label->setContentsMargins(sideInset, 0, sideInset, 8);
    label->setFont(sizedFont(label->font(), 12, QFont::Normal));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QIcon fileRowIcon(Core::FileIconCache *fileIcons, const QString &path, bool isFolder)
{
    // A null icon cache gives an empty icon; otherwise the pixmap is asked for at the
    // application's device pixel ratio.
    return fileIcons ? QIcon(fileIcons->pixmap(path, isFolder, qApp->devicePixelRatio())) : QIcon();
}

QIcon symbolRowIcon(const QString &symbol, const QColor &color)
{
    const auto image = Core::tintedSymbolImage(symbol, color);
    // If no tinted image is produced, the row gets an empty icon.
    return image ? QIcon(QPixmap::fromImage(*image)) : QIcon();
}

void addPathMenuItems(QMenu &menu, const QString &path, const std::function<void()> &reveal,
                      const QString &copyText)
{
    menu.addAction(text(u"ファイルマネージャで表示", "Reveal in File Manager"), reveal);
    // An empty copyText falls back to the path itself.
    const QString copied = copyText.isEmpty() ? path : copyText;
    // The text is captured by value, so the action still works after this function returns.
    menu.addAction(text(u"パスをコピー", "Copy Path"),
                   [copied] { QApplication::clipboard()->setText(copied); });
}

} // namespace Sidebar::Ui
