#include "app_windows.h"

#include "app/app_settings.h"
#include "app/quit_question.h"
#include "app/relaunch.h"
#include "app/saved_windows.h"
#include "core/user_defaults.h"
#include "core/window_placement.h"
#include "platform/desktop_notifications.h"
#include "platform/heap_growth.h"
#include "platform/sound.h"
#include "ui/content_view.h"
#include "ui/key_window.h"
#include "ui/quit_dialog.h"
#include "ui/settings_window.h"
#include "window/ui/main_window.h"
#include "window/window_tabs.h"

#include <QApplication>
#include <QBackingStore>
#include <QScreen>

#include <algorithm>
#include <system_error>
#include <thread>

namespace Window {

namespace {

// The first paint writes the whole window's backing store, new memory whose every page
// the kernel must supply on first touch: about a thousand for a large window. Sized now
// rather than at that paint, a worker has the pages supplied while the window's first
// events are handled.
void prefaultBackingStore(QWidget &window)
{
    QBackingStore *store = window.backingStore();
    if (!store)
        return;
    store->resize(window.size());
    const auto *image = dynamic_cast<const QImage *>(store->paintDevice());
    if (!image || image->isNull())
        return;
    // A thread of its own: the work threads are busy with the folder's listing by
    // now. Without one the first paint has the pages supplied itself, as it would anyway.
    try {
        std::thread([bits = image->constBits(), size = image->sizeInBytes()] {
            Platform::populateWritable(bits, size);
        }).detach();
    } catch (const std::system_error &) {
    }
}

} // namespace

AppWindows::AppWindows(Context context, QObject *parent)
    : QObject(parent), m_context(std::move(context))
{
}

AppWindows::~AppWindows()
{
    deleteWindows();
}

void AppWindows::deleteWindows()
{
    // Every window goes at once: each keeps its place among the saved windows.
    m_quitting = true;
    for (const auto &window : m_windows)
        delete window.data();
    delete m_settings.data();
}

QList<Ui::MainWindow *> AppWindows::windows() const
{
    QList<Ui::MainWindow *> open;
    // windowClosed runs from a window's destroyed(), after its own destructor: it is a
    // main window no more and drops out here.
    for (const auto &window : m_windows) {
        if (auto *main = qobject_cast<Ui::MainWindow *>(window.data()))
            open.append(main);
    }
    return open;
}

Ui::MainWindow *AppWindows::openMainWindow()
{
    m_windows.removeAll(nullptr);
    App::SavedWindows *saved = m_context.services.savedWindows;
    // The windows saved at the last quit come back first, each with its own tabs; a
    // further one starts empty.
    auto *window = new Ui::MainWindow(m_context.services, *this,
                                      m_windows.isEmpty() || (saved && saved->hasWindowToRestore())
                                          ? App::BrowserTabsModel::Restore::SavedTabs
                                          : App::BrowserTabsModel::Restore::Nothing);
    m_windows.append(window);
    connect(window, &QObject::destroyed, this,
            [this, place = window->tabs()->model().savedPlace()] { windowClosed(place); });
    window->show();
    prefaultBackingStore(*window);
    windowShown();
    return window;
}

// Requests show in the window used last.
Ui::MainWindow &AppWindows::requestWindow()
{
    auto *window = qobject_cast<Ui::MainWindow *>(Ui::frontWindow());
    if (!window)
        window = windows().isEmpty() ? openMainWindow() : windows().constLast();
    return *window;
}

Ui::MainWindow *AppWindows::activeOrLastWindow() const
{
    const QList<Ui::MainWindow *> open = windows();
    if (open.isEmpty())
        return nullptr;
    Ui::MainWindow *target = open.last();
    for (Ui::MainWindow *window : open) {
        if (window->isActiveWindow())
            target = window;
    }
    return target;
}

void AppWindows::revealFolder(const QString &folder)
{
    Ui::MainWindow *target = activeOrLastWindow();
    if (auto *content = target ? qobject_cast<Ui::ContentView *>(target->content()) : nullptr)
        content->openDirectory(folder);
}

void AppWindows::sayInStatusBar(const QString &text)
{
    Ui::MainWindow *target = activeOrLastWindow();
    if (auto *content = target ? qobject_cast<Ui::ContentView *>(target->content()) : nullptr)
        content->sayInStatusBar(text);
}

// A window closed while others stay open is not to come back; those closed as the
// program quits, and the last one, whose closing quits it, are.
void AppWindows::windowClosed(std::optional<quint64> savedPlace)
{
    App::SavedWindows *saved = m_context.services.savedWindows;
    if (m_quitting || windows().isEmpty() || !savedPlace || !saved)
        return;
    saved->close(*savedPlace);
}

void AppWindows::windowShown()
{
    // Linux asks no permission for notifications; the request checks that a
    // notification server answers, which the settings window shows as readiness.
    if (!App::Settings::terminalNotifyEnabled.read(m_context.services.defaults))
        return;
    m_context.services.notifications->requestAuthorization([](bool) {});
}

void AppWindows::openSettings(QWidget *from)
{
    // Made once and kept when closed: every page follows the settings and stores it
    // shows while hidden, so reopening only shows it again.
    if (!m_settings) {
        auto *settings = new Ui::SettingsWindow(m_context.services);
        if (m_context.addSettingsPages)
            m_context.addSettingsPages(*settings);
        m_settings = settings;
    }
    placeSettingsWindow(from ? from : Ui::frontWindow());
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

// The settings window opens over the window it was asked from, wholly on its screen.
void AppWindows::placeSettingsWindow(QWidget *over)
{
    if (m_settings->isVisible())
        return;
    const QRect overFrame = over ? over->frameGeometry() : QRect();
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_settings->adjustSize();
    const QRect visible = screen->availableGeometry();
    const QRect frame =
        Core::centredWindowFrame(m_settings->size(), over ? overFrame : visible, visible);
    m_settings->resize(frame.size());
    m_settings->move(frame.topLeft());
}

void AppWindows::newWindow()
{
    openMainWindow();
}

void AppWindows::closeWindow(QWidget *window)
{
    if (window)
        window->close();
}

bool AppWindows::mayCloseWindow(QWidget *window)
{
    if (m_quitting)
        return true;
    const QList<Ui::MainWindow *> open = windows();
    const bool othersShown = std::any_of(open.cbegin(), open.cend(), [window](QWidget *other) {
        return other != window && other->isVisible();
    });
    return othersShown || confirmQuit(window);
}

void AppWindows::quit(QWidget *from)
{
    if (!m_quitting && !confirmQuit(from ? from : Ui::frontWindow()))
        return;
    quitNow();
}

bool AppWindows::confirmQuit(QWidget *over)
{
    QList<App::RunningProgram> programs;
    for (Ui::MainWindow *window : windows()) {
        if (auto *content = qobject_cast<Ui::ContentView *>(window->content()))
            programs.append(content->runningPrograms());
    }
    Core::UserDefaults &defaults = m_context.services.defaults;
    const std::optional<App::QuitQuestion> question = App::QuitQuestion::about(programs, defaults);
    return !question || Ui::askToQuit(over, *question, defaults);
}

void AppWindows::quitNow()
{
    // The work in the background stops while the windows close; closing every window
    // first lets each one finish its work as its close button would; the application
    // then quits.
    m_quitting = true;
    m_context.quitStop.request_stop();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void AppWindows::restart(QWidget *from)
{
    if (!m_quitting && !confirmQuit(from ? from : Ui::frontWindow()))
        return;
    if (!App::startRelaunch(m_context.processStarter)) {
        m_context.services.sound.beep();
        return;
    }
    quitNow();
}

} // namespace Window
