#pragma once

#include "window/app_services.h"

#include <QMainWindow>

class QUndoStack;

namespace Window {

class WindowController;

namespace Ui {

class MenuBar;

// One browser window: its menu bar, its undo stack and its content (the sidebar column
// beside the detail column, which holds the browser and the terminal pane). The
// window's models live as long as the window; a change of interface language only
// re-translates its widgets.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(const AppServices &services, WindowController &controller,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    const AppServices &services() const { return m_services; }
    QUndoStack *undoStack() const { return m_undoStack; }
    MenuBar *menus() const { return m_menus; }

    // Replaces the window's content; the window owns it from then on.
    void setContent(QWidget *content);
    QWidget *content() const { return centralWidget(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    AppServices m_services;
    QUndoStack *m_undoStack = nullptr;
    MenuBar *m_menus = nullptr;
};

} // namespace Ui
} // namespace Window
