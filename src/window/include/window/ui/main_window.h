#pragma once

#include "app/browser_tabs_model.h"
#include "window/app_services.h"

#include <QMainWindow>
#include <QPointer>

class QUndoStack;

namespace Core {
class FileOperationQueue;
}

namespace Window {

class WindowController;

namespace Ui {

class ContentView;
class MenuBar;
class WindowLayoutKeeper;
class WindowTabs;

// One browser window: its menu bar, its undo stack and its content (the sidebar column
// beside the detail column, which holds the browser and the terminal pane). The
// window's models live as long as the window; a change of interface language only
// re-translates its widgets.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Only the process's first window takes over the saved tabs.
    MainWindow(const AppServices &services, WindowController &controller,
               App::BrowserTabsModel::Restore restore = App::BrowserTabsModel::Restore::SavedTabs,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    const AppServices &services() const { return m_services; }
    QUndoStack *undoStack() const { return m_undoStack; }
    // The window's file operations (copies, moves, the Trash), one batch at a time.
    Core::FileOperationQueue *fileOperations() const;
    MenuBar *menus() const { return m_menus; }
    WindowTabs *tabs() const { return m_tabs; }

    // Replaces the window's content; the window owns it from then on.
    void setContent(QWidget *content);
    QWidget *content() const { return centralWidget(); }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void retranslate();
    void observeUndo();
    void placeNewWindow();
    void keepContentWhole();

    AppServices m_services;
    WindowController &m_controller;
    QUndoStack *m_undoStack = nullptr;
    MenuBar *m_menus = nullptr;
    WindowTabs *m_tabs = nullptr;
    WindowLayoutKeeper *m_layout = nullptr;
    // Guarded: replacing the content with setContent deletes the content view.
    QPointer<ContentView> m_content;
};

} // namespace Ui
} // namespace Window
