#pragma once

#include "terminal/ui/terminal_widget.h"

#include <QStringList>
#include <QTimer>

namespace Core {
class UserDefaults;
}

namespace Platform {
class InputSources;
class Sound;
} // namespace Platform

namespace Terminal {
class ShellSession;
enum class InputModeKey;
} // namespace Terminal

namespace Terminal::Ui {

// The terminal view of a session: draws its shell session and adds what the file
// manager needs around it: copying without the shared indentation, a Copy and Paste
// context menu, and files dropped onto it typed as quoted paths. A path that cannot be
// typed safely is refused with the beep handed in. For people who type Japanese, the
// Eisu and Kana keys switch the input source and never reach the program, taking the
// focus at a shell prompt switches to an ASCII layout, and Return follows the
// "terminalSendKey" setting. The session store owns the session; the view lives while
// a pane shows it.
class BellTerminalView : public TerminalWidget
{
    Q_OBJECT
public:
    // What the keyboard handling reads; without either the view keeps the input source
    // alone and the settings at their defaults.
    struct KeyboardServices
    {
        Platform::InputSources *inputSources = nullptr;
        const Core::UserDefaults *defaults = nullptr;
    };

    BellTerminalView(ShellSession &session, Platform::Sound &sound, QWidget *parent = nullptr);

    void setKeyboardServices(KeyboardServices services) { m_keyboard = services; }

    ShellSession &session() const { return m_session; }

    // The rows the view shows now, following the user's scroll position.
    QStringList visibleLines() const;
    bool isShellInForeground() const;

    void copySelection() override;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paste(QClipboard::Mode mode) override;

private:
    void routeInputModeKey(InputModeKey key);
    void applyInputModeKey(InputModeKey key);
    bool handleReturnKey(QKeyEvent *event);
    void scheduleASCIISwitch(int attempts);

    ShellSession &m_session;
    Platform::Sound &m_sound;
    KeyboardServices m_keyboard;
    QTimer m_asciiRetry;
    int m_asciiAttemptsLeft = 0;
    QTimer m_asciiRecheck;
    // The first check after the focus came may be asked once more.
    bool m_mayRecheck = false;
};

// The local paths of the file URLs of a drop, in their order; empty when any item is
// not a local file.
QStringList droppedFilePaths(const QList<QUrl> &urls);

} // namespace Terminal::Ui
