/*
 * Draws the tab strip: a row of rounded tabs with a new-tab button at the right, each tab showing
 * a title, a close cross while under the pointer, and a badge, tint and outline for its terminal
 * activity. Presses, moves and releases turn into signals for selecting, closing, adding and
 * moving tabs; a move is requested once a pressed tab is dragged past the drag distance. File
 * drags are handed to the callbacks in m_dropPort (enter, answer, drop, leave), and the tab under
 * the drag is reported through dragEnteredTab and dragLeftTab. Each animated tab keeps a start
 * time on an elapsed timer, and one timer repaints while any tab animates. All geometry comes from
 * tabRect, which is worked out from the current width each time it is called.
 */
#include "ui/tab_strip.h"

#include "app/spring_loading.h"
#include "core/file_drop.h"
#include "core/localized_text.h"
#include "platform/appearance.h"
#include "ui/activity_indicators.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace Window::Ui {

using App::TerminalActivity;
namespace Indicators = ActivityIndicators;

namespace {

// The strip is tabHeight plus twice verticalPadding tall, 34 pixels, which is the height both size
// hints give.
constexpr int sidePadding = 5;
constexpr int verticalPadding = 4;
constexpr int tabHeight = 26;
constexpr int spacing = 4;
constexpr int newTabButtonSize = 26;
constexpr double cornerRadius = 9;
// Room kept on each side of a title for the close button and the badge while either
// shows; without them a title keeps only a narrow margin, so that a narrow tab, one of a
// dozen in a small window, still shows the start of its title rather than nothing.
constexpr int titlePadding = 24;
// For example, a 60-pixel tab gives its title 44 pixels while bare, but only 12 while hovered or
// busy.
constexpr int bareTitlePadding = 8;
constexpr int closeButtonSize = 16;
constexpr int closeButtonInset = 5;
constexpr int badgeSize = 14;
constexpr int badgeInset = 7;

// The colour is taken by value, so the caller's copy keeps its alpha; `alpha` runs from 0 to 1.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

struct Outline
{
    QColor color;
    double width = 0;
};

// A drop target outranks any terminal activity. Idle gives width 0, which paintEvent takes to mean
// no outline. Active tabs get the thicker line, for example 3.0 rather than 1.5 while running.
Outline stateOutline(const TabStripItem &item, const QColor &dropColor)
{
    if (item.isDropTarget)
        return {dropColor, 2};
    switch (item.activity) {
    case TerminalActivity::Running:
        return {App::ActivityColors::running(), item.isActive ? 3.0 : 1.5};
    case TerminalActivity::AwaitingUser:
        return {App::ActivityColors::waiting(), item.isActive ? 2.5 : 1.0};
    case TerminalActivity::Finished:
        return {App::ActivityColors::finished(), item.isActive ? 2.5 : 1.0};
    case TerminalActivity::Idle:
        break;
    }
    return {};
}

// Empty for Idle; toolTipAt only asks for a non-idle activity.
QString badgeHelp(TerminalActivity activity)
{
    switch (activity) {
    case TerminalActivity::Running:
        return Core::localizedText(QStringLiteral("ターミナルで処理中です"),
                                   QStringLiteral("Running in the terminal"));
    case TerminalActivity::AwaitingUser:
        return Core::localizedText(
            QStringLiteral("ターミナルが応答を待っています（クリックで確認）"),
            QStringLiteral("The terminal is waiting for you (click to see it)"));
    case TerminalActivity::Finished:
        return Core::localizedText(
            QStringLiteral("ターミナルの処理が終わりました（クリックで確認）"),
            QStringLiteral("The terminal has finished (click to see it)"));
    case TerminalActivity::Idle:
        break;
    }
    return {};
}

// indexAt also hit-tests against this shape, so a point in a rounded corner outside the curve
// belongs to no tab.
QPainterPath tabShape(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

// A line drawn inside the shape's edge.
void strokeInside(QPainter &painter, const QRectF &rect, const QColor &color, double width)
{
    // The pen is centred on its path, so shrinking the rect by half the width keeps the whole line
    // inside the tab. With width 2 the inset is 1 and the radius drops to 8, so the line follows
    // the fill's curve.
    const double inset = width / 2;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                            cornerRadius - inset);
}

} // namespace

TabStrip::TabStrip(QWidget *parent) : QWidget(parent)
{
    // Mouse tracking lets hover, and with it the close button, follow the pointer without a button
    // held.
    setMouseTracking(true);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Animation start times are measured on this clock, from construction.
    m_clock.start();
    m_animationTimer.setInterval(Indicators::frameIntervalMs);
    connect(&m_animationTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    const bool dark = Platform::isDark(palette());
    m_colors = {QColor(214, 214, 214),
                QColor(236, 236, 236),
                QColor(245, 245, 245),
                Qt::white,
                QColor(0, 0, 0, 31),
                palette().color(QPalette::Highlight),
                palette().color(QPalette::WindowText),
                palette().color(QPalette::PlaceholderText),
                dark};
}

// An equal list returns without repainting. A hovered id whose tab is gone is dropped, so
// titleRect and the close button stop treating a missing tab as hovered.
void TabStrip::setItems(const QList<TabStripItem> &items)
{
    if (items == m_items)
        return;
    m_items = items;
    if (m_hovered && std::none_of(m_items.cbegin(), m_items.cend(),
                                  [&](const TabStripItem &i) { return i.id == *m_hovered; }))
        m_hovered.reset();
    updateAnimation();
    update();
}

void TabStrip::setColors(const TabStripColors &colors)
{
    m_colors = colors;
    update();
}

void TabStrip::setPulseUnreadIcon(bool pulse)
{
    if (pulse == m_pulseUnreadIcon)
        return;
    // Removing the waiting tabs' start times lets updateAnimation give them a fresh start.
    m_pulseUnreadIcon = pulse;
    // Switching the pulse on starts it from full opacity.
    for (const TabStripItem &item : std::as_const(m_items)) {
        if (item.activity == TerminalActivity::AwaitingUser)
            m_animationStart.remove(item.id);
    }
    updateAnimation();
    update();
}

// Every animation starts when its state first shows and starts again when the state
// changes, so the running tint of a tab that turns inactive begins at its dimmest.
void TabStrip::updateAnimation()
{
    // The map is rebuilt on every call, so a tab that stops animating loses its start time and
    // begins from zero when it animates again.
    QHash<QUuid, AnimationStart> starts;
    for (const TabStripItem &item : std::as_const(m_items)) {
        const bool animated =
            item.activity == TerminalActivity::Running ||
            (item.activity == TerminalActivity::AwaitingUser && m_pulseUnreadIcon);
        if (!animated)
            continue;
        // The key differs for each pair of activity and active flag, so a change to either one
        // restarts the animation.
        const int state = int(item.activity) * 2 + (item.isActive ? 1 : 0);
        const auto known = m_animationStart.constFind(item.id);
        starts.insert(item.id, known != m_animationStart.cend() && known->state == state
                                   ? *known
                                   : AnimationStart{state, m_clock.elapsed()});
    }
    m_animationStart = starts;
    // The repaint timer runs only while some tab animates.
    if (!starts.isEmpty() && !m_animationTimer.isActive())
        m_animationTimer.start();
    else if (starts.isEmpty())
        m_animationTimer.stop();
}

// An unknown id, such as an idle or finished tab, gives 0 seconds.
double TabStrip::secondsSince(const QUuid &id) const
{
    const auto start = m_animationStart.constFind(id);
    return start == m_animationStart.cend() ? 0.0
                                            : double(m_clock.elapsed() - start->started) / 1000.0;
}

QSize TabStrip::sizeHint() const
{
    return {400, tabHeight + 2 * verticalPadding};
}

QSize TabStrip::minimumSizeHint() const
{
    // Room for the new-tab button alone; at this width each tab's share clamps to 0.
    return {2 * sidePadding + newTabButtonSize, tabHeight + 2 * verticalPadding};
}

QRect TabStrip::newTabButtonRect() const
{
    return {width() - sidePadding - newTabButtonSize, (height() - newTabButtonSize) / 2,
            newTabButtonSize, newTabButtonSize};
}

// The tabs share what the button leaves equally; long titles are cut, never scrolled.
QRect TabStrip::tabRect(int index) const
{
    const int count = int(m_items.size());
    if (index < 0 || index >= count)
        return {};
    // count × spacing also leaves a gap between the last tab and the button. For example, at width
    // 400 with 3 tabs: available = 400 − 10 − 26 − 12 = 352 and each = 117.33. Tab 1 then runs
    // from 5 + int(121.33) = 126 to 5 + int(238.67) = 243. Both edges come from the same unrounded
    // product, so neighbours stay 4 apart with no drift from rounding.
    const int available = width() - 2 * sidePadding - newTabButtonSize - count * spacing;
    const double each = std::max(0.0, double(available) / count);
    const int left = sidePadding + int(index * (each + spacing));
    const int right = sidePadding + int(index * (each + spacing) + each);
    return {left, (height() - tabHeight) / 2, right - left, tabHeight};
}

// The title keeps clear of the close button and the badge on both sides, so that it stays
// centred in the tab; a tab that shows neither gives it nearly its whole width.
QRect TabStrip::titleRect(int index) const
{
    // Hover or any activity widens the padding on both sides alike, so the title stays centred.
    const TabStripItem &item = m_items.at(index);
    const bool controls = m_hovered == item.id || item.activity != TerminalActivity::Idle;
    const int padding = controls ? titlePadding : bareTitlePadding;
    return tabRect(index).adjusted(padding, 0, -padding, 0);
}

QFont TabStrip::titleFont(const TabStripItem &item) const
{
    QFont font = this->font();
    // A fixed 12-pixel size, independent of the widget font. shownTitle measures with this same
    // font, so the elision matches what is painted.
    font.setPixelSize(12);
    font.setWeight(item.isActive ? QFont::DemiBold : QFont::Normal);
    return font;
}

QString TabStrip::shownTitle(int index) const
{
    const TabStripItem &item = m_items.at(index);
    // A narrow tab with controls can have a negative title width (40 − 48 = −8), so the width is
    // clamped at 0.
    return QFontMetrics(titleFont(item))
        .elidedText(item.title, Qt::ElideRight, std::max(0, titleRect(index).width()));
}

QRect TabStrip::closeButtonRect(int index) const
{
    const QRect tab = tabRect(index);
    // The button sits at the tab's left, vertically centred and one pixel lower.
    return {tab.left() + closeButtonInset, tab.center().y() - closeButtonSize / 2 + 1,
            closeButtonSize, closeButtonSize};
}

int TabStrip::indexAt(const QPoint &pos) const
{
    // Returns −1 in the gaps between tabs, over the new-tab button, and outside the rounded
    // corners.
    for (int i = 0; i < m_items.size(); ++i) {
        if (tabShape(tabRect(i)).contains(pos))
            return i;
    }
    return -1;
}

void TabStrip::paintEvent(QPaintEvent *)
{
    // Each tab's fill, tint, title, cross and badge are drawn between save and restore, so the
    // dimming and the badge pulse never carry over to the next tab.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_colors.bar);

    for (int i = 0; i < m_items.size(); ++i) {
        const TabStripItem &item = m_items.at(i);
        const QRectF r = tabRect(i);
        const bool hovered = m_hovered == item.id;
        const double seconds = secondsSince(item.id);
        painter.save();
        // An inactive tab whose terminal is busy steps back so the active one stands out.
        painter.setOpacity(item.isActive || item.activity == TerminalActivity::Idle ? 1.0 : 0.62);

        // Fill, with a soft shadow under the active tab.
        if (item.isActive) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 30));
            // The shadow is drawn before the fill, one pixel lower and half a pixel wider, so only
            // a rim shows below and at the sides.
            painter.drawRoundedRect(r.translated(0, 1).adjusted(-0.5, 0, 0.5, 0.5), cornerRadius,
                                    cornerRadius);
        }
        const QColor fill = item.isActive ? m_colors.active
                            : hovered     ? m_colors.hover
                                          : m_colors.tab;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(tabShape(r));

        // Activity tint.
        if (item.activity != TerminalActivity::Idle) {
            // Only an inactive running tab animates its tint; every other state uses a fixed
            // strength.
            double alpha = item.isActive ? 0.16 : 0.24;
            if (item.activity == TerminalActivity::Running && !item.isActive)
                alpha = Indicators::runningTintOpacity(seconds);
            painter.setBrush(withAlpha(App::ActivityColors::of(item.activity), alpha));
            painter.drawPath(tabShape(r));
        }
        if (item.isActive)
            strokeInside(painter, r, m_colors.activeBorder, 1);

        // Title, kept clear of the close button and the badge.
        painter.setFont(titleFont(item));
        painter.setPen(item.isActive ? m_colors.text : m_colors.secondaryText);
        painter.drawText(titleRect(i), Qt::AlignCenter | Qt::TextSingleLine, shownTitle(i));

        // Close button, visible only under the pointer.
        if (hovered)
            Indicators::paintCross(painter,
                                   QRectF(closeButtonRect(i)).adjusted(3.5, 3.5, -3.5, -3.5),
                                   m_colors.secondaryText, 1.6);

        // Badge.
        const QRectF badge(r.right() - badgeInset - badgeSize, r.center().y() - badgeSize / 2.0,
                           badgeSize, badgeSize);
        // The badge sits at the tab's right edge, mirroring the close button on the left.
        switch (item.activity) {
        case TerminalActivity::Running:
            Indicators::paintRunningIndicator(painter, badge, App::ActivityColors::running(),
                                              seconds);
            break;
        case TerminalActivity::AwaitingUser:
            // The pulse multiplies the current opacity, so it combines with the 0.62 dimming; the
            // restore below undoes it before the outline.
            painter.setOpacity(painter.opacity() *
                               Indicators::unreadPulseOpacity(seconds, m_pulseUnreadIcon));
            Indicators::paintBell(painter, badge.adjusted(1, 1, -1, -1),
                                  App::ActivityColors::waiting());
            break;
        case TerminalActivity::Finished:
            Indicators::paintCheckCircle(painter, badge.adjusted(1, 1, -1, -1),
                                         App::ActivityColors::finished());
            break;
        case TerminalActivity::Idle:
            break;
        }
        painter.restore();

        // The state outline lies over everything, at the tab's own opacity.
        const Outline outline = stateOutline(item, m_colors.dropOutline);
        // The outline is drawn after the restore, so it lies over the badge; its own save repeats
        // the dimming.
        if (outline.width > 0) {
            painter.save();
            painter.setOpacity(item.isActive || item.activity == TerminalActivity::Idle ? 1.0
                                                                                        : 0.62);
            strokeInside(painter, r, outline.color, outline.width);
            painter.restore();
        }
    }

    Indicators::paintPlus(painter, QRectF(newTabButtonRect()).adjusted(7, 7, -7, -7), m_colors.text,
                          1.6);
}

void TabStrip::setHovered(std::optional<QUuid> id)
{
    // Hover changes the title padding as well, so a repaint re-elides the title.
    if (id == m_hovered)
        return;
    m_hovered = id;
    update();
}

void TabStrip::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // While a pressed tab is held, moves reorder tabs and the hover stays where it was.
    if (m_pressedTab && (event->buttons() & Qt::LeftButton)) {
        moveDraggedTab(pos);
        return;
    }
    const int index = indexAt(pos);
    setHovered(index < 0 ? std::nullopt : std::optional<QUuid>(m_items.at(index).id));
}

// Once the pointer has gone the drag distance, the pressed tab takes the place of the
// tab under it, as tabs are reordered on the desktop.
void TabStrip::moveDraggedTab(const QPoint &pos)
{
    // Once m_movingTab is set, the distance check is skipped for the rest of the press. If the
    // pressed tab has left the list, nothing is requested.
    if (!m_movingTab && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_movingTab = true;
    const auto from =
        std::find_if(m_items.cbegin(), m_items.cend(),
                     [this](const TabStripItem &item) { return item.id == *m_pressedTab; });
    if (from == m_items.cend())
        return;
    const int to = placeAt(pos.x());
    if (to != int(from - m_items.cbegin()))
        Q_EMIT tabMoveRequested(*m_pressedTab, to);
}

// Returns the first tab whose right edge lies beyond x; any point further right, the button
// included, gives the last tab. With no tabs this would give −1, but moveDraggedTab returns before
// calling it then.
int TabStrip::placeAt(int x) const
{
    const int count = int(m_items.size());
    for (int i = 0; i < count; ++i) {
        if (x < tabRect(i).right())
            return i;
    }
    return count - 1;
}

void TabStrip::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the left button ends a press; tabSelected was already emitted on the press itself.
    if (event->button() == Qt::LeftButton) {
        m_pressedTab.reset();
        m_movingTab = false;
    }
}

void TabStrip::leaveEvent(QEvent *)
{
    // Leaving clears the hover, which hides the close button and narrows the title padding again.
    setHovered(std::nullopt);
}

void TabStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // The new-tab button is checked first, since it lies outside every tab.
    if (newTabButtonRect().contains(pos)) {
        Q_EMIT newTabRequested();
        return;
    }
    const int index = indexAt(pos);
    if (index < 0)
        return;
    // The tab is selected on the press itself, and the press is remembered so that later moves can
    // reorder it.
    const QUuid id = m_items.at(index).id;
    // The close button is all hit area, but only while it shows.
    if (m_hovered == id && closeButtonRect(index).contains(pos)) {
        Q_EMIT tabCloseRequested(id);
        return;
    }
    m_pressedTab = id;
    m_pressPos = pos;
    m_movingTab = false;
    Q_EMIT tabSelected(id);
}

QString TabStrip::toolTipAt(const QPoint &pos) const
{
    if (newTabButtonRect().contains(pos))
        return Core::localizedText(QStringLiteral("新しいタブ"), QStringLiteral("New Tab"));
    const int index = indexAt(pos);
    if (index < 0)
        return {};
    const TabStripItem &item = m_items.at(index);
    // The close tip is offered whether or not the button shows, while a click there only closes it
    // while the tab is hovered.
    if (closeButtonRect(index).contains(pos))
        return Core::localizedText(QStringLiteral("タブを閉じる"), QStringLiteral("Close Tab"));
    const QRect tab = tabRect(index);
    // The badge's hit area spans the tab's full height and its inset, out to the tab's right edge.
    const QRect badge(tab.right() - badgeInset - badgeSize, tab.top(), badgeSize + badgeInset,
                      tab.height());
    if (badge.contains(pos) && item.activity != TerminalActivity::Idle)
        return badgeHelp(item.activity);
    return item.help;
}

bool TabStrip::event(QEvent *event)
{
    // Empty text hides any tip already shown and ignores the event; either way the event counts as
    // handled.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void TabStrip::setDragTab(std::optional<QUuid> id)
{
    if (id == m_dragTab)
        return;
    // The old tab is reported as left before the new one is entered.
    const std::optional<QUuid> previous = m_dragTab;
    m_dragTab = id;
    if (previous)
        Q_EMIT dragLeftTab(*previous);
    if (id)
        Q_EMIT dragEnteredTab(*id);
}

void TabStrip::dragEnterEvent(QDragEnterEvent *event)
{
    // Without an enter callback, or when it refuses, the drag is ignored at entry, so no move
    // events follow.
    if (!m_dropPort.enter || !m_dropPort.enter(event->mimeData())) {
        event->ignore();
        return;
    }
    // When the entered tab refuses but the source can copy, the strip still accepts, so move
    // events keep coming for the other tabs.
    if (answerDrag(event) || !event->possibleActions().testFlag(Qt::CopyAction))
        return;
    // Another tab may take what the one it entered at refuses: the strip stays the drag's
    // target, taking it for now (the next move answers for its tab).
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TabStrip::dragMoveEvent(QDragMoveEvent *event)
{
    answerDrag(event);
}

// Resting on any tab springs it forward; a drop there is taken as its folder allows. While
// the answer is being worked out the drag is taken as a copy for now (a drop is refused
// until the answer is in).
bool TabStrip::answerDrag(QDropEvent *event)
{
    // Outside any tab the answer is IgnoreAction. An answer still pending (nullopt) falls back to
    // a copy when the source allows one.
    const int index = indexAt(event->position().toPoint());
    setDragTab(index < 0 ? std::nullopt : std::optional<QUuid>(m_items.at(index).id));
    const Qt::DropActions allowed = event->possibleActions();
    const std::optional<Qt::DropAction> known =
        index < 0 || !m_dropPort.answer ? std::optional(Qt::IgnoreAction)
                                        : m_dropPort.answer(m_items.at(index).id, allowed);
    const Qt::DropAction action =
        known.value_or(allowed.testFlag(Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

void TabStrip::dragLeaveEvent(QDragLeaveEvent *)
{
    // The tab is reported as left before the port hears the drag leave the strip.
    setDragTab(std::nullopt);
    if (m_dropPort.leave)
        m_dropPort.leave();
}

void TabStrip::dropEvent(QDropEvent *event)
{
    // The leave callback runs after every drop, taken or refused, so the port's hover state ends
    // with the drag.
    const int index = indexAt(event->position().toPoint());
    // The drag is over once it dropped, whether or not the tab takes it.
    m_dragTab.reset();
    const Qt::DropAction reported =
        index < 0 || !m_dropPort.drop
            ? Qt::IgnoreAction
            : m_dropPort.drop(m_items.at(index).id, event->possibleActions());
    if (m_dropPort.leave)
        m_dropPort.leave();
    if (reported == Qt::IgnoreAction) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(reported);
    event->accept();
}

} // namespace Window::Ui
