/*
 * Carries out what the parser hands over, keeping cursor, modes, margins, pen and character sets
 * over the screen. Printable text takes a fast path in runs through putRun while no translation,
 * single shift, insert mode or continued line is in play; otherwise each character goes through
 * put, translate and putGlyph one by one. Each character put is recorded as the last glyph, so
 * combining marks can join it and REP can repeat it; any control or escape ends the joining. A
 * character in the last column leaves the cursor there with m_pendingWrap set, and the next
 * character wraps first. m_changed gathers any change until takeChanged reads and clears it.
 */
#include "vt_executor.h"

#include "char_width.h"

#include <algorithm>

namespace Terminal {

namespace {

// The DEC special graphics set, from 0x5F to 0x7E: line drawing and a few symbols.
constexpr std::array<char16_t, 32> lineDrawing{
    u' ',      u'\u25c6', u'\u2592', u'\u2409', u'\u240c', u'\u240d', u'\u240a', u'\u00b0',
    u'\u00b1', u'\u2424', u'\u240b', u'\u2518', u'\u2510', u'\u250c', u'\u2514', u'\u253c',
    u'\u23ba', u'\u23bb', u'\u2500', u'\u23bc', u'\u23bd', u'\u251c', u'\u2524', u'\u2534',
    u'\u252c', u'\u2502', u'\u2264', u'\u2265', u'\u03c0', u'\u2260', u'\u00a3', u'\u00b7',
};

} // namespace

VtExecutor::VtExecutor(Screen &screen, VtExecutorHost &host) : m_screen(screen), m_host(host)
{
    // Margins and tab stops depend on the screen's size, so both are set from it here.
    resetMargins();
    resetTabStops();
}

// Whether characters go on the row as they come, so that runs of them can be put at once.
bool VtExecutor::putsPlainRuns() const
{
    // 'B' is the designation that translate leaves untouched, insert mode would shift cells, and a
    // continued line needs the row above marked in putGlyph; any of these forces one-at-a-time
    // putting.
    return m_sets.designations[m_sets.shiftedIn] == 'B' && m_sets.singleShift < 0 &&
           !m_modes.insertMode && !m_continuesLine;
}

void VtExecutor::printAscii(const char *text, qsizetype count)
{
    if (!putsPlainRuns()) {
        for (qsizetype at = 0; at < count; ++at)
            put(static_cast<unsigned char>(text[at]));
        return;
    }
    // Bytes go in chunks of the buffer's size: 300 bytes make putRun calls of 128, 128 and 44.
    std::array<ScreenLine::RunCharacter, 128> run;
    while (count > 0) {
        const int taken = static_cast<int>(std::min<qsizetype>(count, qsizetype(run.size())));
        for (int at = 0; at < taken; ++at)
            run[at] = {static_cast<unsigned char>(text[at]), 1};
        putRun(run.data(), taken);
        text += taken;
        count -= taken;
    }
}

void VtExecutor::print(const char32_t *codes, qsizetype count)
{
    std::array<ScreenLine::RunCharacter, 128> run;
    int gathered = 0;
    // Only putting a character one at a time changes whether runs can be put.
    bool plain = putsPlainRuns();
    for (qsizetype at = 0; at < count; ++at) {
        const char32_t code = codes[at];
        const int width = characterWidth(code);
        // Codes below 0x7f may need translating, and zero-width marks must join the glyph before
        // them, so both go through put once the gathered run is flushed, which keeps the order.
        const bool joinsRun = plain && width > 0 && code >= 0x7f;
        if (joinsRun) {
            run[gathered++] = {code, width};
            // A full buffer falls through to be flushed; joinsRun is still true, so put is
            // skipped.
            if (gathered < int(run.size()))
                continue;
        }
        putRun(run.data(), gathered);
        gathered = 0;
        if (!joinsRun)
            put(code);
        plain = putsPlainRuns();
    }
    // Flushes what is left; with nothing gathered putRun only sets m_changed.
    putRun(run.data(), gathered);
    m_changed = true;
}

// Puts characters of one or two cells side by side, a row's worth at a time, as putGlyph
// would one after the other.
void VtExecutor::putRun(const ScreenLine::RunCharacter *characters, int count)
{
    while (count > 0) {
        if (m_pendingWrap && m_modes.autoWrap)
            wrapToNextLine();
        const int start = column();
        const int end = rightEnd();
        // Takes as many characters as fit before end: at column 78 with end 80, widths 1 then 2
        // take only the first, since the second would reach 81.
        int reach = start;
        int taken = 0;
        while (taken < count && reach + characters[taken].width <= end)
            reach += characters[taken++].width;
        // With nothing taken, putGlyph decides whether the character wraps or is clamped onto this
        // row.
        if (taken == 0) {
            // A wide character that does not fit, or no room at all.
            putGlyph(&characters->code, 1, characters->width);
            ++characters;
            --count;
            continue;
        }
        m_screen.changedLine(row()).putRun(start, characters, taken, m_pen);
        const ScreenLine::RunCharacter &last = characters[taken - 1];
        // The run's last character becomes the base that a following mark joins; its column is
        // reach minus its width.
        m_last = {row(), reach - last.width, last.width, 1, {last.code}};
        m_lastValid = true;
        m_repeat = m_last;
        characters += taken;
        count -= taken;
        // A filled row leaves the cursor on its last column (end 80 gives 79), with a wrap pending
        // under autowrap.
        if (reach >= end) {
            m_screen.setCursor(row(), end - 1);
            m_pendingWrap = m_modes.autoWrap;
        } else {
            m_screen.setCursor(row(), reach);
            m_pendingWrap = false;
        }
    }
    m_changed = true;
}

char32_t VtExecutor::translate(char32_t code)
{
    int set = m_sets.shiftedIn;
    // A single shift applies to one character only and is used up here, so the next code below
    // 0x7f consumes it.
    if (m_sets.singleShift >= 0) {
        set = m_sets.singleShift;
        m_sets.singleShift = -1;
    }
    const char designation = m_sets.designations[set];
    // Set '0' maps 0x5f to 0x7e through the table by code minus 0x5f; in set 'A' only '#' changes.
    if (designation == '0' && code >= 0x5f && code <= 0x7e)
        return lineDrawing[code - 0x5f];
    if (designation == 'A' && code == '#')
        return 0xa3;
    return code;
}

void VtExecutor::put(char32_t code)
{
    if (code < 0x7f)
        code = translate(code);
    const int width = characterWidth(code);
    if (width == 0) {
        joinMark(code);
        return;
    }
    putGlyph(&code, 1, width);
}

void VtExecutor::putGlyph(const char32_t *codes, int count, int width)
{
    if (m_pendingWrap && m_modes.autoWrap)
        wrapToNextLine();
    const int end = rightEnd();
    // A wide character that does not fit goes whole to the next line.
    if (width == 2 && column() + 2 > end) {
        // Wrapping needs at least two columns between the left edge and end, or the character
        // would never fit; otherwise it is drawn at end minus 2, or 0.
        if (m_modes.autoWrap && end - leftEdge() >= 2) {
            m_pendingWrap = true;
            wrapToNextLine();
        } else {
            m_screen.setCursor(row(), std::max(end - 2, 0));
        }
    }
    // After a resize the row above goes on into this one; it is marked wrapped once text lands at
    // column 0.
    if (m_continuesLine && column() == 0 && row() > 0)
        m_screen.setWrapped(row() - 1, true);
    m_continuesLine = false;
    const int at = column();
    if (m_modes.insertMode)
        m_screen.scrollRect({row(), row() + 1, at, end}, 0, -width);
    // The width is clamped to the columns left, so a wide character in the last screen column
    // takes one cell.
    m_screen.putGlyph(row(), at, codes, count, std::min(width, m_screen.columns() - at));
    // At most maxCodes codes are kept; a glyph given more keeps only the first eight.
    m_last = {row(), at, width, std::min(count, LastGlyph::maxCodes), {}};
    std::copy_n(codes, m_last.count, m_last.codes.begin());
    m_lastValid = true;
    m_repeat = m_last;
    if (at + width >= end) {
        m_screen.setCursor(row(), end - 1);
        m_pendingWrap = m_modes.autoWrap;
    } else {
        m_screen.setCursor(row(), at + width);
        m_pendingWrap = false;
    }
    m_changed = true;
}

// A combining mark joins the character put last, while nothing came between; a mark
// with nothing to join is dropped.
void VtExecutor::joinMark(char32_t mark)
{
    // A mark with no base also empties the REP glyph, so a following REP does nothing.
    if (!m_lastValid) {
        m_repeat.count = 0;
        return;
    }
    // Marks past the room kept are dropped.
    if (m_last.count < LastGlyph::maxCodes)
        m_last.codes[m_last.count++] = mark;
    m_screen.putGlyph(m_last.row, m_last.column, m_last.codes.data(), m_last.count,
                      std::min(m_last.width, m_screen.columns() - m_last.column));
    m_repeat = m_last;
    m_changed = true;
}

void VtExecutor::repeat(int count)
{
    if (m_repeat.count == 0 || m_repeat.width < 1)
        return;
    // Never more than the screen holds: the rest would only scroll away.
    count = std::min(count, m_screen.rows() * m_screen.columns());
    // A copy, since each putGlyph overwrites m_repeat, whose codes would otherwise be read while
    // they change.
    const LastGlyph glyph = m_repeat;
    for (int time = 0; time < count; ++time)
        putGlyph(glyph.codes.data(), glyph.count, glyph.width);
}

// The line ran on at the right edge: it is marked wrapped and the next one begins.
void VtExecutor::wrapToNextLine()
{
    m_pendingWrap = false;
    // Only a line ending at the screen's right edge is marked wrapped; one stopped by a right
    // margin is not.
    if (rightEnd() == m_screen.columns())
        m_screen.setWrapped(row(), true);
    index();
    m_screen.setCursor(row(), leftEdge());
}

void VtExecutor::execute(char32_t control)
{
    // Any control breaks the joining of marks to the last glyph and ends a continued line.
    m_lastValid = false;
    m_continuesLine = false;
    switch (control) {
    case 0x07:
        m_host.bell();
        break;
    case 0x08:
        // From the last column, whether or not a wrap is pending, to the one before it.
        moveTo(row(), std::max(column() - 1, column() >= leftEdge() ? leftEdge() : 0));
        break;
    case 0x09:
        tab(1);
        break;
    case 0x0a:
    case 0x0b:
    case 0x0c:
        lineFeed();
        break;
    case 0x0d:
        moveTo(row(), column() >= leftEdge() ? leftEdge() : 0);
        break;
    case 0x0e:
        m_sets.shiftedIn = 1;
        break;
    case 0x0f:
        m_sets.shiftedIn = 0;
        break;
    default:
        break;
    }
}

void VtExecutor::escape(const VtSequence &sequence)
{
    m_lastValid = false;
    m_continuesLine = false;
    // Intermediates '(' to '+' pick G0 to G3; only finals '0' and 'A' are kept, and any other
    // designates 'B'.
    if (sequence.intermediate >= '(' && sequence.intermediate <= '+') {
        m_sets.designations[sequence.intermediate - '('] =
            sequence.final == '0' || sequence.final == 'A' ? sequence.final : 'B';
        return;
    }
    if (sequence.intermediate == '#') {
        if (sequence.final == '8')
            screenAlignment();
        return;
    }
    if (sequence.intermediate != 0)
        return;
    switch (sequence.final) {
    case '7':
        saveCursor();
        break;
    case '8':
        restoreCursor();
        break;
    case '=':
        m_modes.applicationKeypad = true;
        break;
    case '>':
        m_modes.applicationKeypad = false;
        break;
    case 'c':
        reset();
        break;
    case 'D':
        index();
        break;
    case 'E':
        index();
        moveTo(row(), leftEdge());
        break;
    case 'H':
        // The column check keeps a cursor past the tab-stop vector from writing out of range.
        if (column() < int(m_tabStops.size()))
            m_tabStops[column()] = true;
        break;
    case 'M':
        reverseIndex();
        break;
    case 'N':
        m_sets.singleShift = 2;
        break;
    case 'O':
        m_sets.singleShift = 3;
        break;
    case 'n':
        m_sets.shiftedIn = 2;
        break;
    case 'o':
        m_sets.shiftedIn = 3;
        break;
    default:
        break;
    }
}

// Moves the cursor, clamped to the screen; the pending wrap ends.
void VtExecutor::moveTo(int row, int column)
{
    m_pendingWrap = false;
    m_screen.setCursor(row, column);
    m_changed = true;
}

// Moves the cursor to a position given by the program: within the margins in origin mode.
void VtExecutor::moveWithin(int row, int column)
{
    if (m_modes.originMode) {
        // Origin mode counts from the margins and stays inside them: top 5, bottom 10 and row 20
        // give clamp(25, 5, 10) = 10.
        row = std::clamp(row + m_top, m_top, m_bottom);
        column = std::clamp(column + m_left, m_left, m_right);
    }
    moveTo(row, column);
}

void VtExecutor::lineFeed()
{
    index();
    if (m_modes.newLineMode)
        moveTo(row(), leftEdge());
}

void VtExecutor::index()
{
    m_pendingWrap = false;
    // Scrolls the region only on the bottom margin with the cursor between the side margins;
    // elsewhere on the last screen row the cursor stays.
    if (row() == m_bottom && insideLeftRight())
        m_screen.scrollRect(region(), 1, 0);
    else if (row() < m_screen.rows() - 1)
        m_screen.setCursor(row() + 1, column());
    m_changed = true;
}

void VtExecutor::reverseIndex()
{
    m_pendingWrap = false;
    if (row() == m_top && insideLeftRight())
        m_screen.scrollRect(region(), -1, 0);
    else if (row() > 0)
        m_screen.setCursor(row() - 1, column());
    m_changed = true;
}

void VtExecutor::tab(int count)
{
    int at = column();
    // Tabs stop at the right margin if the cursor is within it, else at the last column: from
    // column 3 with default stops, tab(1) lands on 8.
    const int last = column() <= m_right ? m_right : m_screen.columns() - 1;
    const int first = column() >= m_left ? m_left : 0;
    while (count > 0 && at < last) {
        ++at;
        if (at < int(m_tabStops.size()) && m_tabStops[at])
            --count;
    }
    while (count < 0 && at > first) {
        --at;
        if (at < int(m_tabStops.size()) && m_tabStops[at])
            ++count;
    }
    moveTo(row(), at);
}

bool VtExecutor::insideLeftRight() const
{
    return column() >= m_left && column() <= m_right;
}

bool VtExecutor::insideTopBottom() const
{
    return row() >= m_top && row() <= m_bottom;
}

int VtExecutor::leftEdge() const
{
    // Margins count only while the cursor is inside them: margins 10 to 40 and cursor at 50 give a
    // right end of the full width.
    return m_modes.leftRightMarginMode && column() >= m_left ? m_left : 0;
}

// The column after the last one text may reach from the cursor.
int VtExecutor::rightEnd() const
{
    return m_modes.leftRightMarginMode && column() <= m_right ? m_right + 1 : m_screen.columns();
}

CellRect VtExecutor::region() const
{
    return {m_top, m_bottom + 1, m_left, m_right + 1};
}

void VtExecutor::saveCursor()
{
    // Each screen has its own slot, so a save on the alternate screen leaves the primary's intact.
    m_saved[m_screen.isAlternate() ? 1 : 0] = {row(), column(), m_pendingWrap, m_modes.originMode,
                                               m_pen, m_sets};
}

void VtExecutor::restoreCursor()
{
    const SavedCursor &saved = m_saved[m_screen.isAlternate() ? 1 : 0];
    m_modes.originMode = saved.originMode;
    m_pen = saved.pen;
    m_screen.setPen(m_pen);
    m_sets = saved.sets;
    moveTo(saved.row, saved.column);
    // The pending wrap comes back only if the cursor landed on the saved column rather than a
    // clamped one.
    m_pendingWrap = saved.pendingWrap && column() == saved.column;
}

void VtExecutor::switchScreen(bool alternate, bool clear)
{
    if (alternate == m_screen.isAlternate())
        return;
    m_screen.setAlternate(alternate);
    // Only entering the alternate screen may clear it; leaving never touches the primary.
    if (alternate && clear)
        m_screen.erase({0, m_screen.rows(), 0, m_screen.columns()});
    m_changed = true;
}

// DECCOLM: the window keeps its width; the margins reset, the screen is cleared (unless
// mode 95 asks to keep it) and the cursor goes home. The saved cursor stays.
void VtExecutor::changeColumnMode()
{
    resetMargins();
    if (!m_modes.keepScreenOnColumnMode)
        m_screen.erase({0, m_screen.rows(), 0, m_screen.columns()});
    moveTo(0, 0);
}

void VtExecutor::screenAlignment()
{
    resetMargins();
    const CellAttributes pen = m_pen;
    // The fill uses the default pen; the program's pen is put back afterwards.
    m_screen.setPen({});
    const char32_t letter = U'E';
    for (int row = 0; row < m_screen.rows(); ++row) {
        for (int column = 0; column < m_screen.columns(); ++column)
            m_screen.putGlyph(row, column, &letter, 1, 1);
    }
    m_screen.setPen(pen);
    m_repeat.count = 0;
    moveTo(0, 0);
}

void VtExecutor::softReset()
{
    m_modes.cursorVisible = true;
    m_host.cursorVisibilityChanged(true);
    m_modes.originMode = false;
    m_modes.autoWrap = true;
    m_modes.insertMode = false;
    m_modes.applicationCursorKeys = false;
    m_modes.applicationKeypad = false;
    m_modes.numLockOverridesKeypad = true;
    m_modes.leftRightMarginMode = false;
    resetMargins();
    m_pen = {};
    m_screen.setPen(m_pen);
    m_sets = {};
    // Clears the saved cursor of the current screen only.
    m_saved[m_screen.isAlternate() ? 1 : 0] = {};
}

void VtExecutor::reset()
{
    // Read before the modes are reset, so the host hears only of what actually changes.
    const bool wasVisible = m_modes.cursorVisible;
    const bool wasReversed = m_modes.reverseVideo;
    // Back to the primary screen first, so the erase below clears the primary.
    switchScreen(false, false);
    m_modes = {};
    if (!wasVisible)
        m_host.cursorVisibilityChanged(true);
    if (wasReversed)
        m_host.repaintAll();
    m_pen = {};
    m_screen.setPen(m_pen);
    m_sets = {};
    m_saved = {};
    m_primaryKeyboard.reset();
    m_alternateKeyboard.reset();
    resetMargins();
    resetTabStops();
    m_repeat.count = 0;
    m_screen.erase({0, m_screen.rows(), 0, m_screen.columns()});
    moveTo(0, 0);
    m_host.fullReset();
}

void VtExecutor::resetMargins()
{
    m_top = 0;
    m_bottom = m_screen.rows() - 1;
    m_left = 0;
    m_right = m_screen.columns() - 1;
}

void VtExecutor::resetTabStops()
{
    m_tabStops.assign(m_screen.columns(), false);
    for (int column = 8; column < m_screen.columns(); column += 8)
        m_tabStops[column] = true;
}

void VtExecutor::resize(int rows, int columns)
{
    const bool widthChanges = columns != m_screen.columns();
    // A wrap pending at the last column tells the screen's resize the cursor stands just past the
    // line's end.
    const bool afterLastColumn = m_pendingWrap && column() == m_screen.columns() - 1;
    const int oldColumns = m_screen.columns();
    const CursorShift shift = m_screen.resize(rows, columns, afterLastColumn);
    resetMargins();
    m_tabStops.resize(columns, false);
    // New stops only for added columns, from the first multiple of 8 at or past the old width: 80
    // to 100 columns adds 80, 88 and 96.
    for (int column = (oldColumns + 7) / 8 * 8; column < columns; column += 8)
        m_tabStops[column] = true;
    for (SavedCursor &saved : m_saved) {
        saved.row = std::clamp(saved.row, 0, rows - 1);
        saved.column = std::clamp(saved.column, 0, columns - 1);
    }
    m_lastValid = false;
    if (widthChanges) {
        // Where the rewrapped line filled its last row, the cursor waits at the start of
        // the next one instead of at the last column.
        m_pendingWrap = false;
        m_continuesLine = shift.continuesLine;
    } else {
        // At an unchanged width a pending wrap survives only if the cursor is still on the last
        // column.
        m_pendingWrap = m_pendingWrap && column() == columns - 1;
    }
    m_changed = true;
}

KeyboardFlagStack &VtExecutor::keyboardStack()
{
    // Each screen keeps its own stack of keyboard flags.
    return m_screen.isAlternate() ? m_alternateKeyboard : m_primaryKeyboard;
}

const KeyboardFlagStack &VtExecutor::keyboardStack() const
{
    return m_screen.isAlternate() ? m_alternateKeyboard : m_primaryKeyboard;
}

} // namespace Terminal
