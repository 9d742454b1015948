/*
 * Holds a terminal's screen and drives it from program output. Bytes pass through the parser to
 * the executor, which edits the screen and reports bells, replies, titles, colour and OSC requests
 * through the nested Host. Each call that may change content ends in endFeed. endFeed collects the
 * change flags, drops a selection whose watched lines were rewritten, and emits contentsChanged at
 * most once. Theme colours and colours set by the program are kept apart and merged into the
 * colours in use.
 */
#include "terminal/emulator.h"

#include "vt_executor.h"
#include "vt_parser.h"

#include <algorithm>
#include <utility>

namespace Terminal {

// Carries what the executor reports beyond the screen to the emulator's signals, colours
// and OSC handlers.
class Emulator::Host final : public VtExecutorHost
{
public:
    explicit Host(Emulator &emulator) : m_emulator(emulator) {}

    void bell() override { Q_EMIT m_emulator.bellRang(); }
    void respond(const QByteArray &bytes) override { Q_EMIT m_emulator.responseReady(bytes); }
    void titleChanged(const QString &title) override { Q_EMIT m_emulator.titleChanged(title); }
    void cursorVisibilityChanged(bool visible) override
    {
        Q_EMIT m_emulator.cursorVisibilityChanged(visible);
    }
    void osc(int command, QByteArrayView payload, QByteArrayView terminator) override
    {
        // Colour commands go to the program-colour layer. Any other command reaches the handler
        // set with setOscHandler, and a command with no handler or an empty one is ignored.
        if (ProgramColors::handles(command))
            return m_emulator.applyColorRequest(command, payload, terminator);
        const auto handler = m_emulator.m_oscHandlers.constFind(command);
        if (handler != m_emulator.m_oscHandlers.constEnd() && *handler)
            (*handler)(payload);
    }
    void fullReset() override
    {
        // A full reset drops every colour the program set, returning to the theme's colours.
        m_emulator.m_programColors.clear();
        m_emulator.updateColors();
    }
    void repaintAll() override
    {
        // Invalidating and setting the flag makes the next endFeed report a change even when no
        // cell was written.
        m_emulator.m_screen.invalidate();
        m_emulator.m_changed = true;
    }

private:
    Emulator &m_emulator;
};

// Sizes below one become one. The screen takes rows first and columns second, the reverse of this
// constructor.
Emulator::Emulator(int columns, int rows, QObject *parent)
    : QObject(parent), m_screen(std::max(rows, 1), std::max(columns, 1)),
      m_host(std::make_unique<Host>(*this)), m_parser(std::make_unique<VtParser>()),
      m_executor(std::make_unique<VtExecutor>(m_screen, *m_host))
{
}

Emulator::~Emulator() = default;

void Emulator::feed(QByteArrayView bytes)
{
    m_parser->feed(bytes, *m_executor);
    endFeed();
}

void Emulator::resize(int columns, int rows)
{
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    // A resize to the current size returns early and keeps the selection.
    if (columns == m_screen.columns() && rows == m_screen.rows())
        return;
    // A real resize clears the selection before the executor changes the screen, since the
    // selected positions may no longer hold the same text.
    clearSelection();
    m_executor->resize(rows, columns);
    m_changed = true;
    endFeed();
}

QString Emulator::rowText(int row) const
{
    return m_screen.line(row).text();
}

QStringList Emulator::visibleLines(int scrollOffset) const
{
    QStringList lines;
    lines.reserve(m_screen.rows());
    for (int row = 0; row < m_screen.rows(); ++row)
        lines.append(m_screen.visibleLine(row, scrollOffset).text());
    return lines;
}

const ScreenLine &Emulator::visibleLine(int row, int scrollOffset) const
{
    return m_screen.visibleLine(row, scrollOffset);
}

void Emulator::setScrollbackLimit(int lines)
{
    m_screen.setScrollbackLimit(lines);
    m_changed = true;
    endFeed();
}

int Emulator::keyboardEnhancementFlags() const
{
    return m_executor->keyboardFlags();
}

bool Emulator::isCursorVisible() const
{
    return m_executor->modes().cursorVisible;
}

bool Emulator::isCursorBlinking() const
{
    return m_executor->modes().cursorBlinking;
}

CursorShape Emulator::cursorShape() const
{
    return m_executor->modes().cursorShape;
}

bool Emulator::isReverseVideo() const
{
    return m_executor->modes().reverseVideo;
}

QString Emulator::title() const
{
    return m_executor->title();
}

QString Emulator::iconName() const
{
    return m_executor->iconName();
}

bool Emulator::isApplicationCursorKeys() const
{
    return m_executor->modes().applicationCursorKeys;
}

bool Emulator::isBracketedPaste() const
{
    return m_executor->modes().bracketedPaste;
}

MouseTracking Emulator::mouseTracking() const
{
    return m_executor->modes().mouse;
}

InputModes Emulator::inputModes() const
{
    const VtExecutor::Modes &modes = m_executor->modes();
    return {modes.applicationCursorKeys, modes.bracketedPaste,         keyboardEnhancementFlags(),
            modes.applicationKeypad,     modes.numLockOverridesKeypad, modes.focusReporting};
}

void Emulator::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    if (m_executor->modes().focusReporting)
        Q_EMIT responseReady(focused ? QByteArrayLiteral("\x1b[I") : QByteArrayLiteral("\x1b[O"));
}

void Emulator::startSelection(LinePosition anchor, SelectionUnit unit)
{
    m_selection.start(anchor, unit);
    watchSelection();
    Q_EMIT selectionChanged();
}

void Emulator::extendSelection(LinePosition extent)
{
    // Extending without an active selection does nothing.
    if (!m_selection.isActive())
        return;
    m_selection.extend(extent);
    watchSelection();
    Q_EMIT selectionChanged();
}

void Emulator::selectAll()
{
    // The empty rows under the last text would only add line feeds to what is copied.
    int lastRow = m_screen.cursorRow();
    for (int row = m_screen.rows() - 1; row > lastRow; --row) {
        if (!m_screen.line(row).text().isEmpty()) {
            lastRow = row;
            break;
        }
    }
    // Line numbers are absolute. The visible top is firstRowNumber, so the oldest kept line is
    // that number minus the scroll-back count.
    const qint64 oldest = m_screen.firstRowNumber() - m_screen.scrollbackCount();
    m_selection.start({oldest, 0}, SelectionUnit::Line);
    m_selection.extend({m_screen.firstRowNumber() + lastRow, 0});
    watchSelection();
    Q_EMIT selectionChanged();
}

void Emulator::clearSelection()
{
    if (!m_selection.isActive())
        return;
    m_selection.clear();
    m_screen.unwatch();
    Q_EMIT selectionChanged();
}

void Emulator::setColors(const TerminalColors &colors)
{
    // Setting the same theme again neither repaints nor emits.
    if (colors == m_themeColors)
        return;
    m_themeColors = colors;
    updateColors();
    endFeed();
}

void Emulator::applyColorRequest(int command, QByteArrayView payload, QByteArrayView terminator)
{
    const ProgramColors::Outcome outcome =
        m_programColors.apply(command, payload, m_themeColors, terminator);
    // A colour query is answered through responseReady even when nothing changed.
    if (outcome.changed)
        updateColors();
    if (!outcome.answer.isEmpty())
        Q_EMIT responseReady(outcome.answer);
}

void Emulator::updateColors()
{
    // Program colours lie over the theme, so a new theme shows through wherever the program set
    // nothing.
    m_colors = m_programColors.over(m_themeColors);
    m_screen.invalidate();
    m_changed = true;
}

void Emulator::setOscHandler(int command, OscHandler handler)
{
    m_oscHandlers.insert(command, std::move(handler));
}

void Emulator::watchSelection()
{
    // The selected lines are watched so that endFeed can tell when output rewrites them.
    m_screen.watch(m_selection.first(m_screen).line, m_selection.last(m_screen).line);
}

void Emulator::endFeed()
{
    if (m_executor->takeChanged())
        m_changed = true;
    // A selection whose lines changed is cleared, which also emits selectionChanged.
    if (m_selection.isActive() && m_screen.changedInWatch())
        clearSelection();
    if (!m_changed)
        return;
    // The flag is reset before emitting, so each batch of changes gives exactly one
    // contentsChanged.
    m_changed = false;
    Q_EMIT contentsChanged();
}

} // namespace Terminal
