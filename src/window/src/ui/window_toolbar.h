#pragma once

#include "app/main_window_state.h"
#include "core/opening.h"

#include <QToolBar>

class QAction;
class QActionGroup;

namespace Core {
class NotificationCenter;
class UserDefaults;
} // namespace Core

namespace Window::Ui {

// Which toolbar buttons can act, decided by the window's state from its active tab.
using ToolbarState = App::ToolbarState;

// The window's toolbar: back, forward and enclosing folder (posted as app-wide commands
// that the browser of the key window carries out), the view-mode selector and the
// hidden-files toggle (two settings every browser reads), and showing the current
// folder in the desktop's file manager. It keeps no state of its own.
class WindowToolbar : public QToolBar
{
    Q_OBJECT
public:
    // The back, forward and up buttons post their commands on `center`, given in the
    // toolbar's window.
    WindowToolbar(Core::UserDefaults &defaults, Core::NotificationCenter &center,
                  QWidget *parent = nullptr);

    void setState(const ToolbarState &state);
    // The symbols the toolbar shows, at the pixel size it draws them on a screen of
    // `devicePixelRatio`.
    static QList<Core::SymbolRequest> symbols(qreal devicePixelRatio);

Q_SIGNALS:
    void revealRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void paintIcons();
    void showSettings();

    Core::UserDefaults &m_defaults;
    Core::NotificationCenter &m_center;
    QAction *m_back;
    QAction *m_forward;
    QAction *m_up;
    QActionGroup *m_viewModes;
    QAction *m_hidden;
    QAction *m_reveal;
};

} // namespace Window::Ui
