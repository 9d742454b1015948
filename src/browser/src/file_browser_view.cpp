/*
 * Builds the browser's parts and ties them together: listing, outline, columns, search, selection,
 * Git status, modes, sheets, location, actions and commands. Changes from any source of rows
 * surface as itemsChanged, which the selection hears before any view. The rows shown are chosen in
 * order: duplicate results, then search results, then outline rows or the plain listing. Every
 * folder move runs through folderMoved, which updates tab history, resets per-folder state,
 * reloads and restarts watching. GitWait can hold the first Git query until the first listing has
 * arrived and been painted.
 */
#include "browser/file_browser_view.h"

#include "app/app_settings.h"
#include "app/browser_tabs_model.h"
#include "browser/folder_search.h"
#include "browser/git_status_model.h"
#include "browser/item_actions.h"
#include "browser/outline_state.h"
#include "browser/tab_history_rule.h"
#include "core/file_drop_planner.h"
#include "core/file_list_cache.h"
#include "core/file_sort_order_store.h"
#include "core/folder_watcher.h"
#include "core/notification_center.h"
#include "core/path_list_store.h"
#include "core/selection_store.h"
#include "core/url_path.h"
#include "core/user_defaults.h"
#include "core/view_mode.h"

#include <QMimeData>
#include <QTimer>

#include <utility>

namespace Browser {

// The search's sort order lambda reads m_listing, which is only made in the body, so it must not
// be called before then.
FileBrowserView::FileBrowserView(BrowserContext context, BrowserServices services, QObject *parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services)),
      m_git(new GitStatusModel(
          {m_services.git, m_services.runInBackground, m_services.clock, m_services.gitCache.get()},
          this)),
      m_outline(new OutlineState(folderListingServices(), this)),
      m_columns(
          new FolderListings(folderListingServices(), FolderListings::CacheRefresh::Store, this)),
      m_search(
          new FolderSearch({[this] { return currentFolder(); }, [this] { return showHidden(); },
                            [this] { return m_listing->sortOrder(); }},
                           m_services, this)),
      m_selection(new SelectionModel(
          {[this]() -> const QList<Core::FileItem> & { return displayedItems(); },
           [this](const QList<Core::FileItem> &before) { return keepsRowsOf(before); },
           [this](const QList<Core::FileItem> &before) { return keepsEntriesOf(before); },
           [this](const QList<Core::FileItem> &before) { return addsNothingTo(before); }},
          m_services.selectionStore, m_services.clock, m_services.runInBackground, this))
{
    // These services are required; the others may be null and are checked where used.
    Q_ASSERT(m_services.defaults && m_services.cache && m_services.center && m_services.clock &&
             m_services.lister && m_services.freeSpace);
    m_modes = new BrowserModes(*this, *m_outline, *m_search, m_services);
    connect(m_modes, &BrowserModes::outlineModeChanged, this, &FileBrowserView::itemsChanged);
    connect(m_modes, &BrowserModes::viewModeChosen, this, &FileBrowserView::focusFileListRequested);
    // Without a watch hub there is no watcher, and startWatching does nothing.
    if (m_services.watchHub)
        m_watcher = std::make_unique<Core::DirectoryWatcher>(
            *m_services.watchHub, *m_services.center, m_services.clock, m_services.fileSystem);
    // Snapshots let folderMoved and the hidden-files observer tell a real change from a repeat
    // notification.
    m_shownFolder = currentFolder();
    m_shownHidden = showHidden();
    // Connected before any view hears of new items, so none sees a stale answer.
    connect(this, &FileBrowserView::itemsChanged, m_selection, &SelectionModel::itemsReplaced);
    m_listing = new BrowserListing(
        m_services, {*m_outline, *m_columns, *m_search, *m_selection},
        [this] { return currentFolder(); }, [this] { return showHidden(); }, this);
    // Without file operations nothing can be dropped.
    m_drops = new Core::FileDropPlanner(
        [ops = m_services.fileOps](const Core::DraggedFiles &files, const QString &folder,
                                   Qt::DropActions allowed, std::stop_token stop) {
            return ops ? Core::planFolderDrop(*ops, files, folder, allowed, stop)
                       : Core::FolderDrop{};
        },
        m_services.runInBackground, this);
    connect(m_listing, &BrowserListing::itemsChanged, this, &FileBrowserView::itemsChanged);
    connect(m_listing, &BrowserListing::columnsChanged, this, &FileBrowserView::columnsChanged);
    connect(m_listing, &BrowserListing::listed, this, &FileBrowserView::revealAskedItems);
    // The listing's arrival completes the listed half of a pending Git wait.
    connect(m_listing, &BrowserListing::listed, this, [this] {
        if (!m_gitWait)
            return;
        m_gitWait->listed = true;
        askGitIfWaitIsOver();
    });
    // tabsChanged also fires for other changes; folderMoved ignores those where the folder stayed
    // the same.
    if (m_context.tabs)
        connect(m_context.tabs, &App::BrowserTabsModel::tabsChanged, this,
                &FileBrowserView::folderMoved);
    m_services.defaults->observe(App::Settings::showHiddenFiles.name(), this, [this] {
        // A settings notification that leaves the value unchanged is ignored.
        if (showHidden() == m_shownHidden)
            return;
        m_shownHidden = showHidden();
        reload(false);
        m_search->refresh();
    });
    // A search that delivers its results starts with nothing selected among them.
    connect(m_search, &FolderSearch::resultsChanged, this, [this](bool published) {
        if (published)
            m_selection->set({});
        Q_EMIT itemsChanged();
    });
    connect(m_outline, &OutlineState::rowsChanged, this, [this] {
        // Outline rows change what is displayed only in outline mode.
        if (m_modes->isOutlineMode())
            Q_EMIT itemsChanged();
    });
    m_sheets = new BrowserSheets(m_services.presenters, *m_git, this);
    connect(m_sheets, &BrowserSheets::renameFieldClosed, this,
            &FileBrowserView::focusFileListRequested);
    connect(m_sheets, &BrowserSheets::contentRenameFinished, this, [this] { reload(false); });
    m_location = new BrowserLocation(*this, m_services);
    m_actions = new ItemActions(itemActionHost(), this);
    ItemFileActions &files = m_actions->files();
    connect(&files, &ItemFileActions::clipboardWritten, this, &FileBrowserView::clipboardWritten);
    connect(&files, &ItemFileActions::cutItemsMoved, this, &FileBrowserView::cutItemsMoved);
    connect(&files, &ItemFileActions::inlineRenameRequested, m_sheets,
            &BrowserSheets::startInlineRename);
    connect(m_sheets, &BrowserSheets::deleteConfirmed, &files, &ItemFileActions::deletePermanently);
    connect(m_sheets, &BrowserSheets::renameCommitted, &files, &ItemFileActions::rename);
    m_commands = new BrowserCommands(*this, m_services);
    // The opening notice is shown once and cleared from the context.
    if (!m_context.notice.isEmpty())
        m_location->showNotice(std::exchange(m_context.notice, {}));
    // A preview this browser asked for moves with its selection.
    connect(m_selection, &SelectionModel::changed, this, [this] {
        const auto item = m_selection->first();
        if (item && m_services.quickLook.follow)
            m_services.quickLook.follow(item->path(), this);
    });
}

// What the item actions act for: this browser's tab and parts, not the browser.
ItemActionHost FileBrowserView::itemActionHost()
{
    // The host holds pointers into this view, so it must not outlive the view.
    ItemActionHost host;
    host.services = &m_services;
    host.context = &m_context;
    host.selection = m_selection;
    host.sheets = m_sheets;
    host.git = m_git;
    host.location = m_location;
    host.currentFolder = [this] { return currentFolder(); };
    host.showFolder = [this](const QString &folder) { setCurrentFolder(folder); };
    host.window = [this] { return window(); };
    host.displayed = [this]() -> const QList<Core::FileItem> & { return displayedItems(); };
    host.showInfo = [this] { m_commands->showInfo(); };
    return host;
}

FileBrowserView::~FileBrowserView() = default;

// The outline and the columns read the browser's hidden-files setting and sort order at
// the moment they list or sort, so neither keeps a copy that could go stale.
FolderListings::Services FileBrowserView::folderListingServices()
{
    return {m_services.cache,
            m_services.lister,
            m_services.runInBackground,
            [this] { return showHidden(); },
            [this] { return m_listing->sortOrder(); },
            m_services.readDisk,
            m_services.whenDiskHasRoom};
}

const QList<Core::FileItem> &FileBrowserView::displayedItems() const
{
    // Duplicate results win over search results, and search results over the folder's own rows.
    if (showsDuplicateResults())
        return m_duplicateResults;
    if (m_search->isActive())
        return m_search->results();
    return m_modes->showsOutline() ? m_outline->rows() : m_listing->items();
}

bool FileBrowserView::isLoading() const
{
    return m_listing->isLoading() && showsFolderItems();
}

bool FileBrowserView::isRefusedByDisk() const
{
    return m_listing->isRefusedByDisk() && showsFolderItems();
}

bool FileBrowserView::showsFolderItems() const
{
    return !showsDuplicateResults() && !m_search->isActive();
}

bool FileBrowserView::keepsRowsOf(const QList<Core::FileItem> &before) const
{
    const QList<Core::FileItem> &shown = displayedItems();
    // The same data pointer and size mean the very list already checked is still shown. Otherwise
    // only the plain listing can answer, so shown search results or outline rows give false.
    if (shown.constData() == before.constData() && shown.size() == before.size())
        return true;
    return shown.constData() == m_listing->items().constData() && m_listing->keepsRowsOf(before);
}

bool FileBrowserView::addsNothingTo(const QList<Core::FileItem> &before) const
{
    const QList<Core::FileItem> &shown = displayedItems();
    if (shown.constData() == before.constData() && shown.size() == before.size())
        return true;
    return shown.constData() == m_listing->items().constData() && m_listing->addsNothingTo(before);
}

bool FileBrowserView::keepsEntriesOf(const QList<Core::FileItem> &before) const
{
    const QList<Core::FileItem> &shown = displayedItems();
    if (shown.constData() == before.constData() && shown.size() == before.size())
        return true;
    return shown.constData() == m_listing->items().constData() && m_listing->keepsEntriesOf(before);
}

void FileBrowserView::setDuplicateResults(QList<Core::FileItem> rows)
{
    // Results are stored even while the panel is hidden, but signal a change only while shown.
    m_duplicateResults = std::move(rows);
    if (showsDuplicateResults())
        Q_EMIT itemsChanged();
}

bool FileBrowserView::showsDuplicateResults() const
{
    return shownPanel() == BrowserPanel::Duplicates;
}

QString FileBrowserView::currentFolder() const
{
    const QString folder = m_context.currentFolder ? m_context.currentFolder() : QString();
    // An empty or missing folder falls back to the tab's root.
    return folder.isEmpty() ? m_context.root.path : folder;
}

void FileBrowserView::setCurrentFolder(const QString &folder)
{
    if (m_context.setCurrentFolder)
        m_context.setCurrentFolder(folder);
    // Without a setter the folder stays the same, so folderMoved returns early.
    folderMoved();
}

bool FileBrowserView::showHidden() const
{
    return App::Settings::showHiddenFiles.read(*m_services.defaults);
}

void FileBrowserView::listAhead()
{
    // The window is still to be made. A large folder's names and the statuses of its
    // first screen are read in time for its first paint; the other statuses (tens of
    // milliseconds of a processor for ten thousand files) wait for that paint.
    m_listing->reload(false, BrowserListing::NamesFirst::UntilPainted);
    // appear consumes this flag to skip a second listing.
    m_listedAhead = true;
}

void FileBrowserView::appear()
{
    m_onScreen = true;
    m_readSinceLeft = true;
    // A listing started ahead of the first showing is as fresh as one started now.
    const bool listedAhead =
        std::exchange(m_listedAhead, false) && m_listing->isListing(currentFolder(), showHidden());
    if (!listedAhead)
        reload(false);
    refreshGit(false);
    if (m_services.recentDirectories)
        m_services.recentDirectories->add(currentFolder());
    startWatching();
    Q_EMIT focusFileListRequested();
}

void FileBrowserView::askGitOncePainted()
{
    // Starts a wait with every flag false; painted and listed must both arrive before Git is
    // asked.
    m_gitWait = GitWait{};
}

void FileBrowserView::painted()
{
    m_listing->viewPainted();
    // Only the first paint during a wait counts.
    if (!m_gitWait || m_gitWait->painted)
        return;
    m_gitWait->painted = true;
    askGitIfWaitIsOver();
}

void FileBrowserView::refreshGit(bool force)
{
    // During a wait a request is only noted, and its force is not kept: the query after the wait
    // asks with force false.
    if (m_gitWait) {
        // The query once the wait is over asks about the folder shown then.
        m_gitWait->asked = true;
        return;
    }
    m_git->refresh(currentFolder(), force);
}

// The rows just shown are painted before the query starts; a step posted behind the
// paints they asked for comes after them.
void FileBrowserView::askGitIfWaitIsOver()
{
    // The wait ends only when both the paint and the listing have come.
    if (!m_gitWait || !m_gitWait->painted || !m_gitWait->listed)
        return;
    const bool asked = m_gitWait->asked;
    m_gitWait.reset();
    const auto ask = [this, asked] {
        if (asked)
            m_git->refresh(currentFolder(), false);
        if (m_context.rowsPainted)
            m_context.rowsPainted();
    };
    // Without the hook the query and the rowsPainted callback run at once.
    if (m_services.afterPendingPaints)
        m_services.afterPendingPaints(this, ask);
    else
        ask();
}

void FileBrowserView::disappear()
{
    m_onScreen = false;
    // Watching stops off screen; appear or a folder move while on screen starts it again.
    if (m_watcher)
        m_watcher->stop();
}

void FileBrowserView::setWindow(QObject *window)
{
    // Setting the same window again emits nothing.
    if (m_window == window)
        return;
    m_window = window;
    Q_EMIT focusFileListRequested();
}

// Any move of the tab's folder, by this browser or by anyone else through the tabs
// model, arrives here once: the history learns of it and the new folder is listed.
void FileBrowserView::folderMoved()
{
    const QString folder = currentFolder();
    // Repeated notifications for the same folder do nothing.
    if (folder == m_shownFolder)
        return;
    const QString previous = std::exchange(m_shownFolder, folder);
    // When consumeHistoryNavigation reports the move came from back or forward, history is left
    // alone; otherwise historyStep decides between recording the visit and clearing the history.
    if (m_context.tabs && !m_context.tabs->consumeHistoryNavigation(m_context.tabId)) {
        if (historyStep(previous, folder, m_context.root.path) == HistoryStep::Record)
            m_context.tabs->recordVisit(previous, folder, m_context.tabId);
        else
            m_context.tabs->clearHistory(m_context.tabId);
    }
    if (m_services.recentDirectories)
        m_services.recentDirectories->add(folder);
    // Per-folder state is cleared before currentFolderChanged is emitted, so listeners see no
    // rename, expansion, search or notice from the old folder.
    m_sheets->forgetInlineRename();
    m_outline->reset();
    m_search->clear();
    m_location->showNotice({});
    Q_EMIT currentFolderChanged();
    reload(false);
    refreshGit(false);
    // A folder moved while off screen is not watched until appear.
    if (m_onScreen)
        startWatching();
}

void FileBrowserView::startWatching()
{
    // Panels are not folder listings and are never watched.
    if (!m_watcher || m_context.duplicateScope || m_context.folderSizeScope)
        return;
    // A folder that cannot be watched is still shown; it only misses live updates.
    (void)m_watcher->watch(currentFolder());
}

void FileBrowserView::watchAgainIfEnded()
{
    // Restarts a watch that ended while the view is on screen.
    if (m_onScreen && m_watcher && !m_watcher->isWatching())
        startWatching();
}

void FileBrowserView::reload(bool keepSelection)
{
    m_listing->reload(keepSelection);
}

void FileBrowserView::reveal(const QStringList &paths, bool showInfo, const QString &notice)
{
    m_context.reveal = paths;
    m_context.revealInfo = showInfo;
    if (!notice.isEmpty())
        m_location->showNotice(notice);
    // While the current folder is being listed, the listed signal runs revealAskedItems; otherwise
    // it runs now against the current rows.
    if (!m_listing->isListing(currentFolder(), showHidden()))
        revealAskedItems();
}

// What a tab was opened to show is selected once, when its first listing holds it: a
// later listing keeps the selection as the user left it.
void FileBrowserView::revealAskedItems()
{
    // The request is cleared as it is read, so only the first listing after reveal selects it.
    const QStringList paths = std::exchange(m_context.reveal, {});
    if (!paths.isEmpty())
        m_selection->selectPaths(paths);
    if (std::exchange(m_context.revealInfo, false))
        m_commands->showInfo();
}

std::optional<BrowserPanel> FileBrowserView::shownPanel() const
{
    // The folder sizes panel shows whatever the current folder.
    if (m_context.folderSizeScope)
        return BrowserPanel::FolderSizes;
    if (m_context.duplicateScope && Core::UrlPath::standardized(*m_context.duplicateScope) ==
                                        Core::UrlPath::standardized(currentFolder()))
        return BrowserPanel::Duplicates;
    return std::nullopt;
}

void FileBrowserView::applicationBecameActive()
{
    // Only the first activation after going inactive reloads; repeats return at once.
    if (std::exchange(m_readSinceLeft, true))
        return;
    reload(true);
    startWatching();
    // Goes through refreshGit, so during a Git wait the forced query is only noted.
    refreshGit(true);
}

void FileBrowserView::applicationBecameInactive()
{
    m_readSinceLeft = false;
}

} // namespace Browser
