#include "terminal/emulator.h"

#include "pen_changes.h"
#include "vterm_adapter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

namespace Terminal {

// Receives what the scanner and the parser report and applies it to the emulator.
class Emulator::Events final : public ParserListener, public ScannerSink
{
public:
    explicit Events(Emulator &emulator) : m_emulator(emulator) {}

    void passThrough(QByteArrayView bytes) override
    {
        m_passing = bytes;
        m_lastPut.fresh = false;
        m_emulator.m_parser->write(bytes);
    }
    void sequence(const ScannedSequence &sequence) override
    {
        // The parser's fill puts characters without making them the one REP repeats.
        if (sequence.kind == ScannedSequence::Kind::ScreenAlignment)
            m_repeatWidth = 0;
        else
            m_emulator.applySequence(sequence);
    }
    bool canRepeat() const override { return m_repeatWidth > 0; }
    qsizetype putPlainText(QByteArrayView first, QByteArrayView rest) override;
    void passThroughStandIn(char32_t original, QByteArrayView standIn) override
    {
        m_lastPut.fresh = false;
        m_standInFor = original;
        m_emulator.m_parser->write(standIn);
        m_standInFor = 0;
    }

    void putGlyph(int row, int column, const char32_t *codes, int count, int width) override
    {
        m_lastPut = {row, column, width, count == 1 ? codes[0] : 0, true};
        m_repeatWidth = width;
        noteWrap(row, column, width);
        // Both stand-ins lie above every character most output holds: one comparison
        // lets the rest through.
        static_assert(SequenceScanner::narrowStandIn >= SequenceScanner::wideStandIn);
        if (codes[0] >= SequenceScanner::wideStandIn &&
            (codes[0] == SequenceScanner::wideStandIn ||
             codes[0] == SequenceScanner::narrowStandIn))
            return putStandIn(row, column, codes, count, width);
        screen().putGlyph(row, column, codes, count, width);
        m_emulator.m_changed = true;
    }
    void moveCursor(int row, int column) override
    {
        if (m_wrap.armed && (row != m_wrap.cursorRow || column != m_wrap.cursorColumn))
            m_wrap.armed = false;
        screen().setCursor(row, column);
        m_emulator.m_changed = true;
    }
    void scrollRect(const CellRect &rect, int downward, int rightward) override
    {
        m_lastPut.fresh = false;
        screen().scrollRect(rect, downward, rightward);
        m_emulator.m_changed = true;
    }
    void moveRect(const CellRect &destination, const CellRect &source) override
    {
        m_lastPut.fresh = false;
        screen().moveRect(destination, source);
        m_emulator.m_changed = true;
    }
    void erase(const CellRect &rect) override
    {
        m_lastPut.fresh = false;
        screen().erase(rect);
        m_emulator.m_changed = true;
    }
    void penChanged(const CellAttributes &pen) override
    {
        m_emulator.m_parserPen = pen;
        m_emulator.applyPenExtras();
    }
    void modeChanged(ParserMode mode, int value) override;
    void titleChanged(const QString &title) override
    {
        m_emulator.m_title = title;
        Q_EMIT m_emulator.titleChanged(title);
    }
    void iconNameChanged(const QString &name) override { m_emulator.m_iconName = name; }
    void bell() override { Q_EMIT m_emulator.bellRang(); }
    CursorShift resized(int rows, int columns) override
    {
        m_lastPut.fresh = false;
        m_emulator.m_changed = true;
        const bool afterLastColumn = m_wrap.armed && m_wrap.end >= screen().columns();
        const bool widthChanges = columns != screen().columns();
        const CursorShift shift = screen().resize(rows, columns, afterLastColumn);
        if (!widthChanges)
            return shift;
        // A new width ends the parser's wait at the last column; where the rewrapped line
        // filled its last row, the cursor waits at the start of the next one instead.
        m_wrap.armed = shift.continuesLine;
        m_wrap.end = columns;
        m_wrap.cursorRow = screen().cursorRow();
        m_wrap.cursorColumn = screen().cursorColumn();
        return shift;
    }
    void osc(int command, QByteArrayView payload) override
    {
        // The scanner hands every string over whole, with its terminator: an answer ends
        // the way the request did.
        if (ProgramColors::handles(command))
            return m_emulator.applyColorRequest(command, payload,
                                                m_passing.endsWith('\x07') ? "\x07" : "\x1b\\");
        const auto handler = m_emulator.m_oscHandlers.constFind(command);
        if (handler != m_emulator.m_oscHandlers.constEnd() && *handler)
            (*handler)(payload);
    }
    void output(QByteArrayView bytes) override
    {
        Q_EMIT m_emulator.responseReady(bytes.toByteArray());
    }

private:
    Screen &screen() { return m_emulator.m_screen; }

    // The parser reports no soft wraps: a character put at the start of a row, right
    // after one that left too little room in the row above and with no cursor movement
    // between, is the text running on, and the row above is marked wrapped.
    void noteWrap(int row, int column, int width)
    {
        if (column == 0 && row > 0 && m_wrap.armed && m_wrap.end + width > screen().columns())
            screen().setWrapped(row - 1, true);
        m_wrap.armed = true;
        m_wrap.end = column + width;
        m_wrap.cursorRow = row;
        // Where the character reaches the last column the parser leaves its cursor on it.
        m_wrap.cursorColumn = column + width < screen().columns() ? column + width : column;
    }

    // The parser puts a stand-in while the scanner passes it, and puts it again, at the
    // same place, when combining marks follow in a later write.
    void putStandIn(int row, int column, const char32_t *codes, int count, int width)
    {
        std::array<char32_t, 8> replaced{};
        const int kept = std::min<int>(count, int(replaced.size()));
        std::copy(codes, codes + kept, replaced.begin());
        if (m_standInFor != 0)
            m_lastStandIn = {row, column, m_standInFor};
        if (m_lastStandIn.original != 0 && m_lastStandIn.row == row &&
            m_lastStandIn.column == column)
            replaced[0] = m_lastStandIn.original;
        screen().putGlyph(row, column, replaced.data(), kept, width);
        m_emulator.m_changed = true;
    }

    bool followsLastPut(QByteArrayView first) const;
    int putPlainCharacters(QByteArrayView text, qsizetype &taken);
    void changePen(QByteArrayView sgr);
    void handOverPenChanges();

    // The last character the parser put, while nothing but the end of the write that put
    // it came after it.
    struct LastPut
    {
        int row = 0;
        int column = 0;
        int width = 0;
        char32_t code = 0; // 0 for a glyph of more than one character
        bool fresh = false;
    };

    struct PlacedStandIn
    {
        int row = 0;
        int column = 0;
        char32_t original = 0;
    };

    // The last character put, while the cursor has not moved away from after it.
    struct WrapWatch
    {
        bool armed = false;
        int end = 0;
        int cursorRow = 0;
        int cursorColumn = 0;
    };

    Emulator &m_emulator;
    // The bytes being handed to the parser.
    QByteArrayView m_passing;
    char32_t m_standInFor = 0;
    LastPut m_lastPut;
    // The width of the character REP repeats, as far as known: 0 where it may be none.
    int m_repeatWidth = 0;
    PlacedStandIn m_lastStandIn;
    WrapWatch m_wrap;
    // Colour changes inside a run of plain text not yet handed to the parser, and the
    // parser's pen before them.
    PenChanges m_penChanges;
    CellAttributes m_penBeforeChanges;
};

namespace {

// The code of the whole UTF-8 character that starts `text` (the scanner hands over only
// well-formed characters of up to three bytes) and how many bytes it has.
std::pair<char32_t, int> decodePlain(const unsigned char *text)
{
    if (text[0] < 0x80)
        return {text[0], 1};
    if (text[0] < 0xe0)
        return {(char32_t(text[0] & 0x1f) << 6) | char32_t(text[1] & 0x3f), 2};
    return {(char32_t(text[0] & 0x0f) << 12) | (char32_t(text[1] & 0x3f) << 6) |
                char32_t(text[2] & 0x3f),
            3};
}

bool isLongCharacterStart(char byte)
{
    return static_cast<unsigned char>(byte) >= 0xf0;
}

} // namespace

// Plain text is what the parser spends most of its time on. Here it is put directly on
// the row the parser's last character went to, as the parser would put it, up to the
// character that would reach the last column: that one and what follows are left to the
// parser, which wraps and scrolls; as is the last character of the run, after which a
// combining mark may come in a later write. The parser's cursor is then moved on past
// what was put, so that it carries on from there.
qsizetype Emulator::Events::putPlainText(QByteArrayView first, QByteArrayView rest)
{
    if (!followsLastPut(first))
        return 0;
    const int startColumn = m_lastPut.column + m_lastPut.width;
    qsizetype taken = 0;
    const int column = putPlainCharacters(rest, taken);
    if (taken == 0)
        return 0;
    m_lastPut.fresh = false;
    // As noteWrap leaves it after the last of them.
    m_wrap = {true, column, m_lastPut.row, column};
    m_emulator.m_changed = true;
    // Only colour changes may have been taken, and "CSI 0 C" moves as "CSI 1 C" does.
    if (column == startColumn)
        return taken;
    std::array<char, 16> forward{'\x1b', '['};
    char *const end =
        std::to_chars(forward.data() + 2, forward.data() + forward.size() - 1, column - startColumn)
            .ptr;
    *end = 'C';
    m_emulator.m_parser->write(QByteArrayView(forward.data(), end + 1 - forward.data()));
    return taken;
}

// Whether the parser's last write ended by putting `first` alone, where it left its
// cursor right after it, with room after it on the row.
bool Emulator::Events::followsLastPut(QByteArrayView first) const
{
    if (!m_lastPut.fresh || m_passing.data() + m_passing.size() != first.data() + first.size())
        return false;
    const auto [code, length] = decodePlain(reinterpret_cast<const unsigned char *>(first.data()));
    const int after = m_lastPut.column + m_lastPut.width;
    return code == m_lastPut.code && length == first.size() && after < m_emulator.columns() &&
           m_emulator.cursorRow() == m_lastPut.row && m_emulator.cursorColumn() == after;
}

// Puts the characters of `text` from the last put's row and column on, each while the
// next one is there and it leaves room after it on the row, and hands the SGR sequences
// between them to the parser; returns the column after them and sets `taken` to the
// bytes they took.
int Emulator::Events::putPlainCharacters(QByteArrayView text, qsizetype &taken)
{
    const std::uint8_t *widths = m_emulator.m_scanner.plainWidths();
    const auto *const bytes = reinterpret_cast<const unsigned char *>(text.data());
    // The text ends with a character, which is the parser's to put.
    const unsigned char *last = bytes + text.size() - 1;
    while ((*last & 0xc0) == 0x80)
        --last;
    const int columns = m_emulator.columns();
    // Found and marked changed with the first character put: a selection on the row stays
    // while nothing is.
    ScreenLine *line = nullptr;
    // The characters between two colour changes are gathered and written in one go.
    std::array<ScreenLine::RunCharacter, 128> run;
    int gathered = 0;
    int column = m_lastPut.column + m_lastPut.width;
    int runColumn = column;
    const auto writeRun = [&] {
        if (gathered == 0)
            return;
        if (!line)
            line = &screen().changedLine(m_lastPut.row);
        // The pen changes only inside changePen, which sets the screen's pen in place.
        line->putRun(runColumn, run.data(), gathered, screen().pen());
        gathered = 0;
        runColumn = column;
    };
    const unsigned char *at = bytes;
    while (at < last) {
        if (*at == 0x1b) {
            writeRun();
            const auto *sgrEnd = static_cast<const unsigned char *>(
                                     std::memchr(at, 'm', static_cast<size_t>(last - at))) +
                                 1;
            changePen(QByteArrayView(at, sgrEnd - at));
            at = sgrEnd;
            continue;
        }
        const auto [code, length] = decodePlain(at);
        const int width = widths[code];
        if (column + width >= columns)
            break;
        run[gathered++] = {code, width};
        column += width;
        at += length;
        if (gathered == int(run.size()))
            writeRun();
    }
    writeRun();
    handOverPenChanges();
    taken = at - bytes;
    return column;
}

// A colour change between the characters put: applied to the pen here where the parser
// would read it the same, else handed to the parser (after the changes held), whose
// cursor, behind what was put, is not read.
void Emulator::Events::changePen(QByteArrayView sgr)
{
    if (m_penChanges.isEmpty())
        m_penBeforeChanges = m_emulator.m_parserPen;
    CellAttributes pen = m_emulator.m_parserPen;
    if (m_penChanges.apply(sgr, pen)) {
        m_emulator.m_parserPen = pen;
        m_emulator.applyPenExtras();
        return;
    }
    handOverPenChanges();
    m_emulator.m_parser->write(sgr);
}

// Brings the parser's pen to where the changes applied here left it.
void Emulator::Events::handOverPenChanges()
{
    if (m_penChanges.isEmpty())
        return;
    const QByteArrayView sequence = m_penChanges.take(m_penBeforeChanges, m_emulator.m_parserPen);
    if (!sequence.isEmpty())
        m_emulator.m_parser->write(sequence);
}

void Emulator::Events::modeChanged(ParserMode mode, int value)
{
    Emulator &e = m_emulator;
    switch (mode) {
    case ParserMode::CursorVisible:
        if (e.m_cursorVisible != (value != 0)) {
            e.m_cursorVisible = value != 0;
            Q_EMIT e.cursorVisibilityChanged(e.m_cursorVisible);
        }
        break;
    case ParserMode::CursorBlinking:
        e.m_cursorBlinking = value != 0;
        break;
    case ParserMode::CursorShape:
        e.m_cursorShape = value == 2   ? CursorShape::Underline
                          : value == 3 ? CursorShape::Bar
                                       : CursorShape::Block;
        break;
    case ParserMode::AlternateScreen:
        screen().setAlternate(value != 0);
        break;
    case ParserMode::ReverseVideo:
        e.m_reverseVideo = value != 0;
        screen().invalidate();
        break;
    case ParserMode::MouseTracking:
        e.m_mouseTracking = static_cast<MouseTracking>(std::clamp(value, 0, 3));
        break;
    }
    e.m_changed = true;
}

Emulator::Emulator(int columns, int rows, QObject *parent)
    : QObject(parent), m_screen(rows, columns), m_events(std::make_unique<Events>(*this))
{
    m_parser = std::make_unique<VtermAdapter>(m_screen.rows(), m_screen.columns(), *m_events);
    m_parser->setColors(m_colors.foreground, m_colors.background, m_colors.palette);
    takeWidths(WidthWait::No);
}

Emulator::~Emulator() = default;

void Emulator::feed(QByteArrayView bytes)
{
    if (!m_widthsTaken)
        takeWidths(std::any_of(bytes.begin(), bytes.end(), isLongCharacterStart) ? WidthWait::Yes
                                                                                 : WidthWait::No);
    m_scanner.scan(bytes, *m_events);
    endFeed();
}

void Emulator::setPlainTextShortcut(bool on)
{
    m_plainTextWanted = on;
    takeWidths(WidthWait::Yes);
}

// Until the library's widths are measured, output goes to the parser alone, which puts
// it the same, only slower; a character of four bytes, whose width may need correcting,
// waits for them.
void Emulator::takeWidths(WidthWait wait)
{
    const VtermAdapter::Widths *widths =
        wait == WidthWait::Yes ? &VtermAdapter::widths() : VtermAdapter::measuredWidths();
    if (!widths)
        return;
    m_widthsTaken = true;
    m_scanner.setWidthCorrections(&widths->corrections);
    m_scanner.setPlainWidths(m_plainTextWanted && !widths->plain.empty() ? widths->plain.data()
                                                                         : nullptr);
}

void Emulator::resize(int columns, int rows)
{
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    if (columns == m_screen.columns() && rows == m_screen.rows())
        return;
    clearSelection();
    m_parser->resize(rows, columns);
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
    return (m_screen.isAlternate() ? m_alternateKeyboardFlags : m_primaryKeyboardFlags).current();
}

InputModes Emulator::inputModes() const
{
    return {m_applicationCursorKeys, m_bracketedPaste,         keyboardEnhancementFlags(),
            m_applicationKeypad,     m_numLockOverridesKeypad, m_focusReporting};
}

void Emulator::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    if (m_focusReporting)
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
    if (!m_selection.isActive())
        return;
    m_selection.extend(extent);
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
    if (outcome.changed)
        updateColors();
    if (!outcome.answer.isEmpty())
        Q_EMIT responseReady(outcome.answer);
}

void Emulator::updateColors()
{
    m_colors = m_programColors.over(m_themeColors);
    m_parser->setColors(m_colors.foreground, m_colors.background, m_colors.palette);
    m_screen.invalidate();
    m_changed = true;
}

void Emulator::setOscHandler(int command, OscHandler handler)
{
    m_oscHandlers.insert(command, std::move(handler));
}

KeyboardFlagStack &Emulator::keyboardFlags()
{
    return m_screen.isAlternate() ? m_alternateKeyboardFlags : m_primaryKeyboardFlags;
}

void Emulator::applySequence(const ScannedSequence &sequence)
{
    using Kind = ScannedSequence::Kind;
    switch (sequence.kind) {
    case Kind::ClearScrollback:
        m_screen.clearScrollback();
        m_changed = true;
        break;
    case Kind::PushKeyboardFlags:
        keyboardFlags().push(sequence.value);
        break;
    case Kind::PopKeyboardFlags:
        keyboardFlags().pop(sequence.value);
        break;
    case Kind::SetKeyboardFlags:
        keyboardFlags().set(sequence.value, sequence.extra);
        break;
    case Kind::QueryKeyboardFlags:
        Q_EMIT responseReady(
            QByteArray("\x1b[?" + QByteArray::number(keyboardEnhancementFlags()) + 'u'));
        break;
    case Kind::ScreenAlignment:
        break;
    case Kind::UnknownStatusRequest:
        // "Not a valid request", without echoing the request.
        Q_EMIT responseReady(QByteArrayLiteral("\x1bP0$r\x1b\\"));
        break;
    case Kind::PrivateMode:
        if (sequence.value == 1)
            m_applicationCursorKeys = sequence.extra != 0;
        else if (sequence.value == 1004)
            m_focusReporting = sequence.extra != 0;
        else if (sequence.value == 1035)
            m_numLockOverridesKeypad = sequence.extra != 0;
        else if (sequence.value == 2004)
            m_bracketedPaste = sequence.extra != 0;
        break;
    case Kind::KeypadMode:
        m_applicationKeypad = sequence.value != 0;
        break;
    case Kind::PenExtras:
        m_penExtras = sequence.value;
        applyPenExtras();
        break;
    case Kind::FullReset:
        m_primaryKeyboardFlags.reset();
        m_alternateKeyboardFlags.reset();
        m_bracketedPaste = false;
        m_focusReporting = false;
        m_programColors.clear();
        updateColors();
        [[fallthrough]];
    case Kind::SoftReset:
        m_applicationCursorKeys = false;
        m_applicationKeypad = false;
        m_numLockOverridesKeypad = true;
        m_penExtras = 0;
        applyPenExtras();
        break;
    }
}

void Emulator::applyPenExtras()
{
    CellAttributes pen = m_parserPen;
    pen.styles =
        static_cast<std::uint16_t>((pen.styles & ~ScannedSequence::penExtraStyles) | m_penExtras);
    m_screen.setPen(pen);
}

void Emulator::watchSelection()
{
    m_screen.watch(m_selection.first(m_screen).line, m_selection.last(m_screen).line);
}

void Emulator::endFeed()
{
    if (m_selection.isActive() && m_screen.changedInWatch())
        clearSelection();
    if (!m_changed)
        return;
    m_changed = false;
    Q_EMIT contentsChanged();
}

} // namespace Terminal
