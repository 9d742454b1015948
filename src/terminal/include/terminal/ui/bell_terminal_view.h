#pragma once

#include "terminal/ui/terminal_widget.h"

#include <QStringList>

namespace Platform {
class Sound;
}

namespace Terminal {
class ShellSession;
}

namespace Terminal::Ui {

// The terminal view of a session: draws its shell session and adds what the file
// manager needs around it: copying without the shared indentation, a Copy and Paste
// context menu, and files dropped onto it typed as quoted paths. A path that cannot be
// typed safely is refused with the beep handed in. The session store owns the
// session; the view lives while a pane shows it.
class BellTerminalView : public TerminalWidget
{
    Q_OBJECT
public:
    BellTerminalView(ShellSession &session, Platform::Sound &sound, QWidget *parent = nullptr);

    ShellSession &session() const { return m_session; }

    // The rows the view shows now, following the user's scroll position.
    QStringList visibleLines() const;
    bool isShellInForeground() const;

    void copySelection() override;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    ShellSession &m_session;
    Platform::Sound &m_sound;
};

// The local paths of the file URLs of a drop, in their order; empty when any item is
// not a local file.
QStringList droppedFilePaths(const QList<QUrl> &urls);

} // namespace Terminal::Ui
