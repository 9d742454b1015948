/*
 * Builds one window's sidebar. The constructor fills a SidebarEnvironment from the application
 * services and the window's hooks, hands it to a SidebarView, attaches a VolumesSection and wraps
 * the view in a SidebarColumn. The environment holds raw pointers to the file icon cache and, when
 * the services give no dialogs, to an owned fallback; both are kept here for the sidebar's
 * lifetime. Whenever the application becomes active, the sidebar reads cloud locations again and
 * reloads the vaults. A generation counter keeps an older cloud reading from overwriting a newer
 * one.
 */
#include "ui/window_sidebar.h"

#include "browser/browser_services.h"
#include "core/disk_questions.h"
#include "core/file_ops.h"
#include "core/folder_watcher.h"
#include "core/opening.h"
#include "core/sibling_app.h"
#include "core/url_path.h"
#include "platform/desktop_apps.h"
#include "platform/sound.h"
#include "platform/workspace.h"
#include "sidebar/cloud_status.h"
#include "sidebar/obsidian_vaults.h"
#include "sidebar/sidebar_dialogs.h"
#include "sidebar/ui/sidebar_view.h"
#include "ui/sidebar_column.h"
#include "ui/volumes_section.h"
#include "window/folder_chooser.h"
#include "window/location_checks.h"

#include <QDir>
#include <QGuiApplication>
#include <QUrl>

namespace Window::Ui {

WindowSidebar::WindowSidebar(const AppServices &services, App::BrowserTabsModel &tabs, Hooks hooks,
                             QObject *parent)
    : QObject(parent), m_services(services), m_hooks(std::move(hooks))
{
    // The three hooks are required, and the lambdas below call them unchecked; Q_ASSERT checks
    // this only in debug builds.
    Q_ASSERT(m_hooks.openDirectory && m_hooks.moveItems && m_hooks.folderChooser);
    // An owned set of standard dialogs is used only when the services provide none.
    if (!m_services.sidebarDialogs)
        m_ownDialogs = std::make_unique<Sidebar::StandardSidebarDialogs>();
    Sidebar::SidebarEnvironment env;
    env.directories = m_services.directories;
    env.tabs = &tabs;
    env.defaults = &m_services.defaults;
    env.pinned = m_services.pinnedFiles;
    env.shelf = m_services.shelf;
    env.recentFiles = m_services.recentFiles;
    env.recentDirectories = m_services.recentDirectories;
    env.smartFolders = m_services.smartFolders;
    env.center = &m_services.center;
    env.vaults = m_services.vaults;
    // The cache is owned here and the environment gets only its raw pointer.
    m_fileIcons = std::make_unique<Core::FileIconCache>(m_services.workspace);
    env.fileIcons = m_fileIcons.get();
    env.dialogs = m_services.sidebarDialogs ? m_services.sidebarDialogs : m_ownDialogs.get();
    // Files dropped on a folder row move with the application's file operations, which
    // never replace an existing item; what goes is worked out off the main thread.
    env.dropPlan = m_hooks.dropPlan;
    env.runInBackground = &Browser::runOnWorker;
    // The rows' paths may lie on a mount that hangs: asked on the threads that the
    // window's location checks use, which a stuck status call may hold.
    env.askDisk = Core::diskQuestionsOnWork();
    // The items move as one batch of the window; a failure beeps when it is done.
    env.mover.move = [move = m_hooks.moveItems](const QStringList &items, const QString &folder) {
        return move(items, folder, Qt::MoveAction);
    };
    env.mover.copy = [move = m_hooks.moveItems](const QStringList &items, const QString &folder) {
        return move(items, folder, Qt::CopyAction);
    };
    env.clock = m_services.windowClock();
    // The folderChooser hook is called on every request, and its result's chooseFolders receives
    // the request's message, prompt and start folder.
    env.chooseFolders = [chooser = m_hooks.folderChooser](QWidget *parentWidget,
                                                          const Sidebar::FolderRequest &request) {
        return chooser().chooseFolders(
            parentWidget, {request.message, request.prompt, request.startFolder, true});
    };
    env.openDirectory = m_hooks.openDirectory;
    env.openFile = [workspace = &m_services.workspace](const QString &path) {
        workspace->openUrl(Core::UrlPath::toUrl(path));
    };
    env.reveal = [workspace = &m_services.workspace](const QString &path) {
        workspace->reveal({path});
    };
    env.openInObsidian = [workspace = &m_services.workspace,
                          sound = &m_services.sound](const QString &path) {
        // The user hears a beep when the file cannot be opened in Obsidian.
        if (!Core::openInObsidian(*workspace, path))
            sound->beep();
    };
    env.obsidianAppIcon = [] { return Platform::urlSchemeHandlerIcon(QStringLiteral("obsidian")); };
    env.isSiblingAppInstalled = &Core::SiblingApp::isInstalled;
    env.openInSiblingApp = &Core::SiblingApp::openFolder;
    // Without a folder watch hub, makeFolderWatcher stays unset.
    if (m_services.folderWatchHub)
        env.makeFolderWatcher = [services = m_services] {
            return std::make_unique<Core::DirectoryWatcher>(*services.folderWatchHub,
                                                            services.center, services.windowClock(),
                                                            &services.fileSystem);
        };
    m_view = new Sidebar::Ui::SidebarView(std::move(env));
    m_volumes = new VolumesSection(*m_services.volumes, m_services.defaults, m_services.sound);
    connect(
        m_volumes, &VolumesSection::revealRequested, this,
        [workspace = &m_services.workspace](const QString &root) { workspace->reveal({root}); });
    // A volume click goes to the same openDirectory hook the sidebar rows use.
    connect(m_volumes, &VolumesSection::openRequested, this,
            [open = m_hooks.openDirectory](const QString &root) { open(root); });
    m_view->setVolumesSection(m_volumes);
    m_column = new SidebarColumn(m_view);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // Only the switch to active triggers the rereads; other state changes are ignored.
                if (state != Qt::ApplicationActive)
                    return;
                refreshCloudLocations();
                reloadVaults();
            });
}

WindowSidebar::~WindowSidebar() = default;

QWidget *WindowSidebar::column() const
{
    return m_column;
}

void WindowSidebar::toggle()
{
    // m_hidden is toggled and then applied, so the column's visibility always follows it.
    m_hidden = !m_hidden;
    m_column->setVisible(!m_hidden);
}

void WindowSidebar::refreshVolumes()
{
    m_volumes->refresh();
}

void WindowSidebar::refreshCloudLocations()
{
    // Each call takes a new reading number. If readings 1 and 2 are both in flight, the result of
    // reading 1 is dropped, because the counter is already 2.
    const quint64 reading = ++m_cloudReadings;
    Sidebar::CloudStatus::findLocations(
        Core::diskQuestionsOnWork(), this, QDir::homePath(),
        [this, reading](const QList<Sidebar::CloudLocation> &found) {
            if (reading == m_cloudReadings)
                m_view->setCloudLocations(found);
        });
}

void WindowSidebar::reloadVaults()
{
    // The vault list is optional, and without it there is nothing to reload.
    if (m_services.vaults)
        m_services.vaults->reload();
}

} // namespace Window::Ui
