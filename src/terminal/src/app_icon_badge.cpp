/*
 * Paints the application icon with up to two count pills and pushes the unread count to the
 * launcher. Each source object reports its unread and running counts through update and withdraws
 * through forget. Both only start a single-shot timer. When the timer fires, apply sums every
 * source and stops if the total equals the one last applied. Otherwise it sets the launcher count
 * and an icon, reusing a composed icon already kept for that pair of counts.
 */
#include "terminal/app_icon_badge.h"

#include "platform/launcher_badge.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace Terminal {
namespace {

constexpr int iconSide = 512;
const QColor runningGreen(52, 199, 89);
const QColor unreadRed(255, 59, 48);

enum class Corner
{
    Leading,
    Trailing,
};

// A rounded pill with a white outline and its number centred in white; a short number
// gives a circle.
void drawPill(QPainter &painter, const QString &text, const QColor &color, Corner corner,
              const QRectF &bounds)
{
    // Sizes follow the bounds: on the 512-pixel icon the pill is about 174 pixels tall and its
    // text 104 pixels.
    const qreal height = 0.34 * bounds.height();
    QFont font;
    font.setBold(true);
    font.setPixelSize(qMax(1, qRound(0.6 * height)));
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text);
    // The width never drops below the height. Any text narrower than 0.55 of the height yields a
    // circle. Wider text grows the pill by its advance plus 0.45 of the height as padding.
    const qreal width = std::max(height, 0.45 * height + textWidth);
    const qreal inset = 0.02 * bounds.width();
    const qreal x =
        corner == Corner::Trailing ? bounds.right() - width - inset : bounds.left() + inset;
    // Image coordinates grow downwards: the pill hangs just below the top edge.
    const qreal y = bounds.top() + 0.02 * bounds.height();
    const QRectF pill(x, y, width, height);
    QPainterPath path;
    path.addRoundedRect(pill, height / 2, height / 2);
    painter.fillPath(path, color);
    painter.setPen(QPen(Qt::white, 0.08 * height));
    painter.drawPath(path);
    painter.setFont(font);
    painter.drawText(pill, Qt::AlignCenter, text);
}

} // namespace

QString badgeText(int count)
{
    // The text is capped: 150 reads 99+, and 99 stays 99.
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QImage composeBadgeIcon(const QImage &base, BadgeCounts counts)
{
    // The result is always 512 by 512 whatever the base's size, since drawImage scales the base
    // into the bounds. A null base leaves only the pills on a transparent ground.
    QImage image(iconSide, iconSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, iconSide, iconSide);
    if (!base.isNull())
        painter.drawImage(bounds, base);
    // Running goes in the green pill at the left corner and unread in the red pill at the right. A
    // zero count draws no pill.
    if (counts.running > 0)
        drawPill(painter, badgeText(counts.running), runningGreen, Corner::Leading, bounds);
    if (counts.unread > 0)
        drawPill(painter, badgeText(counts.unread), unreadRed, Corner::Trailing, bounds);
    return image;
}

AppIconBadge::AppIconBadge(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(coalescing);
    connect(&m_timer, &QTimer::timeout, this, &AppIconBadge::apply);
}

void AppIconBadge::update(const QObject *source, int unread, int running)
{
    // A source's counts replace its previous ones rather than adding to them.
    m_sources.insert(source, BadgeCounts{unread, running});
    schedule();
}

void AppIconBadge::forget(const QObject *source)
{
    // Forgetting a source that never reported schedules nothing.
    if (m_sources.remove(source) > 0)
        schedule();
}

BadgeCounts AppIconBadge::total() const
{
    BadgeCounts sum;
    for (const BadgeCounts &counts : m_sources) {
        sum.unread += counts.unread;
        sum.running += counts.running;
    }
    return sum;
}

void AppIconBadge::schedule()
{
    // A waiting update takes these numbers too: the first change of a burst sets the
    // time.
    if (!m_timer.isActive())
        m_timer.start();
}

void AppIconBadge::apply()
{
    m_timer.stop();
    const BadgeCounts counts = total();
    // An unchanged total stops here, so a burst that ends where it started touches neither the
    // launcher nor the icon.
    if (m_applied == counts)
        return;
    m_applied = counts;
    if (m_services.launcher)
        m_services.launcher->setCount(counts.unread);
    if (!m_services.setIcon)
        return;
    // With both counts zero the icon is reset to an empty QIcon instead of a composed copy of the
    // base.
    if (counts == BadgeCounts{}) {
        m_services.setIcon(QIcon());
        return;
    }
    // Composed icons are kept by count pair, so returning to an earlier pair skips painting.
    if (const QIcon *kept = m_icons.object(counts)) {
        m_services.setIcon(*kept);
        return;
    }
    const QIcon icon(QPixmap::fromImage(composeBadgeIcon(m_services.baseIcon, counts)));
    m_icons.insert(counts, new QIcon(icon));
    m_services.setIcon(icon);
}

} // namespace Terminal
