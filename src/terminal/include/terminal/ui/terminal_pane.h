#pragma once

#include "terminal/session_activity.h"
#include "terminal/ui/bell_terminal_view.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QSequentialAnimationGroup;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace Core {
class NotificationCenter;
class UserDefaults;
} // namespace Core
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

// The right-hand side of a main window: a one-line header and under it the terminal
// view of the active tab's folder in the window's session store. The header says
// whether the terminal has the keyboard, names the folder, offers to follow the file
// list when it has moved elsewhere, and shows a badge of the terminals open in other
// folders whose list switches to or quits them. Views are made the first time a
// session is shown and go with their session; font, theme and cursor changes reach
// every open view at once.
class TerminalPane : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        TerminalSessionStore *store = nullptr;
        // Where the pane's buttons post their commands and its settings changes arrive.
        Core::NotificationCenter *center = nullptr;
        Platform::Sound *sound = nullptr;
        // The cursor and unread-pulse settings; absent, their defaults.
        const Core::UserDefaults *defaults = nullptr;
        // Either may be absent: the view keeps its own defaults.
        TerminalFont *font = nullptr;
        TerminalThemeStore *themes = nullptr;
        // Moves the tab's terminal to the folder the browser shows.
        std::function<void()> onSync;
        BellTerminalView::KeyboardServices keyboard;
    };

    explicit TerminalPane(Services services, QWidget *parent = nullptr);
    ~TerminalPane() override;

    // Shows the session of the tab's terminal folder, starting it when missing.
    void display(const QUuid &tab, const QString &folder, const QString &browserFolder);
    // The view on screen; null before the first display.
    BellTerminalView *currentView() const;

    // The sessions of other folders, in the store's order: what the badge counts.
    QList<TerminalSessionInfo> otherSessions() const;
    // The list of other terminals, while it is open.
    QWidget *sessionsPopup() const { return m_popup; }
    void showSessionsPopup();

protected:
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    BellTerminalView *viewFor(const QUuid &tab, const QString &folder);
    void forget(const QString &key);
    void refreshHeader();
    void refreshBadge();
    void refreshPopup();
    void refreshFocus();
    void applyFont();
    void applyTheme();
    void applyCursor();
    void forEachView(const std::function<void(BellTerminalView &)> &apply) const;
    bool pulsesUnread() const;

    Services m_services;
    QString m_folder;
    QString m_browserFolder;
    bool m_terminalFocused = false;
    QLabel *m_focusMark;
    QLabel *m_pin;
    QLabel *m_folderLabel;
    QPushButton *m_follow;
    QToolButton *m_badge;
    QToolButton *m_close = nullptr;
    QLabel *m_badgeMark;
    QLabel *m_badgeCount;
    QLabel *m_badgeTerminal;
    QSequentialAnimationGroup *m_pulse = nullptr;
    QStackedWidget *m_host;
    QPointer<QFrame> m_popup;
    QVBoxLayout *m_popupRows = nullptr;
    QHash<QString, QPointer<BellTerminalView>> m_views;
};

} // namespace Terminal::Ui
