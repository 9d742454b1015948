#pragma once

#include "terminal/emulator.h"
#include "terminal/keyboard_flags.h"
#include "terminal/screen.h"
#include "vt_parser.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <string>
#include <vector>

namespace Terminal {

// What the executor reports beyond the screen it changes.
class VtExecutorHost
{
public:
    virtual ~VtExecutorHost() = default;
    virtual void bell() = 0;
    // Bytes the terminal answers the program with.
    virtual void respond(const QByteArray &bytes) = 0;
    virtual void titleChanged(const QString &title) = 0;
    virtual void cursorVisibilityChanged(bool visible) = 0;
    // An OSC string other than a title: its number and what follows the ";", and the
    // terminator an answer must end with.
    virtual void osc(int command, QByteArrayView payload, QByteArrayView terminator) = 0;
    // ESC c: what the host keeps of the program's settings goes back to its defaults.
    virtual void fullReset() = 0;
    // Something visible changed that no row records (reverse video).
    virtual void repaintAll() = 0;
};

// The terminal's state over the screen: cursor, modes, margins, tab stops, the pen,
// character sets, the saved cursor and the input modes the program set. It carries out
// what the parser hands it; everything a sequence does is one case in one of its
// dispatches.
class VtExecutor final : public VtHandler
{
public:
    VtExecutor(Screen &screen, VtExecutorHost &host);

    void printAscii(const char *text, qsizetype count) override;
    void print(const char32_t *codes, qsizetype count) override;
    void execute(char32_t control) override;
    void escape(const VtSequence &sequence) override;
    void controlSequence(const VtSequence &sequence) override;
    void operatingSystemCommand(QByteArrayView text, bool bellEnded) override;
    void deviceControl(const VtSequence &header, QByteArrayView data) override;

    // The window gave the terminal a new size.
    void resize(int rows, int columns);
    // Whether anything on the screen changed since the last call.
    bool takeChanged()
    {
        const bool changed = m_changed;
        m_changed = false;
        return changed;
    }

    // The modes the program set.
    struct Modes
    {
        bool cursorVisible = true;
        bool cursorBlinking = false;
        CursorShape cursorShape = CursorShape::Block;
        bool reverseVideo = false;
        MouseTracking mouse = MouseTracking::Off;
        bool applicationCursorKeys = false;
        bool applicationKeypad = false;
        bool numLockOverridesKeypad = true;
        bool bracketedPaste = false;
        bool focusReporting = false;
        bool autoWrap = true;
        bool originMode = false;
        bool insertMode = false;
        bool newLineMode = false;
        bool leftRightMarginMode = false;
        // DECNCSM (mode 95): DECCOLM leaves the screen as it is.
        bool keepScreenOnColumnMode = false;
        // The mouse encodings a program may ask for; kept for mode reports.
        bool utf8Mouse = false;
        bool sgrMouse = false;
        bool urxvtMouse = false;
    };
    const Modes &modes() const { return m_modes; }
    const QString &title() const { return m_title; }
    const QString &iconName() const { return m_iconName; }
    int keyboardFlags() const { return keyboardStack().current(); }

private:
    // Which character set each of G0 to G3 holds (by its designating final byte), which
    // is shifted in, and a single shift for the next character.
    struct CharacterSets
    {
        std::array<char, 4> designations{'B', 'B', 'B', 'B'};
        int shiftedIn = 0;
        int singleShift = -1;
    };
    struct SavedCursor
    {
        int row = 0;
        int column = 0;
        bool pendingWrap = false;
        bool originMode = false;
        CellAttributes pen;
        CharacterSets sets;
    };
    // The last character put, for combining marks that follow it and for REP: its code
    // point and the marks kept with it. Held inline, since every run of text sets it.
    struct LastGlyph
    {
        static constexpr int maxCodes = 8;
        int row = 0;
        int column = 0;
        int width = 0;
        int count = 0;
        std::array<char32_t, maxCodes> codes{};
    };

    // Printing.
    bool putsPlainRuns() const;
    void putRun(const ScreenLine::RunCharacter *characters, int count);
    void put(char32_t code);
    void putGlyph(const char32_t *codes, int count, int width);
    void joinMark(char32_t mark);
    void wrapToNextLine();
    char32_t translate(char32_t code);
    void repeat(int count);

    // The cursor and scrolling.
    int row() const { return m_screen.cursorRow(); }
    int column() const { return m_screen.cursorColumn(); }
    void moveTo(int row, int column);
    void moveWithin(int row, int column);
    void lineFeed();
    void index();
    void reverseIndex();
    void tab(int count);
    bool insideLeftRight() const;
    bool insideTopBottom() const;
    int leftEdge() const;
    int rightEnd() const;
    CellRect region() const;

    // Sequences.
    void editSequence(const VtSequence &sequence);
    bool cursorSequence(const VtSequence &sequence);
    void privateSequence(const VtSequence &sequence);
    void setMode(int mode, bool on);
    void setPrivateMode(int mode, bool on);
    int modeState(int mode, bool isPrivate) const;
    void setMargins(const VtSequence &sequence);
    void setLeftRightMargins(const VtSequence &sequence);
    void keyboardSequence(const VtSequence &sequence);
    void report(const VtSequence &sequence);
    void selectGraphicRendition(const VtSequence &sequence);
    int readColor(const VtSequence &sequence, int index, Color &color) const;
    QByteArray graphicRenditionText() const;
    void statusRequest(QByteArrayView setting);
    void setCursorStyle(int style);
    void eraseInDisplay(int mode);
    void eraseInLine(int mode);
    void switchScreen(bool alternate, bool clear);
    void changeColumnMode();
    void saveCursor();
    void restoreCursor();
    void screenAlignment();
    void softReset();
    void reset();
    void resetMargins();
    void resetTabStops();
    KeyboardFlagStack &keyboardStack();
    const KeyboardFlagStack &keyboardStack() const;

    Screen &m_screen;
    VtExecutorHost &m_host;
    Modes m_modes;
    CellAttributes m_pen;
    CharacterSets m_sets;
    // One saved cursor a screen.
    std::array<SavedCursor, 2> m_saved;
    std::vector<bool> m_tabStops;
    int m_top = 0;
    int m_bottom = 0; // inclusive
    int m_left = 0;
    int m_right = 0; // inclusive
    // A character put in the last column: the next one goes to the next line.
    bool m_pendingWrap = false;
    // After a resize, the cursor stands where the line above goes on.
    bool m_continuesLine = false;
    // The character for combining marks, while nothing came after it.
    bool m_lastValid = false;
    LastGlyph m_last;
    // The glyph REP repeats; empty when there is none.
    LastGlyph m_repeat;
    KeyboardFlagStack m_primaryKeyboard;
    KeyboardFlagStack m_alternateKeyboard;
    QString m_title;
    QString m_iconName;
    bool m_changed = false;
};

} // namespace Terminal
