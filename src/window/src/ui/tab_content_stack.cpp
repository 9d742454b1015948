#include "ui/tab_content_stack.h"

#include "app/browser_tabs_model.h"
#include "app/main_window_state.h"
#include "app/show_plan.h"
#include "browser/browser_widget.h"
#include "core/background_pool.h"
#include "core/folder_watcher.h"
#include "core/registered_directory.h"
#include "core/url_path.h"
#include "platform/file_system.h"
#include "ui/folder_launcher.h"
#include "ui/key_monitor_filter.h"
#include "ui/missing_folder_page.h"

#include <QApplication>

namespace Window::Ui {

namespace {

bool isFolder(Platform::FileSystem &fileSystem, const QString &path)
{
    const Platform::Result<Platform::EntryStatus> status =
        fileSystem.status(path, Platform::Links::Follow);
    return status && status->isDirectory();
}

// The closest folder above `path` that is there: where a missing folder would come back.
std::optional<QString> closestFolderAbove(Platform::FileSystem &fileSystem, const QString &path)
{
    for (auto above = Core::UrlPath::parentFolder(path); above;
         above = Core::UrlPath::parentFolder(*above))
        if (isFolder(fileSystem, *above))
            return above;
    return std::nullopt;
}

} // namespace

TabContentStack::TabContentStack(const AppServices &services, App::BrowserTabsModel &tabs,
                                 App::MainWindowState &state, Core::FileOperationQueue &operations)
    : m_services(services), m_tabs(tabs), m_state(state), m_operations(operations)
{
    Q_ASSERT(m_services.parts.makeBrowserView);
    // The browser made ahead is the first page, so that the launcher behind it is never
    // shown and makes nothing.
    refreshBrowser();
    if (m_browser)
        addWidget(m_browser);
    if (const auto folder = activeFolder())
        checkFolder(*folder);
}

void TabContentStack::addLauncher(FolderLauncher *launcher)
{
    Q_ASSERT(!m_launcher);
    m_launcher = launcher;
    addWidget(launcher);
}

void TabContentStack::refresh()
{
    if (const auto folder = activeFolder())
        checkFolder(*folder);
    showActive();
}

std::optional<QString> TabContentStack::activeFolder() const
{
    const App::BrowserTab *active = m_tabs.activeTab();
    return active ? m_state.shownFolder(*active) : std::nullopt;
}

void TabContentStack::checkFolder(const QString &folder)
{
    if (m_checking) {
        m_checkAgain = true;
        return;
    }
    m_checking = folder;
    struct Answer
    {
        bool missing = false;
        std::optional<QString> above;
    };
    auto answer = std::make_shared<Answer>();
    Platform::FileSystem &fileSystem = m_services.fileSystem;
    Core::runInBackground(
        this,
        [&fileSystem, folder, answer] {
            answer->missing = !isFolder(fileSystem, folder);
            if (answer->missing)
                answer->above = closestFolderAbove(fileSystem, folder);
        },
        [this, folder, answer] {
            m_checking.reset();
            const bool wasMissing = m_missing == folder;
            if (answer->missing) {
                m_missing = folder;
                m_missingAbove = answer->above;
            } else if (wasMissing) {
                m_missing.reset();
                m_missingAbove.reset();
            }
            const auto active = activeFolder();
            if (std::exchange(m_checkAgain, false) && active)
                checkFolder(*active);
            if (wasMissing != answer->missing && active == folder)
                showActive();
            watchForReturn();
        });
}

// A folder deleted and made again a moment later is only seen from the folder above it:
// while the page says the folder is gone, every change there asks again whether it is
// back. When the folder above goes too, the next answer names the one above that.
void TabContentStack::watchForReturn()
{
    const bool saysMissing = m_missingFolder && currentWidget() == m_missingFolder;
    if (!saysMissing || !m_missingAbove || !m_services.folderWatchHub) {
        if (m_returnWatcher)
            m_returnWatcher->stop();
        return;
    }
    if (!m_returnWatcher) {
        // No file system: it only says that something changed, from the main thread
        // without asking the disk, and posts nothing for the other views.
        m_returnWatcher = new Core::DirectoryWatcher(*m_services.folderWatchHub, m_services.center,
                                                     m_services.windowClock(), nullptr, this);
        m_returnWatcher->setAnnouncements(Core::DirectoryWatcher::Announcements::MovesOnly);
        connect(m_returnWatcher, &Core::DirectoryWatcher::folderChanged, this, [this] {
            if (const auto folder = activeFolder())
                checkFolder(*folder);
        });
    }
    if (m_returnWatcher->isWatching() &&
        m_returnWatcher->watchedPath() == Core::UrlPath::standardized(*m_missingAbove))
        return;
    (void)m_returnWatcher->watch(*m_missingAbove);
}

// The page shown before held the keyboard, which would go with it (to the next widget
// of the window, such as the sidebar): the page shown now takes it, the file list of a
// browser or the first tile of the launcher, as after a new tab is opened.
void TabContentStack::showActive()
{
    const bool hadFocus = holdsFocus();
    showActivePage();
    if (hadFocus && !holdsFocus() && currentWidget())
        currentWidget()->setFocus(Qt::OtherFocusReason);
}

bool TabContentStack::holdsFocus() const
{
    const QWidget *focused = QApplication::focusWidget();
    return focused && isAncestorOf(focused);
}

void TabContentStack::showActivePage()
{
    const std::optional<QString> missing = refreshBrowser();
    if (m_browser) {
        if (indexOf(m_browser) < 0)
            addWidget(m_browser);
        setCurrentWidget(m_browser);
        watchForReturn();
        return;
    }
    if (!missing) {
        setCurrentWidget(m_launcher);
    } else {
        MissingFolderPage *page = missingFolderPage();
        page->setFolder(*missing);
        setCurrentWidget(page);
    }
    watchForReturn();
    m_settled = true;
    Q_EMIT pageSettled();
}

// The page is made on first need: even hidden behind the browser, the stack would
// measure its title, loading a font that nothing else in the window uses.
MissingFolderPage *TabContentStack::missingFolderPage()
{
    if (!m_missingFolder) {
        m_missingFolder = new MissingFolderPage;
        addWidget(m_missingFolder);
    }
    return m_missingFolder;
}

// Makes the browser of the active tab, fresh for another tab or another root, without
// placing it; none when the tab has no folder or its folder is missing (answered).
std::optional<QString> TabContentStack::refreshBrowser()
{
    const App::BrowserTab *active = m_tabs.activeTab();
    const auto root = active ? m_state.rootOf(*active) : std::nullopt;
    const auto folder = active ? m_state.shownFolder(*active) : std::nullopt;
    const auto missing = folder && folder == m_missing ? folder : std::nullopt;
    if (!root || missing) {
        dropBrowser();
        m_browserTabId.reset();
        m_browserRootId.reset();
        return missing;
    }
    if (m_browser && m_browserTabId == active->id && m_browserRootId == root->id &&
        m_browserRootPath == root->path)
        return std::nullopt;
    dropBrowser();
    m_settled = false;
    m_browser = m_services.parts.makeBrowserView(browserContext(*active, *root), nullptr);
    markFileList(m_browser);
    m_browserTabId = active->id;
    m_browserRootId = root->id;
    m_browserRootPath = root->path;
    return std::nullopt;
}

// The browser may be the one whose call led here (a rename of its own root, its
// watcher's report), so it goes once control is back in the event loop.
void TabContentStack::dropBrowser()
{
    if (!m_browser)
        return;
    removeWidget(m_browser);
    m_browser->hide();
    m_browser->deleteLater();
    m_browser = nullptr;
}

App::BrowserContext TabContentStack::browserContext(const App::BrowserTab &tab,
                                                    const Core::RegisteredDirectory &root)
{
    App::BrowserContext context;
    // A browser dropped for another tab's may still report its rows before it goes.
    context.rowsPainted = [self = QPointer<TabContentStack>(this), id = tab.id] {
        if (!self || self->m_browserTabId != id)
            return;
        self->m_settled = true;
        Q_EMIT self->pageSettled();
    };
    context.tabs = &m_tabs;
    context.operations = &m_operations;
    context.root = root;
    context.tabId = tab.id;
    const QUuid id = tab.id;
    const QString rootPath = root.path;
    context.currentFolder = [tabs = &m_tabs, id, rootPath] {
        const App::BrowserTab *t = tabs->tab(id);
        return t && t->currentPath ? *t->currentPath : rootPath;
    };
    context.setCurrentFolder = [tabs = &m_tabs, id](const QString &folder) {
        tabs->setCurrentPath(folder, id);
    };
    context.duplicateScope = tab.duplicateScope;
    context.folderSizeScope = tab.folderSizeScope;
    if (tab.currentPath) {
        const Reveal reveal = m_reveals.take(Core::standardizedPath(*tab.currentPath));
        context.reveal = reveal.paths;
        context.revealInfo = reveal.showInfo;
        context.notice = reveal.notice;
    }
    return context;
}

// The reveals wait by folder: showing the tabs makes only the last one's browser, and
// each other tab's browser takes its own when that tab is next shown. A new request
// replaces what an earlier one left untaken.
void TabContentStack::showTabs(const QList<App::ShowTab> &tabs, bool showInfo,
                               const QString &notice)
{
    m_reveals.clear();
    QStringList folders;
    for (const App::ShowTab &tab : tabs) {
        folders.append(tab.folder);
        const bool info = showInfo && folders.size() == 1;
        if (!tab.selection.isEmpty() || info)
            m_reveals.insert(tab.folder, {tab.selection, info, {}});
    }
    if (!notice.isEmpty() && !tabs.isEmpty())
        m_reveals[tabs.last().folder].notice = notice;
    m_tabs.showFolders(folders);
    // The tab shown last may be the active one already, whose browser took what it was
    // opened with long ago: it is handed this request's, or else made afresh to take it.
    const App::BrowserTab *active = m_tabs.activeTab();
    if (!active || !m_browser || m_browserTabId != active->id || !active->currentPath)
        return;
    const auto waiting = m_reveals.constFind(Core::standardizedPath(*active->currentPath));
    if (waiting == m_reveals.cend())
        return;
    if (Browser::Ui::revealInBrowser(m_browser, waiting->paths, waiting->showInfo,
                                     waiting->notice)) {
        m_reveals.erase(waiting);
        return;
    }
    dropBrowser();
    m_browserTabId.reset();
    refresh();
}

} // namespace Window::Ui
