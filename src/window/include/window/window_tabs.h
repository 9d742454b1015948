#pragma once

#include "app/browser_tabs_model.h"
#include "app/main_window_state.h"
#include "core/notification_center.h"
#include "window/app_services.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace Window {

class WindowController;

namespace Ui {

class FolderOpener;

// The tabs of one main window: its tabs model (which restores the saved tabs in the
// first window), the window's decisions, and the receivers of the tab commands. Tab
// commands act in the window they are aimed at, else in the key window only; closing
// the last tab closes this window. Owned by its window.
class WindowTabs : public QObject
{
    Q_OBJECT
public:
    WindowTabs(QWidget &window, const AppServices &services, WindowController &controller,
               App::BrowserTabsModel::Restore restore);
    ~WindowTabs() override;

    App::BrowserTabsModel &model() { return *m_model; }
    App::MainWindowState &state() { return *m_state; }
    // Shows a folder the user named once the disk, asked off the main thread, says it
    // is one; beeps for a path that is not a folder. `answered` hears whether it was.
    void openFolder(const QString &path, std::function<void(bool isFolder)> answered = {});

    // The steps of the window's first showing; the window's content supplies those of
    // its parts.
    void windowFirstShown(const App::MainWindowState::FirstShownSteps &steps = {});

    QString windowTitle() const;

Q_SIGNALS:
    void changed();

private:
    void observe(const QString &name, void (WindowTabs::*handler)(const Core::Notification &));
    void newTab(const Core::Notification &);
    void closeTab(const Core::Notification &);
    void nextTab(const Core::Notification &);
    void previousTab(const Core::Notification &);
    void goTo(const Core::Notification &notification);
    void findDuplicates(const Core::Notification &notification);
    void analyzeStorage(const Core::Notification &notification);
    // The folder an analysis notification names, else the active folder.
    QString analysedFolder(const Core::Notification &notification) const;
    bool aimedHere(const Core::Notification &notification) const;

    QWidget &m_window;
    AppServices m_services;
    WindowController &m_controller;
    std::unique_ptr<App::BrowserTabsModel> m_model;
    std::unique_ptr<App::MainWindowState> m_state;
    FolderOpener *m_folders;
    bool m_shown = false;
};

} // namespace Ui
} // namespace Window
