#pragma once

#include "core/app_theme.h"
#include "core/user_defaults.h"
#include "platform/services.h"
#include "sidebar/directory_store.h"
#include "testsupport/temp_tree.h"
#include "window/app_services.h"
#include "window/main_window.h"
#include "window/window_controller.h"
#include "window/window_tabs.h"

#include <QWidget>

#include <memory>

// Carries out a window's request to close itself, as the application does.
class ClosingController : public Window::WindowController
{
public:
    void openSettings() override {}
    void newWindow() override {}
    void closeWindow(QWidget *window) override { window->close(); }
    void quit() override {}
    void restart() override {}
};

// The services of a running program, kept in a private folder: a settings file and
// the registered folders. A "restart" makes them afresh from the same files.
struct WindowFixture
{
    TestSupport::TempTree tree;
    std::unique_ptr<Core::UserDefaults> defaults;
    std::unique_ptr<Sidebar::DirectoryStore> store;
    std::unique_ptr<Core::AppTheme> theme;
    Platform::Services platform = Platform::makeFakeServices();
    Window::AppServices services;
    ClosingController controller;

    WindowFixture() { start(); }

    void start()
    {
        defaults = std::make_unique<Core::UserDefaults>(tree.path(QStringLiteral("settings.json")));
        store = std::make_unique<Sidebar::DirectoryStore>(tree.path(QStringLiteral("store")));
        theme = std::make_unique<Core::AppTheme>(*defaults);
        services.defaults = defaults.get();
        services.directories = store.get();
        services.theme = theme.get();
        services.fileSystem = platform.fileSystem.get();
        services.trash = platform.trash.get();
        services.workspace = platform.workspace.get();
        services.extendedAttributes = platform.extendedAttributes.get();
    }

    void restart()
    {
        defaults->flush();
        theme.reset();
        store.reset();
        defaults.reset();
        start();
    }

    std::unique_ptr<Window::Ui::MainWindow>
    makeWindow(App::BrowserTabsModel::Restore restore = App::BrowserTabsModel::Restore::SavedTabs)
    {
        auto window = std::make_unique<Window::Ui::MainWindow>(services, controller, restore);
        // The test owns the window.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }
};
