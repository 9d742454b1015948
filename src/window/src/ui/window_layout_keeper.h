#pragma once

#include <QObject>
#include <QPointer>
#include <QSplitter>
#include <QTimer>

namespace App {
class BrowserTabsModel;
}

namespace Window::Ui {

class TerminalPaneController;

// Keeps a window's frame and the widths of its sidebar and terminal pane with its saved
// tabs, and gives them back when the window is made again after a restart. Moving,
// resizing and dragging a divider come in bursts; the layout is handed to the tabs
// model half a second after the last of them, and at once when the window closes.
// Owned by the window.
class WindowLayoutKeeper : public QObject
{
    Q_OBJECT
public:
    // Guarded: the window's content, which holds all but the window, may be replaced.
    struct Parts
    {
        QWidget *window = nullptr;
        QPointer<QSplitter> columns; // the sidebar beside the detail column
        QPointer<QSplitter> detail;  // the browser beside the terminal pane
        QPointer<QWidget> terminalPane;
        QPointer<TerminalPaneController> pane;
    };

    WindowLayoutKeeper(Parts parts, App::BrowserTabsModel &tabs, QObject *parent = nullptr);

    // Gives the window the layout saved with its tabs, before it is first shown; false
    // when there is none to give.
    bool restore();
    // The window moved, was resized or had a divider dragged.
    void layoutChanged() { m_pending.start(); }
    // Hands the layout over now (the window closes).
    void keep();

private:
    Parts m_parts;
    App::BrowserTabsModel &m_tabs;
    QTimer m_pending;
};

} // namespace Window::Ui
