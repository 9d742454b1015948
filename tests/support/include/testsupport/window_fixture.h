#pragma once

// The one fixture of the window's tests: the services of a running program kept in a
// private folder, with a clock, a folder chooser and a keyboard the test controls.
// Header only: tests that include it link the window module.

#include "core/app_theme.h"
#include "core/background_pool.h"
#include "core/notification_center.h"
#include "core/user_defaults.h"
#include "platform/fake_pseudo_terminal.h"
#include "platform/keyboard_state.h"
#include "platform/services.h"
#include "sidebar/directory_store.h"
#include "terminal/shell_session.h"
#include "testsupport/background_work.h"
#include "testsupport/fake_clock.h"
#include "testsupport/hang_guard.h"
#include "testsupport/temp_tree.h"
#include "window/app_services.h"
#include "window/application.h"
#include "window/browser_part.h"
#include "window/folder_chooser.h"
#include "window/key_monitor.h"
#include "window/palette_part.h"
#include "window/terminal_part.h"
#include "window/ui/main_window.h"
#include "window/window_controller.h"
#include "window/window_tabs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <memory>
#include <optional>

namespace TestSupport {

// Carries out a window's request to close itself, as the application does.
class ClosingController : public Window::WindowController
{
public:
    void openSettings(QWidget *) override {}
    void newWindow() override {}
    void closeWindow(QWidget *window) override { window->close(); }
    void quit(QWidget *) override {}
    void restart(QWidget *) override {}
};

// Answers with the folders the test gave it and remembers what it was asked.
class FakeFolderChooser : public Window::FolderChooser
{
public:
    QStringList answer;
    QList<Request> requests;

    QStringList chooseFolders(QWidget *, const Request &request) override
    {
        requests.append(request);
        return answer;
    }
};

// A shell session on a fake pseudo-terminal: the window's terminals without processes.
// Tests that want real shells plug in the terminals again without a maker.
inline std::unique_ptr<Terminal::ShellSession> fakeShell(const QString &folder)
{
    auto session =
        std::make_unique<Terminal::ShellSession>(std::make_unique<Platform::FakePseudoTerminal>());
    Platform::PseudoTerminalStart start;
    start.program = QStringLiteral("/bin/sh");
    start.workingDirectory = folder;
    (void)session->start(start);
    return session;
}

// What every window is always handed, as the application puts it together, over the
// platform's fakes and a settings file in a private folder: what a test of one window,
// tab or dialog builds on, adding the stores it needs.
struct AppServicesFixture
{
    TempTree tree;
    Platform::Services fakeServices = Platform::makeFakeServices();
    Core::NotificationCenter center;
    // Made again in the same place when a test "restarts", so that `services` reaches
    // the new settings.
    std::optional<Core::UserDefaults> defaults{std::in_place,
                                               tree.path(QStringLiteral("settings.json"))};
    Window::SharedBrowsing browsing;
    Window::AppServices services =
        Window::appServicesOver(fakeServices, browsing, center, *defaults);
};

struct WindowFixture : AppServicesFixture
{
    FakeClock clock;
    FakeFolderChooser folderChooser;
    Platform::FakeKeyboardState keyboard;
    std::unique_ptr<Sidebar::DirectoryStore> store;
    std::unique_ptr<Core::AppTheme> theme;
    ClosingController controller;
    // Keeps the palette's usage counts and folder index, made afresh with the settings.
    std::unique_ptr<QObject> paletteOwner;
    // The windows' keys, as the application watches them.
    std::unique_ptr<QObject> keyMonitor = Window::installKeyMonitor();
    // The whole application instead, for tests of what it adds to its windows.
    std::unique_ptr<Window::Application> app;

    // The platform's fakes as the application puts them together, with the keyboard the
    // test controls.
    WindowFixture()
    {
        services.keyboardState = &keyboard;
        services.folderChooser = &folderChooser;
        services.clock = [this] { return clock.now(); };
        start();
    }
    ~WindowFixture()
    {
        closeApplication();
        // Listings still running in the background read the fake services.
        TestSupport::waitForBackgroundWork();
    }

    // Destroys the application once its work has ended: the application does not wait
    // for it, and it reads the services the application owns.
    void closeApplication()
    {
        TestSupport::waitForBackgroundWork();
        app.reset();
    }

    // The settings file and the registered folders; a "restart" makes them afresh from
    // the same files.
    void start()
    {
        store = std::make_unique<Sidebar::DirectoryStore>(*fakeServices.fileSystem,
                                                          tree.path(QStringLiteral("store")));
        theme = std::make_unique<Core::AppTheme>(*defaults);
        services.directories = store.get();
        services.theme = theme.get();
        Window::plugInTerminals(services.parts, services, &fakeShell);
        paletteOwner = std::make_unique<QObject>();
        Window::plugInPalette(services, paletteOwner.get());
    }

    void restart()
    {
        defaults->flush();
        theme.reset();
        store.reset();
        defaults.reset();
        defaults.emplace(tree.path(QStringLiteral("settings.json")));
        start();
    }

    std::unique_ptr<Window::Ui::MainWindow>
    makeWindow(App::BrowserTabsModel::Restore restore = App::BrowserTabsModel::Restore::SavedTabs)
    {
        // Each window's browsers are made with the services as the test has them now,
        // unless the test plugged in its own maker.
        Window::AppServices windowServices = services;
        if (!windowServices.parts.makeBrowserView)
            windowServices.parts.makeBrowserView = Window::browserMaker(windowServices);
        auto window = std::make_unique<Window::Ui::MainWindow>(windowServices, controller, restore);
        // The test owns the window.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }

    // A window whose only tab shows `folder`, shown at a size that fits the terminal pane.
    std::unique_ptr<Window::Ui::MainWindow> windowOn(const QString &folder)
    {
        auto window = makeWindow(App::BrowserTabsModel::Restore::Nothing);
        tabsOf(window.get()).showUnregisteredFolder(folder);
        window->resize(1200, 700);
        window->show();
        return window;
    }

    // Starts the application with fake desktop services on this fixture's settings.
    Window::Application &
    startApplication(const QStringList &arguments = {},
                     Platform::Services platform = Platform::makeFakeServices())
    {
        // The application watches the keys itself.
        keyMonitor.reset();
        app = std::make_unique<Window::Application>(std::move(platform), *defaults);
        app->start(arguments);
        // The first windows open once the saved tabs' folders have answered.
        if (!TestSupport::waitFor([this] { return app->isStarted(); }))
            qFatal("the application never opened its first window");
        return *app;
    }

    static App::BrowserTabsModel &tabsOf(Window::Ui::MainWindow *window)
    {
        return window->tabs()->model();
    }

    // Makes the window the key window; false when the platform never activates it.
    [[nodiscard]] static bool activate(QWidget *window)
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window, TestSupport::hangGuardMs);
    }

    // The centre the windows post and observe on: the application's once it runs.
    Core::NotificationCenter &commandCenter() { return app ? app->services().center : center; }

    // Posts an application-wide command as the key window's menu gives it, and lets the
    // windows carry it out.
    void post(const QString &name, const QVariant &object = {})
    {
        commandCenter().postIn(QApplication::activeWindow(), name, object);
        QCoreApplication::processEvents();
    }
    void post(const QString &name, QObject *window) { post(name, QVariant::fromValue(window)); }
};

} // namespace TestSupport
