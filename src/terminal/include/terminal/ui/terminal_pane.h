#pragma once

#include "terminal/ui/bell_terminal_view.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace Platform {
class Sound;
}

namespace Terminal {
class TerminalFont;
class TerminalSessionStore;
class TerminalThemeStore;
} // namespace Terminal

namespace Terminal::Ui {

class BellTerminalView;

// The right-hand side of a main window: a one-line header naming the folder the
// terminal works in, and under it the terminal view of that folder's session in the
// window's session store. Views are made the first time a session is shown, with the
// font and theme of the moment, and go with their session.
class TerminalPane : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        TerminalSessionStore *store = nullptr;
        Platform::Sound *sound = nullptr;
        // Either may be absent: the view keeps its own defaults.
        const TerminalFont *font = nullptr;
        const TerminalThemeStore *themes = nullptr;
        // Moves the tab's terminal to the folder the browser shows.
        std::function<void()> onSync;
        BellTerminalView::KeyboardServices keyboard;
    };

    explicit TerminalPane(Services services, QWidget *parent = nullptr);

    // Shows the session of the tab's terminal folder, starting it when missing.
    void display(const QUuid &tab, const QString &folder, const QString &browserFolder);
    // The view on screen; null before the first display.
    BellTerminalView *currentView() const;

private:
    BellTerminalView *viewFor(const QUuid &tab, const QString &folder);
    void forget(const QString &key);
    void refreshHeader(const QString &folder, const QString &browserFolder);

    Services m_services;
    QLabel *m_folderLabel;
    QPushButton *m_follow;
    QStackedWidget *m_host;
    QHash<QString, QPointer<BellTerminalView>> m_views;
};

} // namespace Terminal::Ui
