#pragma once

#include "terminal/keyboard_flags.h"
#include "terminal/program_colors.h"
#include "terminal/screen.h"
#include "terminal/selection.h"
#include "terminal/terminal_colors.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Terminal {

class VtParser;
class VtExecutor;

enum class CursorShape
{
    Block,
    Underline,
    Bar,
};

enum class MouseTracking
{
    Off,
    Clicks,
    Drags,
    Motion,
};

// The input modes a program has turned on; the key encoder needs them.
struct InputModes
{
    bool applicationCursorKeys = false;
    bool bracketedPaste = false;
    int keyboardFlags = 0;
    bool applicationKeypad = false;
    // With Num Lock on the keypad types its characters whatever the keypad mode, as in
    // xterm by default; a program turns this off with mode 1035 to have the VT100's
    // application keypad whatever Num Lock.
    bool numLockOverridesKeypad = true;
    bool focusReporting = false;
};

// A terminal emulator without a window: output bytes in, a screen of cells, a
// scroll-back, a selection and the program's modes out. The terminal view draws it and
// the session feeds it; tests feed it recordings. Everything runs on the thread that
// owns it.
class Emulator : public QObject
{
    Q_OBJECT
public:
    explicit Emulator(int columns = 80, int rows = 24, QObject *parent = nullptr);
    ~Emulator() override;

    // Processes a block of the program's output.
    void feed(QByteArrayView bytes);
    // A new size. Lines that ran on at the last column are rewrapped to the new width
    // (on the primary screen and in the scroll-back); the scroll-back is kept.
    void resize(int columns, int rows);

    int columns() const { return m_screen.columns(); }
    int rows() const { return m_screen.rows(); }
    const Screen &screen() const { return m_screen; }

    // The text of a row of the live screen, without the empty cells at its end.
    QString rowText(int row) const;
    // The rows a view scrolled back by `scrollOffset` lines shows, top to bottom.
    QStringList visibleLines(int scrollOffset = 0) const;
    const ScreenLine &visibleLine(int row, int scrollOffset) const;

    int cursorColumn() const { return m_screen.cursorColumn(); }
    int cursorRow() const { return m_screen.cursorRow(); }
    bool isCursorVisible() const;
    bool isCursorBlinking() const;
    CursorShape cursorShape() const;
    bool isAlternateScreen() const { return m_screen.isAlternate(); }
    bool isReverseVideo() const;
    QString title() const;
    QString iconName() const;

    int scrollbackCount() const { return m_screen.scrollbackCount(); }
    const ScreenLine &scrollbackLine(int index) const { return m_screen.scrollbackLine(index); }
    int scrollbackLimit() const { return m_screen.scrollbackLimit(); }
    void setScrollbackLimit(int lines);

    // The kitty keyboard flags of the screen that shows now.
    int keyboardEnhancementFlags() const;
    bool isApplicationCursorKeys() const;
    bool isBracketedPaste() const;
    MouseTracking mouseTracking() const;
    InputModes inputModes() const;

    // Whether the terminal has the keyboard focus. A program that asked for focus
    // reports (mode 1004) is told of each change: ESC [ I when it comes, ESC [ O when
    // it goes.
    void setFocused(bool focused);

    const Selection &selection() const { return m_selection; }
    void startSelection(LinePosition anchor, SelectionUnit unit);
    void extendSelection(LinePosition extent);
    void clearSelection();
    // Selects every line kept, from the oldest in the scroll-back to the last one on the
    // screen that holds text or the cursor, as whole lines.
    void selectAll();
    QString selectedText() const { return m_selection.text(m_screen); }

    // Rows changed since the last call, for painting.
    Damage takeDamage() { return m_screen.takeDamage(); }

    // The colours the screen is drawn with: the theme's, under those the program set for
    // itself (OSC 4, 10 and 11) until it resets them or the terminal is reset.
    const TerminalColors &colors() const { return m_colors; }
    // The theme's colours, as last set.
    const TerminalColors &themeColors() const { return m_themeColors; }
    void setColors(const TerminalColors &colors);

    // Called with the payload (what follows "number;") of each whole OSC string with
    // that number; titles (0, 1, 2) are reported through titleChanged instead.
    using OscHandler = std::function<void(QByteArrayView payload)>;
    void setOscHandler(int command, OscHandler handler);

Q_SIGNALS:
    // After a block of output or a resize changed what the screen shows.
    void contentsChanged();
    void bellRang();
    void titleChanged(const QString &title);
    void cursorVisibilityChanged(bool visible);
    void selectionChanged();
    // Bytes the terminal answers the program with; they go to the program's input.
    void responseReady(const QByteArray &bytes);

private:
    class Host;

    void applyColorRequest(int command, QByteArrayView payload, QByteArrayView terminator);
    void updateColors();
    void watchSelection();
    void endFeed();

    Screen m_screen;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<VtParser> m_parser;
    std::unique_ptr<VtExecutor> m_executor;
    Selection m_selection;
    TerminalColors m_themeColors = TerminalColors::defaults();
    ProgramColors m_programColors;
    TerminalColors m_colors = TerminalColors::defaults();
    QHash<int, OscHandler> m_oscHandlers;
    bool m_focused = false;
    bool m_changed = false;
};

} // namespace Terminal
