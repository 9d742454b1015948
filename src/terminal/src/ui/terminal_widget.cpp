#include "terminal/ui/terminal_widget.h"

#include "composition_painter.h"
#include "core/logging.h"
#include "core/monospaced_font.h"
#include "row_painter.h"
#include "terminal/emulator.h"
#include "terminal/key_encoder.h"
#include "terminal/pty_bridge.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace Terminal::Ui {
namespace {

using namespace std::chrono_literals;

constexpr auto blinkInterval = 500ms;
// Fallback fonts are loaded this long after the view shows or changes its font: after
// the shell's first prompt has usually been painted, before output usually arrives.
constexpr auto fallbackFontDelay = 500ms;
// How long a paint may go on drawing glyphs for the first time: the rest of a screen
// of known glyphs, the output read meanwhile and the frame sent to the display still
// have to fit before a key typed meanwhile waits noticeably long. A few glyphs are
// drawn whatever the time, so that a busy machine still fills the screen in.
constexpr auto newGlyphTime = 8ms;
constexpr int newGlyphsAlways = 8;
// A wheel notch scrolls three lines, as in common terminals.
constexpr int linesPerNotch = 3;
constexpr int angleUnitsPerNotch = 120;

// Whether Num Lock was on for a key. Qt does not say; the native modifiers of X and of
// xkbcommon keep it as Mod2. Where nothing tells, it counts as on, as it usually is.
bool isNumLockOn(const QKeyEvent &event)
{
    constexpr quint32 mod2 = 0x10;
    static const bool platformTells = QGuiApplication::platformName() == QLatin1String("xcb") ||
                                      QGuiApplication::platformName().startsWith(u"wayland");
    return !platformTells || (event.nativeModifiers() & mod2) != 0;
}

} // namespace

TerminalWidget::TerminalWidget(Emulator &emulator, PtyBridge *bridge, QWidget *parent)
    : QWidget(parent), m_emulator(emulator), m_bridge(bridge)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);
    // A terminal's rows are laid out from the left whatever the interface language:
    // the screen's columns are the program's, not text to be mirrored.
    setLayoutDirection(Qt::LeftToRight);
    m_metrics = std::make_unique<CellMetrics>(CellMetrics::forFont(Core::monospacedFont(), 1.0));
    repaintWhenGlyphsFound();
    m_blinkTimer.setInterval(blinkInterval);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blinkPhaseOn = !m_blinkPhaseOn;
        update(cursorRect().toAlignedRect());
    });
    m_fallbackFontTimer.setSingleShot(true);
    m_fallbackFontTimer.setInterval(fallbackFontDelay);
    connect(&m_fallbackFontTimer, &QTimer::timeout, this,
            [this] { loadFallbackFonts(*m_metrics); });
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_repaintTimer, &QTimer::timeout, this, &TerminalWidget::repaintChanged);
    connect(&emulator, &Emulator::contentsChanged, this, &TerminalWidget::contentsChanged);
    connect(&emulator, &Emulator::selectionChanged, this, qOverload<>(&QWidget::update));
    connect(&emulator, &Emulator::cursorVisibilityChanged, this, qOverload<>(&QWidget::update));
}

TerminalWidget::~TerminalWidget() = default;

void TerminalWidget::setTerminalFont(const QFont &font, qreal lineSpacing)
{
    *m_metrics = CellMetrics::forFont(font, lineSpacing);
    repaintWhenGlyphsFound();
    if (isVisible())
        m_fallbackFontTimer.start();
    updateGeometry();
    fitScreenToSize();
    update();
}

void TerminalWidget::repaintWhenGlyphsFound()
{
    // Characters drawn with the cell's font while their own font was looked for are
    // anywhere on the screen.
    m_metrics->glyphs->setFoundHandler([this] { update(); });
}

QSizeF TerminalWidget::cellSize() const
{
    return {m_metrics->cellWidth, m_metrics->cellHeight};
}

void TerminalWidget::setCursorBlinking(bool blinking)
{
    m_blinking = blinking;
    restartBlinking();
}

int TerminalWidget::scrollOffset() const
{
    return m_viewport.offset(m_emulator.screen());
}

void TerminalWidget::copySelection()
{
    const QString text = m_emulator.selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TerminalWidget::selectAll()
{
    m_emulator.selectAll();
    offerSelection();
}

void TerminalWidget::offerSelection()
{
    const QString text = m_emulator.selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text, m_selectionClipboard);
}

void TerminalWidget::pasteClipboard()
{
    paste(QClipboard::Clipboard);
}

void TerminalWidget::paste(QClipboard::Mode mode)
{
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!m_bridge || text.isEmpty())
        return;
    showLiveScreen();
    m_bridge->paste(text);
}

void TerminalWidget::showLiveScreen()
{
    m_viewport.scrollToBottom();
    update();
}

QSize TerminalWidget::sizeHint() const
{
    return QSizeF(80 * m_metrics->cellWidth + 2 * textMargin,
                  24 * m_metrics->cellHeight + 2 * textMargin)
        .toSize();
}

QVariant TerminalWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // The candidate window opens at the caret inside the marked text.
        if (isComposing())
            return compositionLayout()
                .caretRect(m_compositionCaret, m_metrics->cellWidth, m_metrics->cellHeight)
                .translated(textMargin, textMargin)
                .toAlignedRect();
        return cursorRect().toAlignedRect();
    case Qt::ImFont:
        return m_metrics->regular;
    case Qt::ImHints:
        // A shell wants its words as typed: no capitals or predictions of its own.
        return int(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    case Qt::ImSurroundingText:
        return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

bool TerminalWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (terminalKeepsKey(key->key(), key->modifiers())) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TerminalWidget::paintEvent(QPaintEvent *event)
{
    m_repaintPacer.painted(RepaintPacer::Clock::now());
    m_metrics->glyphs->startPaint(GlyphCache::Clock::now() + newGlyphTime, newGlyphsAlways);
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight);
    const TerminalColors &colors = m_emulator.colors();
    painter.save();
    painter.translate(textMargin, textMargin);
    fillAroundCells(painter, colors.background);
    const int offset = scrollOffset();
    const Screen &screen = m_emulator.screen();
    const qint64 topLine = screen.firstRowNumber() - offset;
    const Selection &selection = m_emulator.selection();
    LinePosition first{1, 0};
    LinePosition last{0, 0};
    if (selection.isActive()) {
        first = selection.first(screen);
        last = selection.last(screen);
    }
    for (int row = 0; row < m_emulator.rows(); ++row) {
        const qreal top = row * m_metrics->cellHeight;
        const QRectF rowRect(0, textMargin + top, width(), m_metrics->cellHeight);
        if (!event->region().intersects(rowRect.toAlignedRect()))
            continue;
        const qint64 number = topLine + row;
        SelectedColumns selected;
        if (number >= first.line && number <= last.line) {
            selected.first = number == first.line ? first.column : 0;
            selected.last = number == last.line ? last.column : std::numeric_limits<int>::max();
        }
        paintRow(painter, m_emulator.visibleLine(row, offset), m_emulator.columns(), top,
                 *m_metrics, colors, m_emulator.isReverseVideo(), selected);
    }
    const bool composing = isComposing();
    if (composing)
        paintComposition(painter, compositionLayout(), *m_metrics, colors, devicePixelRatioF());
    painter.restore();
    if (!composing)
        paintCursor(painter);
    // The characters left out come in the next paint, after the events waiting now.
    if (m_metrics->glyphs->hasDeferred())
        QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void TerminalWidget::fillAroundCells(QPainter &painter, const QColor &background) const
{
    // Rows paint every one of their cells, backgrounds included: clearing the cells
    // first would fill the whole view twice a frame. Only the margins and what the grid
    // leaves free are filled here, with the edges the rows use.
    const qreal cellsRight = m_emulator.columns() * m_metrics->cellWidth;
    const qreal cellsBottom = m_emulator.rows() * m_metrics->cellHeight;
    // The painter stands at the first cell: the widget runs from -textMargin to these.
    const qreal right = width() - textMargin;
    const qreal bottom = height() - textMargin;
    const auto fill = [&](qreal left, qreal top, qreal toRight, qreal toBottom) {
        if (toRight > left && toBottom > top)
            painter.fillRect(QRectF(left, top, toRight - left, toBottom - top), background);
    };
    fill(-textMargin, -textMargin, right, 0);
    fill(-textMargin, 0, 0, bottom);
    fill(cellsRight, 0, right, bottom);
    fill(0, cellsBottom, std::min(cellsRight, right), bottom);
}

CompositionLayout TerminalWidget::compositionLayout() const
{
    const int row = m_emulator.cursorRow() + scrollOffset();
    return layoutComposition(m_composition, m_emulator.cursorColumn(), row * m_metrics->cellHeight,
                             m_emulator.columns(), height() - 2 * textMargin, m_metrics->cellWidth,
                             m_metrics->cellHeight);
}

void TerminalWidget::paintCursor(QPainter &painter)
{
    const int row = m_emulator.cursorRow() + scrollOffset();
    m_paintedCursorRow = row;
    if (!m_emulator.isCursorVisible() || row >= m_emulator.rows())
        return;
    const QRectF area = cursorRect();
    const TerminalColors &colors = m_emulator.colors();
    if (!hasFocus()) {
        painter.setPen(colors.cursor);
        painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    if (m_blinking && !m_blinkPhaseOn)
        return;
    const qreal bar = std::max<qreal>(2.0, m_metrics->cellWidth / 8);
    switch (m_emulator.cursorShape()) {
    case CursorShape::Bar:
        painter.fillRect(QRectF(area.left(), area.top(), bar, area.height()), colors.cursor);
        return;
    case CursorShape::Underline:
        painter.fillRect(QRectF(area.left(), area.bottom() - bar, area.width(), bar),
                         colors.cursor);
        return;
    case CursorShape::Block:
        break;
    }
    painter.fillRect(area, colors.cursor);
    // Drawn as the rows are: laying the character out as text would look for a fallback
    // font on this thread whenever the cursor stands on a script not seen before.
    painter.save();
    painter.translate(textMargin, textMargin);
    paintCellCharacter(painter, m_emulator.screen().line(m_emulator.cursorRow()),
                       m_emulator.cursorColumn(), row * m_metrics->cellHeight, *m_metrics,
                       colors.cursorText);
    painter.restore();
}

QRectF TerminalWidget::cursorRect() const
{
    const int column = m_emulator.cursorColumn();
    const int row = m_emulator.cursorRow() + scrollOffset();
    const int cells =
        m_emulator.screen().line(m_emulator.cursorRow()).cell(column).width == 2 ? 2 : 1;
    return {textMargin + column * m_metrics->cellWidth, textMargin + row * m_metrics->cellHeight,
            cells * m_metrics->cellWidth, m_metrics->cellHeight};
}

void TerminalWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitScreenToSize();
}

void TerminalWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_fallbackFontTimer.start();
    }
    fitScreenToSize();
}

void TerminalWidget::fitScreenToSize()
{
    // Until it is shown a widget has no size of its own (a new one is 100 by 30 pixels):
    // a program told that size would draw its prompt for a dozen columns.
    if (!isVisible())
        return;
    const int columns =
        std::max(1, static_cast<int>((width() - 2 * textMargin) / m_metrics->cellWidth));
    const int rows =
        std::max(1, static_cast<int>((height() - 2 * textMargin) / m_metrics->cellHeight));
    if (m_bridge)
        m_bridge->resize(columns, rows);
    else
        m_emulator.resize(columns, rows);
}

void TerminalWidget::contentsChanged()
{
    const Damage damage = m_emulator.takeDamage();
    announceCursorRectangle();
    // Marked text stands over rows that the output need not touch, and moves with
    // the cursor.
    if (!m_viewport.isFollowingOutput() || isComposing()) {
        m_changedRegion = rect();
    } else {
        const auto addRows = [&](int first, int end) {
            if (first >= 0 && end > first)
                m_changedRegion += QRectF(0, textMargin + first * m_metrics->cellHeight, width(),
                                          (end - first) * m_metrics->cellHeight)
                                       .toAlignedRect();
        };
        // Rows changed side by side (all of them, while output scrolls) join into one
        // rectangle: the region grows by a few rectangles per block of output, not by
        // one per row.
        const int damaged = static_cast<int>(damage.rows.size());
        for (int row = 0; row < damaged; ++row) {
            if (!damage.rows[row])
                continue;
            const int first = row;
            while (row < damaged && damage.rows[row])
                ++row;
            addRows(first, row);
        }
        addRows(m_paintedCursorRow, m_paintedCursorRow + 1);
        addRows(m_emulator.cursorRow(), m_emulator.cursorRow() + 1);
    }
    if (m_repaintTimer.isActive())
        return;
    if (const QScreen *shown = screen())
        m_repaintPacer.setFrame(RepaintPacer::frameForRefreshRate(shown->refreshRate()));
    const auto delay = m_repaintPacer.delayForChange(RepaintPacer::Clock::now());
    if (delay == RepaintPacer::Clock::duration::zero())
        return repaintChanged();
    m_repaintTimer.start(std::chrono::ceil<std::chrono::milliseconds>(delay));
}

void TerminalWidget::repaintChanged()
{
    update(m_changedRegion);
    m_changedRegion = QRegion();
}

void TerminalWidget::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool controlShift = (modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier);
    if (controlShift && event->key() == Qt::Key_C)
        return copySelection();
    if (controlShift && event->key() == Qt::Key_V)
        return pasteClipboard();
    // Shift+Insert pastes what the middle button pastes, as in xterm and its kin.
    if (modifiers == Qt::ShiftModifier && event->key() == Qt::Key_Insert)
        return paste(m_selectionClipboard);
    if (modifiers == Qt::ShiftModifier &&
        (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        const int page = std::max(1, m_emulator.rows() - 1);
        return scrollBy(event->key() == Qt::Key_PageUp ? page : -page);
    }
    const QByteArray bytes = encodeKey(
        {event->key(), modifiers, event->text(), isNumLockOn(*event)}, m_emulator.inputModes());
    if (!m_bridge || bytes.isEmpty()) {
        event->ignore();
        return;
    }
    typeBytes(bytes);
}

void TerminalWidget::typeBytes(const QByteArray &bytes)
{
    m_viewport.scrollToBottom();
    restartBlinking();
    send(bytes);
}

void TerminalWidget::send(const QByteArray &bytes)
{
    if (!m_bridge)
        return;
    m_bridge->send(bytes);
    update();
}

void TerminalWidget::scrollBy(int lines)
{
    m_viewport.scrollBy(m_emulator.screen(), lines);
    update();
}

LinePosition TerminalWidget::positionAt(const QPointF &widgetPoint) const
{
    const QPointF point = widgetPoint - QPointF(textMargin, textMargin);
    const int row = std::clamp(static_cast<int>(std::floor(point.y() / m_metrics->cellHeight)), 0,
                               m_emulator.rows() - 1);
    const int column = std::clamp(static_cast<int>(std::floor(point.x() / m_metrics->cellWidth)), 0,
                                  m_emulator.columns() - 1);
    return {m_emulator.screen().firstRowNumber() - scrollOffset() + row, column};
}

void TerminalWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton)
        return paste(m_selectionClipboard);
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const bool thirdClick = event->timestamp() - m_lastDoubleClick <=
                            static_cast<quint64>(QApplication::doubleClickInterval());
    if (m_lastDoubleClick != 0 && thirdClick) {
        m_emulator.startSelection(positionAt(event->position()), SelectionUnit::Line);
        m_selecting = true;
        m_lastDoubleClick = 0;
        return;
    }
    m_emulator.clearSelection();
    m_pressPoint = event->position();
    m_selecting = false;
}

void TerminalWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (!m_selecting) {
        if ((event->position() - m_pressPoint).manhattanLength() <
            QApplication::startDragDistance())
            return;
        m_emulator.startSelection(positionAt(m_pressPoint), SelectionUnit::Character);
        m_selecting = true;
    }
    m_emulator.extendSelection(positionAt(event->position()));
}

void TerminalWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_selecting = false;
    offerSelection();
}

void TerminalWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_emulator.startSelection(positionAt(event->position()), SelectionUnit::Word);
    m_selecting = true;
    m_lastDoubleClick = std::max<quint64>(event->timestamp(), 1);
}

void TerminalWidget::wheelEvent(QWheelEvent *event)
{
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / angleUnitsPerNotch;
    m_wheelRemainder %= angleUnitsPerNotch;
    if (notches == 0)
        return;
    const QByteArray bytes = m_viewport.wheel(m_emulator, notches * linesPerNotch);
    if (!bytes.isEmpty())
        send(bytes);
    update();
}

void TerminalWidget::inputMethodEvent(QInputMethodEvent *event)
{
    event->accept();
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        if (m_bridge && m_bridge->isDiscardingInput()) {
            // A key that switches the input source is being handed over: what the input
            // method commits for it is a by-product, and the composition stays as it is.
            qCInfo(lcTerminalKeys) << "input-method text dropped while switching";
            return;
        }
        setComposition({}, 0);
        typeBytes(commit.toUtf8());
    }
    int caret = int(event->preeditString().size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            caret = std::clamp(attribute.start, 0, caret);
    }
    setComposition(event->preeditString(), caret);
}

void TerminalWidget::setComposition(const QString &text, int caret)
{
    if (text == m_composition && caret == m_compositionCaret)
        return;
    if (m_composition.isEmpty() && !text.isEmpty())
        m_viewport.scrollToBottom();
    m_composition = text;
    m_compositionCaret = caret;
    update();
    announceCursorRectangle();
}

void TerminalWidget::announceCursorRectangle()
{
    // The input method places its candidate window there; it learns of a move only
    // when told.
    if (!hasFocus())
        return;
    const QRect rectangle = inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (rectangle == m_announcedCursor)
        return;
    m_announcedCursor = rectangle;
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TerminalWidget::commitComposition()
{
    QGuiApplication::inputMethod()->commit();
}

void TerminalWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Qt gives the input method the whole state on a focus change; later moves are
    // told from here.
    m_announcedCursor = inputMethodQuery(Qt::ImCursorRectangle).toRect();
    restartBlinking();
    m_emulator.setFocused(true);
}

void TerminalWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Qt asks the input method to commit when the focus leaves; marked text it drops
    // instead must not stay drawn over the cells. A popup (the context menu) takes the
    // focus only for a moment and leaves the composition alone.
    if (event->reason() != Qt::PopupFocusReason) {
        setComposition({}, 0);
        m_emulator.setFocused(false);
    }
    restartBlinking();
}

bool TerminalWidget::focusNextPrevChild(bool)
{
    // Tab belongs to the shell (completion), not to focus movement.
    return false;
}

void TerminalWidget::restartBlinking()
{
    m_blinkPhaseOn = true;
    if (m_blinking && hasFocus())
        m_blinkTimer.start();
    else
        m_blinkTimer.stop();
    update(cursorRect().toAlignedRect());
}

} // namespace Terminal::Ui
