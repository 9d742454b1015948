#pragma once

#include "app/command_table.h"
#include "window/app_services.h"

#include <QObject>

#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QUndoStack;

namespace Window {

class WindowController;

namespace Ui {

// Builds a window's menu bar from the command table and keeps its titles and
// checkmarks in step with the settings and the theme. Every choice goes where the
// table says: a posted command, a setting, or the window controller.
class MenuBar : public QObject
{
    Q_OBJECT
public:
    MenuBar(QMainWindow &window, const AppServices &services, WindowController &controller,
            QUndoStack &undoStack);

    // Rebuilds every menu in the current language (the Go menu also re-reads which
    // places exist).
    void rebuild();
    // Updates titles and checkmarks from the settings.
    void refresh();

    // The action of a command id, for tests and for other widgets that show it.
    QAction *action(const QString &commandID) const;

private:
    void addEntries(QMenu *menu, const QList<App::MenuEntry> &entries);
    QAction *addCommand(QMenu *menu, const App::Command &command);
    void trigger(const App::Command &command);

    QMainWindow &m_window;
    AppServices m_services;
    WindowController &m_controller;
    QUndoStack &m_undoStack;
    std::vector<std::pair<QAction *, App::Command>> m_actions;
};

} // namespace Ui
} // namespace Window
