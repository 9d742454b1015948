/*
 * Gives one window its tabs: the tab model, restored from the saved windows when the services have
 * them and otherwise from the defaults, the window state built over that model and the registered
 * folders, and the folder opener that shows named folders. App-wide command notifications reach it
 * through observe(), which drops any not aimed at this window and passes the rest to one handler
 * each. The state hears of registered-folder changes only after windowFirstShown(), while
 * changed() fires for those, for tab changes and for active-tab changes alike.
 */
#include "window/window_tabs.h"

#include "app/app_info.h"
#include "app/registered_folders.h"
#include "core/localized_text.h"
#include "core/notification_names.h"
#include "core/url_path.h"
#include "key_window.h"
#include "platform/sound.h"
#include "sidebar/directory_store.h"
#include "ui/folder_opener.h"
#include "window/window_controller.h"

#include <QUrl>
#include <QWidget>

namespace Window::Ui {

namespace {

// Until the sidebar is built every window sees an empty tree, so that the tabs
// model always has a registered-folder store to read.
const App::RegisteredFolders &foldersOf(const AppServices &services)
{
    // A function-local static, so the reference handed to the state stays valid for the program's
    // whole life and one empty store serves every window.
    static const App::NoRegisteredFolders none;
    if (services.directories)
        return *services.directories;
    return none;
}

} // namespace

// m_state is built over *m_model and m_folders over *m_state, so the members have to be
// initialized in that order.
WindowTabs::WindowTabs(QWidget &window, const AppServices &services, WindowController &controller,
                       App::BrowserTabsModel::Restore restore)
    : QObject(&window), m_window(window), m_services(services), m_controller(controller),
      m_model(services.savedWindows
                  ? std::make_unique<App::BrowserTabsModel>(*services.savedWindows, restore)
                  : std::make_unique<App::BrowserTabsModel>(services.defaults, restore)),
      m_state(std::make_unique<App::MainWindowState>(*m_model, foldersOf(services))),
      m_folders(new FolderOpener(services.fileSystem, *m_state, this))
{
    trackFrontWindow();
    connect(m_model.get(), &App::BrowserTabsModel::tabsChanged, this, &WindowTabs::changed);
    connect(m_model.get(), &App::BrowserTabsModel::activeTabChanged, this, &WindowTabs::changed);
    if (services.directories) {
        connect(services.directories, &Sidebar::DirectoryStore::categoriesChanged, this, [this] {
            // Before the first show the state is not told of the change; changed() still fires so
            // the title is read again.
            if (m_shown)
                m_state->registeredFoldersChanged();
            // A renamed folder renames the window.
            Q_EMIT changed();
        });
    }
    // Each command reaches only its handler, and only when the notification names this window.
    observe(Core::Names::tessalineNewTab, &WindowTabs::newTab);
    observe(Core::Names::tessalineCloseTab, &WindowTabs::closeTab);
    observe(Core::Names::tessalineNextTab, &WindowTabs::nextTab);
    observe(Core::Names::tessalinePreviousTab, &WindowTabs::previousTab);
    observe(Core::Names::tessalineGoTo, &WindowTabs::goTo);
    observe(Core::Names::tessalineFindDuplicates, &WindowTabs::findDuplicates);
    observe(Core::Names::tessalineAnalyzeStorage, &WindowTabs::analyzeStorage);
}

WindowTabs::~WindowTabs() = default;

void WindowTabs::observe(const QString &name,
                         void (WindowTabs::*handler)(const Core::Notification &))
{
    // The handler is a pointer to member, called on this only after aimedHere() accepts the
    // notification.
    m_services.center.observe(name, this, [this, handler](const Core::Notification &notification) {
        if (aimedHere(notification))
            (this->*handler)(notification);
    });
}

bool WindowTabs::aimedHere(const Core::Notification &notification) const
{
    return notification.isFor(&m_window);
}

void WindowTabs::windowFirstShown(const App::MainWindowState::FirstShownSteps &steps)
{
    // A second call returns here, so the state's first-shown steps run once per window.
    if (m_shown)
        return;
    m_shown = true;
    m_state->windowFirstShown(steps);
}

void WindowTabs::newTab(const Core::Notification &)
{
    m_model->newTab();
}

void WindowTabs::closeTab(const Core::Notification &)
{
    // Only the CloseWindow outcome asks the controller to close the whole window; any other
    // outcome leaves it open.
    if (m_state->closeActiveTab() == App::MainWindowState::CloseOutcome::CloseWindow)
        m_controller.closeWindow(&m_window);
}

void WindowTabs::nextTab(const Core::Notification &)
{
    m_model->selectTab(+1);
}

void WindowTabs::previousTab(const Core::Notification &)
{
    m_model->selectTab(-1);
}

// Only a file URL names a folder to go to; text, even a path, is ignored.
void WindowTabs::goTo(const Core::Notification &notification)
{
    // The result is empty when the object holds no QUrl, and a URL that is not a local file
    // returns as well.
    const auto url = Core::notificationObject<QUrl>(notification.object);
    if (!url || !url->isLocalFile())
        return;
    openFolder(Core::UrlPath::fromUrl(*url));
}

void WindowTabs::openFolder(const QString &path, std::function<void(bool isFolder)> answered)
{
    // The callback beeps for a path that turns out not to be a folder, then passes the answer on;
    // an empty `answered` is skipped.
    m_folders->open(path,
                    [sound = &m_services.sound, answered = std::move(answered)](bool isFolder) {
                        if (!isFolder)
                            sound->beep();
                        if (answered)
                            answered(isFolder);
                    });
}

// An analysis opens a tab of its own beside the active one, on the folder it scans.
void WindowTabs::findDuplicates(const Core::Notification &notification)
{
    const QString folder = analysedFolder(notification);
    // Duplicates pass the folder in the third slot and storage analysis in the fourth; the other
    // slot stays nullopt.
    m_model->newTab(std::nullopt, folder, folder, std::nullopt);
}

void WindowTabs::analyzeStorage(const Core::Notification &notification)
{
    const QString folder = analysedFolder(notification);
    m_model->newTab(std::nullopt, folder, std::nullopt, folder);
}

QString WindowTabs::analysedFolder(const Core::Notification &notification) const
{
    // A missing or empty string falls back to the active folder; otherwise the given text is
    // standardized first.
    const auto folder = Core::notificationObject<QString>(notification.object);
    return folder && !folder->isEmpty() ? Core::UrlPath::standardized(*folder)
                                        : m_state->activeFolder();
}

QString WindowTabs::windowTitle() const
{
    // With no title from the state, the window shows the application's display name.
    return m_state->windowTitle().value_or(App::appDisplayName());
}

} // namespace Window::Ui
