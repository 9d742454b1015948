// The control sequences, modes and reports of the executor.

#include "vt_executor.h"

#include <algorithm>

namespace Terminal {

namespace {

QByteArray decimal(int value)
{
    return QByteArray::number(value);
}

} // namespace

// Dispatches a parsed control sequence in a fixed order: SGR first, then anything with a private
// leader, then anything with an intermediate, then cursor moves, then the other finals, with
// whatever is left going to editSequence.
void VtExecutor::controlSequence(const VtSequence &s)
{
    m_continuesLine = false;
    // The pen changes between runs of text, the most frequent sequence by far; it leaves
    // the character that combining marks join.
    if (s.final == 'm' && s.leader == 0 && s.intermediate == 0) {
        selectGraphicRendition(s);
        return;
    }
    // Every sequence past this point clears m_lastValid, which only SGR keeps.
    m_lastValid = false;
    if (s.leader != 0) {
        privateSequence(s);
        return;
    }
    if (s.intermediate != 0) {
        // With an intermediate, only three forms are acted on: space q sets the cursor style
        // (default 0), ! p does a soft reset and $ p asks for a mode state. All others are dropped
        // here without reaching the finals below.
        if (s.intermediate == ' ' && s.final == 'q')
            setCursorStyle(s.parameter(0, 0));
        else if (s.intermediate == '!' && s.final == 'p')
            softReset();
        else if (s.intermediate == '$' && s.final == 'p')
            report(s);
        return;
    }
    // cursorSequence handles moves and tabs; the switch below runs only when it returns false.
    if (cursorSequence(s))
        return;
    switch (s.final) {
    case 'b':
        repeat(s.parameter(0, 1));
        break;
    case 'c':
    case 'n':
        report(s);
        break;
    case 'g':
        // TBC: a parameter of 0 (the default) clears the stop at the cursor column, if that column
        // lies within m_tabStops. A parameter of 3 clears every stop, and any other value does
        // nothing.
        if (s.parameter(0, 0, false) == 0 && column() < int(m_tabStops.size()))
            m_tabStops[column()] = false;
        else if (s.parameter(0, 0, false) == 3)
            std::fill(m_tabStops.begin(), m_tabStops.end(), false);
        break;
    case 'h':
    case 'l':
        // Each parameter names its own mode, so CSI 4;20 h sets both insert and newline modes.
        // With no parameters, count is 0 and nothing changes.
        for (int index = 0; index < s.count; ++index)
            setMode(s.parameter(index, 0, false), s.final == 'h');
        break;
    case 'r':
        setMargins(s);
        break;
    case 's':
        // CSI s means two things. While mode 69 is on it sets the left and right margins;
        // otherwise it saves the cursor.
        if (m_modes.leftRightMarginMode)
            setLeftRightMargins(s);
        else
            saveCursor();
        break;
    case 'u':
        restoreCursor();
        break;
    default:
        editSequence(s);
        break;
    }
}

// Cursor movement; false for any other sequence.
bool VtExecutor::cursorSequence(const VtSequence &s)
{
    // n is the first parameter, defaulting to 1, and serves as the count for every relative move.
    const int n = s.parameter(0, 1);
    // A margin bounds a move only when the cursor starts inside it. For example, at row 2 with
    // m_top 5, CSI 9 A clamps at row 0, not at row 5.
    const int top = row() >= m_top ? m_top : 0;
    const int bottom = row() <= m_bottom ? m_bottom : m_screen.rows() - 1;
    const int left = column() >= m_left ? m_left : 0;
    const int right = column() <= m_right ? m_right : m_screen.columns() - 1;
    // With origin mode on, moveWithin takes coordinates relative to the margins. So G and d
    // subtract this origin from the coordinate they keep, to express it in the same terms as the
    // one they set.
    const int originRow = m_modes.originMode ? m_top : 0;
    const int originColumn = m_modes.originMode ? m_left : 0;
    switch (s.final) {
    case 'A':
        moveTo(std::max(row() - n, top), column());
        break;
    case 'B':
    case 'e':
        moveTo(std::min(row() + n, bottom), column());
        break;
    case 'C':
    case 'a':
        moveTo(row(), std::min(column() + n, right));
        break;
    case 'D':
        moveTo(row(), std::max(column() - n, left));
        break;
    case 'E':
        moveTo(std::min(row() + n, bottom), left);
        break;
    case 'F':
        moveTo(std::max(row() - n, top), left);
        break;
    case 'G':
    case '`':
        moveWithin(row() - originRow, n - 1);
        break;
    case 'H':
    case 'f':
        // Both parameters are 1-based: CSI 5;10 H passes row 4 and column 9.
        moveWithin(s.parameter(0, 1) - 1, s.parameter(1, 1) - 1);
        break;
    case 'd':
        moveWithin(n - 1, column() - originColumn);
        break;
    case 'I':
        tab(n);
        break;
    case 'Z':
        // CBT reuses tab with a negative count to move back n stops.
        tab(-n);
        break;
    default:
        // Returning false lets controlSequence try the remaining finals.
        return false;
    }
    return true;
}

// Erasing, inserting, deleting and scrolling.
void VtExecutor::editSequence(const VtSequence &s)
{
    const int n = s.parameter(0, 1);
    const int end = rightEnd();
    switch (s.final) {
    case 'J':
        eraseInDisplay(s.parameter(0, 0, false));
        break;
    case 'K':
        eraseInLine(s.parameter(0, 0, false));
        break;
    case '@':
        // ICH and DCH shift the cells from the cursor to end. A dx of -n moves them right and
        // opens blanks; a dx of n moves them left. Both act only while the cursor is within the
        // left and right margins.
        if (insideLeftRight())
            m_screen.scrollRect({row(), row() + 1, column(), end}, 0, -n);
        break;
    case 'P':
        if (insideLeftRight())
            m_screen.scrollRect({row(), row() + 1, column(), end}, 0, n);
        break;
    case 'X':
        // ECH blanks n cells without shifting, clipped at the screen edge. At column 78 of 80,
        // with n 5, it blanks only columns 78 and 79.
        m_screen.erase({row(), row() + 1, column(), std::min(column() + n, m_screen.columns())});
        break;
    case 'L':
    case 'M':
        // IL and DL act only with the cursor inside both margin pairs. They shift the rows from
        // the cursor down to the bottom margin, within the left and right margins, then put the
        // cursor at the left margin.
        if (insideTopBottom() && insideLeftRight()) {
            m_screen.scrollRect({row(), m_bottom + 1, m_left, m_right + 1}, s.final == 'L' ? -n : n,
                                0);
            moveTo(row(), m_left);
        }
        break;
    case 'S':
        m_screen.scrollRect(region(), n, 0);
        break;
    case 'T':
        // With more parameters it is a mouse tracking request, which we do not act on.
        if (s.count <= 1)
            m_screen.scrollRect(region(), -n, 0);
        break;
    default:
        // An unrecognised final leaves the pending wrap and m_changed untouched.
        return;
    }
    // An erase or scroll cancels a pending wrap, so the next character is printed at the cursor
    // rather than wrapping first.
    m_pendingWrap = false;
    m_changed = true;
}

// Rectangles are {top, bottom, left, right} with exclusive ends. Mode 0 erases from the cursor to
// the end of the screen. Mode 1 erases from the start through the cursor cell itself (column() +
// 1). Mode 2 erases the whole screen, and mode 3 clears only the scroll-back. Other modes do
// nothing.
void VtExecutor::eraseInDisplay(int mode)
{
    const int rows = m_screen.rows();
    const int columns = m_screen.columns();
    switch (mode) {
    case 0:
        m_screen.erase({row(), row() + 1, column(), columns});
        m_screen.erase({row() + 1, rows, 0, columns});
        break;
    case 1:
        m_screen.erase({0, row(), 0, columns});
        m_screen.erase({row(), row() + 1, 0, column() + 1});
        break;
    case 2:
        m_screen.erase({0, rows, 0, columns});
        break;
    case 3:
        m_screen.clearScrollback();
        break;
    default:
        break;
    }
}

void VtExecutor::eraseInLine(int mode)
{
    const int columns = m_screen.columns();
    // The same three spans as eraseInDisplay, limited to the cursor row; other modes erase
    // nothing.
    if (mode == 0)
        m_screen.erase({row(), row() + 1, column(), columns});
    else if (mode == 1)
        m_screen.erase({row(), row() + 1, 0, column() + 1});
    else if (mode == 2)
        m_screen.erase({row(), row() + 1, 0, columns});
}

// Sequences with a private marker: DEC modes, erasing, keyboard flags and reports.
void VtExecutor::privateSequence(const VtSequence &s)
{
    // DECRQM in its private form is checked first, before the intermediate test below would drop
    // it.
    if (s.intermediate == '$' && s.final == 'p' && s.leader == '?') {
        report(s);
        return;
    }
    if (s.intermediate != 0)
        return;
    // Final u goes to the keyboard protocol with any leader, ? included.
    if (s.final == 'u') {
        keyboardSequence(s);
        return;
    }
    // Of the other non-? leaders, only > c (secondary device attributes) gets an answer.
    if (s.leader != '?') {
        if (s.leader == '>' && s.final == 'c')
            report(s);
        return;
    }
    switch (s.final) {
    case 'h':
    case 'l':
        for (int index = 0; index < s.count; ++index)
            setPrivateMode(s.parameter(index, 0, false), s.final == 'h');
        break;
    case 'J':
        // Selective erase: nothing is protected here, so it erases as ED does, but never
        // the scroll-back.
        if (s.parameter(0, 0, false) != 3)
            eraseInDisplay(s.parameter(0, 0, false));
        // The screen is marked changed even when parameter 3 erased nothing.
        m_changed = true;
        break;
    case 'K':
        eraseInLine(s.parameter(0, 0, false));
        m_changed = true;
        break;
    case 'n':
        report(s);
        break;
    default:
        break;
    }
}

void VtExecutor::setMode(int mode, bool on)
{
    // Only modes 4 (insert) and 20 (newline) are kept; modeState answers for the same two.
    if (mode == 4)
        m_modes.insertMode = on;
    else if (mode == 20)
        m_modes.newLineMode = on;
}

void VtExecutor::setPrivateMode(int mode, bool on)
{
    Modes &m = m_modes;
    switch (mode) {
    case 1:
        m.applicationCursorKeys = on;
        break;
    case 3:
        // Mode 3 calls changeColumnMode whichever way it is set, and modeState always reports it
        // as reset.
        changeColumnMode();
        break;
    case 5:
        if (m.reverseVideo != on) {
            m.reverseVideo = on;
            // The whole view is repainted only when reverse video actually flips.
            m_host.repaintAll();
        }
        break;
    case 6:
        m.originMode = on;
        // The flag is set before homing, so home is the new origin: the top-left margin corner
        // when on, the screen corner when off.
        moveWithin(0, 0);
        break;
    case 7:
        m.autoWrap = on;
        break;
    case 12:
        m.cursorBlinking = on;
        break;
    case 25:
        if (m.cursorVisible != on) {
            m.cursorVisible = on;
            m_host.cursorVisibilityChanged(on);
        }
        break;
    case 47:
    case 1047:
        switchScreen(on, mode == 1047);
        break;
    case 1048:
        on ? saveCursor() : restoreCursor();
        break;
    case 1049:
        // The isAlternate guards make a repeated 1049 h or 1049 l do nothing, so a second set
        // cannot overwrite the saved cursor. The cursor is saved before entering the alternate
        // screen and restored only after leaving it.
        if (on && !m_screen.isAlternate()) {
            saveCursor();
            switchScreen(true, true);
        } else if (!on && m_screen.isAlternate()) {
            switchScreen(false, false);
            restoreCursor();
        }
        break;
    case 69:
        m.leftRightMarginMode = on;
        // Turning mode 69 off widens the margins to the full width; turning it on keeps the
        // current ones.
        if (!on) {
            m_left = 0;
            m_right = m_screen.columns() - 1;
        }
        break;
    case 95:
        m.keepScreenOnColumnMode = on;
        break;
    case 1000:
        // The three tracking modes share one field. Setting one replaces another, and resetting
        // any of them turns tracking off: 1003 h followed by 1000 l leaves Off.
        m.mouse = on ? MouseTracking::Clicks : MouseTracking::Off;
        break;
    case 1002:
        m.mouse = on ? MouseTracking::Drags : MouseTracking::Off;
        break;
    case 1003:
        m.mouse = on ? MouseTracking::Motion : MouseTracking::Off;
        break;
    case 1004:
        m.focusReporting = on;
        break;
    case 1005:
        m.utf8Mouse = on;
        break;
    case 1006:
        m.sgrMouse = on;
        break;
    case 1015:
        m.urxvtMouse = on;
        break;
    case 1035:
        m.numLockOverridesKeypad = on;
        break;
    case 2004:
        m.bracketedPaste = on;
        break;
    default:
        break;
    }
    // Set for every mode number, recognised or not.
    m_changed = true;
}

// 1 set, 2 reset, 0 not recognised (DECRQM's answers).
int VtExecutor::modeState(int mode, bool isPrivate) const
{
    // Modes 47, 1047 and 1049 all report whether the alternate screen is shown. Each mouse mode
    // reads as set only when it is the one held in m.mouse.
    const Modes &m = m_modes;
    const auto state = [](bool on) { return on ? 1 : 2; };
    if (!isPrivate) {
        if (mode == 4)
            return state(m.insertMode);
        if (mode == 20)
            return state(m.newLineMode);
        return 0;
    }
    switch (mode) {
    case 1:
        return state(m.applicationCursorKeys);
    case 3:
        return 2;
    case 5:
        return state(m.reverseVideo);
    case 6:
        return state(m.originMode);
    case 7:
        return state(m.autoWrap);
    case 12:
        return state(m.cursorBlinking);
    case 25:
        return state(m.cursorVisible);
    case 47:
    case 1047:
    case 1049:
        return state(m_screen.isAlternate());
    case 69:
        return state(m.leftRightMarginMode);
    case 95:
        return state(m.keepScreenOnColumnMode);
    case 1000:
        return state(m.mouse == MouseTracking::Clicks);
    case 1002:
        return state(m.mouse == MouseTracking::Drags);
    case 1003:
        return state(m.mouse == MouseTracking::Motion);
    case 1004:
        return state(m.focusReporting);
    case 1005:
        return state(m.utf8Mouse);
    case 1006:
        return state(m.sgrMouse);
    case 1015:
        return state(m.urxvtMouse);
    case 1035:
        return state(m.numLockOverridesKeypad);
    case 2004:
        return state(m.bracketedPaste);
    default:
        return 0;
    }
}

void VtExecutor::setMargins(const VtSequence &s)
{
    // Rows are 1-based; bottom defaults to the last row and is clamped to it. On 24 rows, CSI 5;30
    // r gives top 4 and bottom 23. A region of fewer than two rows is ignored, and the cursor
    // stays where it is.
    const int top = s.parameter(0, 1) - 1;
    const int bottom = std::min(s.parameter(1, m_screen.rows()), m_screen.rows()) - 1;
    if (top >= bottom)
        return;
    m_top = top;
    m_bottom = bottom;
    moveWithin(0, 0);
}

void VtExecutor::setLeftRightMargins(const VtSequence &s)
{
    const int left = s.parameter(0, 1) - 1;
    // Same rule for columns: on 80 columns, CSI 10;10 s is ignored and CSI 10 s spans columns 9 to
    // 79.
    const int right = std::min(s.parameter(1, m_screen.columns()), m_screen.columns()) - 1;
    if (left >= right)
        return;
    m_left = left;
    m_right = right;
    moveWithin(0, 0);
}

// The kitty keyboard protocol's flags: CSI > flags u pushes, CSI < count u pops,
// CSI = flags ; mode u sets and CSI ? u asks.
void VtExecutor::keyboardSequence(const VtSequence &s)
{
    // Push defaults to flags 0, pop to one entry, and set to flags 0 with mode 1.
    switch (s.leader) {
    case '>':
        keyboardStack().push(s.parameter(0, 0, false));
        break;
    case '<':
        keyboardStack().pop(s.parameter(0, 1));
        break;
    case '=':
        keyboardStack().set(s.parameter(0, 0, false), s.parameter(1, 1));
        break;
    case '?':
        // For example, with flags 5 the reply is ESC [ ? 5 u.
        m_host.respond("\x1b[?" + decimal(keyboardFlags()) + 'u');
        break;
    default:
        break;
    }
}

// Device attributes, status and cursor position reports, mode reports.
void VtExecutor::report(const VtSequence &s)
{
    const int originRow = m_modes.originMode ? m_top : 0;
    const int originColumn = m_modes.originMode ? m_left : 0;
    // The position is 1-based and relative to the origin. With origin mode on, m_top 2, cursor row
    // 5 and m_left 0 at column 0, it reads 4;1.
    const QByteArray position =
        decimal(row() - originRow + 1) + ';' + decimal(column() - originColumn + 1);
    if (s.final == 'c' && s.parameter(0, 0, false) == 0) {
        // A VT220-class terminal with colours; the secondary answer names no version.
        m_host.respond(s.leader == '>' ? QByteArrayLiteral("\x1b[>1;10;0c")
                                       : QByteArrayLiteral("\x1b[?62;22c"));
    } else if (s.final == 'n' && s.leader == 0) {
        // DSR 5 gets status 0 and DSR 6 gets the cursor position. Other parameters get no reply.
        if (s.parameter(0, 0, false) == 5)
            m_host.respond(QByteArrayLiteral("\x1b[0n"));
        else if (s.parameter(0, 0, false) == 6)
            m_host.respond("\x1b[" + position + 'R');
    } else if (s.final == 'n' && s.parameter(0, 0, false) == 6) {
        // The private form (CSI ? 6 n) answers with the same position, marked by ?.
        m_host.respond("\x1b[?" + position + 'R');
    } else if (s.final == 'p') {
        const int mode = s.parameter(0, 0, false);
        const bool isPrivate = s.leader == '?';
        // DECRPM: CSI ? 25 $ p with the cursor visible is answered ESC [ ? 25 ; 1 $ y.
        m_host.respond("\x1b[" + QByteArray(isPrivate ? "?" : "") + decimal(mode) + ';' +
                       decimal(modeState(mode, isPrivate)) + "$y");
    }
}

void VtExecutor::setCursorStyle(int style)
{
    // 0 to 2 give a block, 3 and 4 an underline, and higher values a bar. 0 and odd values blink,
    // so 2 is a steady block and 5 a blinking bar.
    m_modes.cursorShape = style <= 2   ? CursorShape::Block
                          : style <= 4 ? CursorShape::Underline
                                       : CursorShape::Bar;
    m_modes.cursorBlinking = style == 0 || style % 2 == 1;
    m_changed = true;
}

void VtExecutor::operatingSystemCommand(QByteArrayView text, bool bellEnded)
{
    qsizetype digits = 0;
    int command = 0;
    // The leading digits form the command number, capped at VtSequence::maxValue so long digit
    // runs cannot overflow.
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        command = std::min(command * 10 + (text[digits] - '0'), VtSequence::maxValue);
        ++digits;
    }
    // The digits must be followed by ';' or by the end of the text. So "2;x" gives command 2 with
    // payload "x", while "2x" is ignored.
    if (digits == 0 || (digits < text.size() && text[digits] != ';'))
        return;
    // The min keeps the slice in range when the text ends right after the digits: "0" gives an
    // empty payload.
    const QByteArrayView payload = text.sliced(std::min(digits + 1, text.size()));
    // Command 0 sets both names, 1 only the icon name and 2 only the title. The host hears of the
    // title only when it changes.
    if (command <= 2) {
        const QString value = QString::fromUtf8(payload);
        if (command != 2)
            m_iconName = value;
        if (command != 1 && value != m_title) {
            m_title = value;
            m_host.titleChanged(m_title);
        }
        return;
    }
    // Other commands go to the host with the terminator that ended them, BEL or ESC \.
    m_host.osc(command, payload, bellEnded ? QByteArrayView("\x07") : QByteArrayView("\x1b\\"));
}

void VtExecutor::deviceControl(const VtSequence &header, QByteArrayView data)
{
    // Only DECRQSS is handled: DCS $ q with no leader, no parameters and a single $ intermediate.
    if (header.leader == 0 && header.intermediate == '$' && header.secondIntermediate == 0 &&
        header.final == 'q' && header.count == 0)
        statusRequest(data);
}

// DECRQSS: the settings a program may ask for; anything else is answered as not valid,
// never echoed back (it would arrive as typed input).
void VtExecutor::statusRequest(QByteArrayView setting)
{
    // The values mirror the setters. "r" with margins 0 to 23 answers ESC P 1 $ r 1;24r ESC \. The
    // cursor style is 1, 3 or 5 for block, underline or bar, plus 1 when steady, matching
    // setCursorStyle.
    QByteArray value;
    if (setting == "m")
        value = graphicRenditionText();
    else if (setting == "r")
        value = decimal(m_top + 1) + ';' + decimal(m_bottom + 1);
    else if (setting == "s")
        value = decimal(m_left + 1) + ';' + decimal(m_right + 1);
    else if (setting == " q")
        value = decimal((m_modes.cursorShape == CursorShape::Block       ? 1
                         : m_modes.cursorShape == CursorShape::Underline ? 3
                                                                         : 5) +
                        (m_modes.cursorBlinking ? 0 : 1));
    // Only an unmatched setting is sure to leave the default-constructed, null value.
    if (value.isNull()) {
        m_host.respond(QByteArrayLiteral("\x1bP0$r\x1b\\"));
        return;
    }
    m_host.respond("\x1bP1$r" + value + setting.toByteArray() + "\x1b\\");
}

} // namespace Terminal
