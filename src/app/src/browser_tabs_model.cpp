/*
 * Keeps one window's ordered list of browser tabs and which tab is active, and saves both after
 * each change. Every edit copies the list, changes the copy and hands it to assignTabs together
 * with the active id that results. assignTabs swaps the state in, emits tabsChanged and, if
 * needed, activeTabChanged, then saves. Changes of the active tab alone go through
 * assignActiveTabId. State goes either to a slot in SavedWindows opened at construction or to one
 * key in the user defaults. A tab's terminal folder follows its shown folder unless the
 * busy-folder predicate says a program still runs in the old one.
 */
#include "app/browser_tabs_model.h"

#include "app/registered_folders.h"
#include "app/saved_tabs.h"
#include "core/user_defaults.h"

#include <QHash>

#include <algorithm>

namespace App {

// Both constructors start with one fresh tab. With Restore::Nothing that tab becomes active
// without a save. Otherwise start receives whatever restoreSavedTabs reads from the defaults.
BrowserTabsModel::BrowserTabsModel(Core::UserDefaults &defaults, Restore restore, QObject *parent)
    : QObject(parent), m_defaults(&defaults), m_tabs{BrowserTab{}}
{
    if (restore == Restore::Nothing) {
        // A further window must not replace the first window's saved tabs with its
        // single empty tab before the user did anything in it.
        m_activeTabId = m_tabs.first().id;
        return;
    }
    start(restoreSavedTabs(defaults));
}

// The window's place among the saved windows is opened right away. With Restore::SavedTabs the
// next saved window is restored; otherwise the model starts from the single fresh tab.
BrowserTabsModel::BrowserTabsModel(SavedWindows &windows, Restore restore, QObject *parent)
    : QObject(parent), m_windows(&windows), m_place(windows.open()), m_tabs{BrowserTab{}}
{
    start(restore == Restore::SavedTabs ? windows.restoreNext() : std::nullopt);
}

// Restored tabs replace the initial tab, along with their window layout. With nothing restored,
// the initial tab becomes active through assignActiveTabId, which also saves.
void BrowserTabsModel::start(std::optional<RestoredTabs> restored)
{
    if (restored) {
        m_window = restored->window;
        const qint64 last = restored->tabs.size() - 1;
        // Clamps the stored active index into the restored list. With 3 tabs, an index of 5 gives
        // 2 and an index of -1 gives 0. This needs the restored list to hold at least one tab.
        const qint64 index = std::min(last, std::max<qint64>(restored->activeIndex, 0));
        const QUuid active = restored->tabs.at(index).id;
        assignTabs(std::move(restored->tabs), active);
        return;
    }
    // Also replaces a stored value that could not be read.
    assignActiveTabId(m_tabs.first().id);
}

// No active id, or an id that no tab has any more, both give no index.
std::optional<qsizetype> BrowserTabsModel::activeIndex() const
{
    if (!m_activeTabId)
        return std::nullopt;
    const qsizetype index = indexOf(*m_activeTabId);
    return index < 0 ? std::nullopt : std::optional<qsizetype>(index);
}

const BrowserTab *BrowserTabsModel::activeTab() const
{
    const auto index = activeIndex();
    return index ? &m_tabs.at(*index) : nullptr;
}

const BrowserTab *BrowserTabsModel::tab(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    return index < 0 ? nullptr : &m_tabs.at(index);
}

// A linear search; returns -1 when no tab has the id.
qsizetype BrowserTabsModel::indexOf(const QUuid &id) const
{
    const auto it = std::find_if(m_tabs.cbegin(), m_tabs.cend(),
                                 [&](const BrowserTab &t) { return t.id == id; });
    return it == m_tabs.cend() ? -1 : it - m_tabs.cbegin();
}

// Returns the first tab whose terminal folder equals path exactly. path is not standardized here.
const BrowserTab *BrowserTabsModel::tabForTerminalFolder(const QString &path) const
{
    const auto it = std::find_if(m_tabs.cbegin(), m_tabs.cend(),
                                 [&](const BrowserTab &t) { return t.terminalFolder() == path; });
    return it == m_tabs.cend() ? nullptr : &*it;
}

std::optional<QString> BrowserTabsModel::terminalPath(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < m_tabs.size());
    return m_tabs.at(index).terminalFolder();
}

bool BrowserTabsModel::canGoBack() const
{
    const BrowserTab *active = activeTab();
    return active && !active->history.back.isEmpty();
}

bool BrowserTabsModel::canGoForward() const
{
    const BrowserTab *active = activeTab();
    return active && !active->history.forward.isEmpty();
}

// The predicate answers whether a program still runs in a folder. While it is unset, terminal
// folders always follow moves and navigation.
void BrowserTabsModel::setFolderBusyPredicate(FolderBusyPredicate isFolderBusy)
{
    m_isFolderBusy = std::move(isFolderBusy);
}

void BrowserTabsModel::setActiveTabId(std::optional<QUuid> id)
{
    assignActiveTabId(id);
}

// Every change of the tabs goes through here, with the active tab it leads to: the
// whole new state is in place before any observer hears of it, each signal is sent
// once, and the state is saved once.
void BrowserTabsModel::assignTabs(QList<BrowserTab> tabs, std::optional<QUuid> activeTabId)
{
    Q_ASSERT(!tabs.isEmpty());
    // This is worked out before the swap, so keeping the same active id sends only tabsChanged.
    const bool activeChanged = activeTabId != m_activeTabId;
    m_tabs = std::move(tabs);
    m_activeTabId = activeTabId;
    Q_EMIT tabsChanged();
    if (activeChanged)
        Q_EMIT activeTabChanged();
    save();
}

// Saves even when the id is unchanged.
void BrowserTabsModel::assignActiveTabId(std::optional<QUuid> id)
{
    const bool changed = id != m_activeTabId;
    m_activeTabId = id;
    if (changed)
        Q_EMIT activeTabChanged();
    save();
}

// A change of one tab, however many of its fields it touches, is one assignment.
template <typename Edit> void BrowserTabsModel::editTab(qsizetype index, Edit edit)
{
    QList<BrowserTab> tabs = m_tabs;
    edit(tabs[index]);
    assignTabs(std::move(tabs), m_activeTabId);
}

// Only a different layout is kept. It is saved at once only after an earlier save has happened;
// before that, it goes out with the first save.
void BrowserTabsModel::setWindowLayout(const SavedWindowLayout &layout)
{
    if (layout == m_window)
        return;
    m_window = layout;
    if (m_saved)
        save();
}

// Does nothing while m_saving is off. Otherwise it writes the tabs, the active index and the
// window layout to this window's SavedWindows slot, or to the saved-tabs key of the defaults when
// there is no slot.
void BrowserTabsModel::save()
{
    if (!m_saving)
        return;
    SavedTabsState state = savedStateOf(m_tabs, activeIndex());
    state.window = m_window;
    if (m_windows)
        m_windows->write(*m_place, state);
    else
        m_defaults->setValue(QString::fromLatin1(savedTabsKey), encodeSavedTabs(state));
    m_saved = true;
}

void BrowserTabsModel::insertTab(const BrowserTab &tab, qsizetype afterIndex)
{
    // An afterIndex of -1 puts the tab first. The inserted tab always becomes active.
    Q_ASSERT(afterIndex >= -1 && afterIndex < m_tabs.size());
    QList<BrowserTab> tabs = m_tabs;
    tabs.insert(afterIndex + 1, tab);
    assignTabs(std::move(tabs), tab.id);
}

void BrowserTabsModel::placeNewTab(const BrowserTab &tab)
{
    // Without an active tab, the new tab goes last: with 4 tabs it goes after index 3.
    const auto active = activeIndex();
    insertTab(tab, active ? *active : m_tabs.size() - 1);
}

// With a root id, the tab shows folder inside that root. Without one, a folder together with a
// duplicate or folder-size scope gets a temporary root of its own. A bare folder only sets the
// terminal folder.
void BrowserTabsModel::newTab(std::optional<QUuid> rootId, const std::optional<QString> &folder,
                              const std::optional<QString> &duplicateScope,
                              const std::optional<QString> &folderSizeScope)
{
    BrowserTab tab;
    if (rootId) {
        tab.rootId = rootId;
        tab.currentPath = folder;
    } else if (folder && (duplicateScope || folderSizeScope)) {
        tab.currentPath = folder;
        tab.temporaryRoot = Core::RegisteredDirectory::temporaryRoot(*folder);
    }
    tab.duplicateScope = duplicateScope;
    tab.folderSizeScope = folderSizeScope;
    if (folder)
        tab.terminalPath = Core::standardizedPath(*folder);
    placeNewTab(tab);
}

void BrowserTabsModel::openTab(const QString &folder)
{
    openTabs({folder});
}

// A tab of its own for a folder, under a temporary root.
BrowserTab BrowserTabsModel::folderTab(const QString &folder)
{
    BrowserTab tab;
    tab.currentPath = folder;
    tab.temporaryRoot = Core::RegisteredDirectory::temporaryRoot(folder);
    tab.terminalPath = Core::standardizedPath(folder);
    return tab;
}

// All the tabs go in through one list change, right after the active tab (or at the end), in the
// order given, and the last one becomes active. Example: with the active index at 1 and folders A,
// B, A lands at 2, B at 3, and B is active.
void BrowserTabsModel::openTabs(const QStringList &folders)
{
    if (folders.isEmpty())
        return;
    QList<BrowserTab> tabs = m_tabs;
    const auto active = activeIndex();
    qsizetype at = (active ? *active : m_tabs.size() - 1) + 1;
    for (const QString &folder : folders)
        tabs.insert(at++, folderTab(folder));
    const QUuid last = tabs.at(at - 1).id;
    assignTabs(std::move(tabs), last);
}

void BrowserTabsModel::showFolders(const QStringList &folders)
{
    if (folders.isEmpty())
        return;
    // The folder tabs by the standardized folder they show; the first one counts.
    QHash<QString, QUuid> shown;
    for (const BrowserTab &tab : std::as_const(m_tabs)) {
        // Scope tabs, and tabs for which hasRoot is false, are never reused for a folder.
        if (tab.duplicateScope || tab.folderSizeScope || !tab.hasRoot())
            continue;
        // A tab is keyed by its standardized current path, else by its temporary root's path as
        // stored.
        const std::optional<QString> folder =
            tab.currentPath     ? std::optional(Core::standardizedPath(*tab.currentPath))
            : tab.temporaryRoot ? std::optional(tab.temporaryRoot->path)
                                : std::nullopt;
        if (folder && !shown.contains(*folder))
            shown.insert(*folder, tab.id);
    }
    QList<BrowserTab> tabs = m_tabs;
    const auto active = activeIndex();
    qsizetype at = (active ? *active : m_tabs.size() - 1) + 1;
    // The active tab may show nothing yet (the launcher of a first start, a new tab):
    // the first folder asked for goes there rather than into a tab beside it.
    std::optional<qsizetype> blank;
    if (active) {
        const BrowserTab &shownNow = m_tabs.at(*active);
        if (!shownNow.hasRoot() && !shownNow.currentPath && !shownNow.duplicateScope &&
            !shownNow.folderSizeScope)
            blank = active;
    }
    QUuid last;
    for (const QString &folder : folders) {
        const QString key = Core::standardizedPath(folder);
        // A folder that is already shown, or was asked for earlier in this call, only becomes the
        // target of activation; no tab is added for it.
        if (const auto found = shown.constFind(key); found != shown.cend()) {
            last = *found;
            continue;
        }
        BrowserTab tab = folderTab(folder);
        if (blank) {
            // The blank tab keeps its id, so it stays at its position and becomes the folder's
            // tab. Only the first new folder fills it.
            tab.id = tabs.at(*blank).id;
            tabs[*blank] = tab;
            blank.reset();
        } else {
            tabs.insert(at++, tab);
        }
        shown.insert(key, tab.id);
        last = tab.id;
    }
    // When every folder was already shown, the list is unchanged and only the active tab moves.
    if (tabs == m_tabs)
        assignActiveTabId(last);
    else
        assignTabs(std::move(tabs), last);
}

// The new tab stays in the active tab's root when there is one. Otherwise the folder gets a
// temporary root.
void BrowserTabsModel::openInNewTab(const QString &folder)
{
    BrowserTab tab;
    if (const BrowserTab *active = activeTab()) {
        // A copied temporary root keeps its id: both tabs hold the same root.
        tab.rootId = active->rootId;
        tab.temporaryRoot = active->temporaryRoot;
    }
    tab.currentPath = folder;
    if (!tab.hasRoot())
        tab.temporaryRoot = Core::RegisteredDirectory::temporaryRoot(folder);
    tab.terminalPath = Core::standardizedPath(folder);
    placeNewTab(tab);
}

// Refuses to close the last tab or an unknown id. Closing the active tab activates the tab that
// took its index, or the new last tab: closing index 2 of 3 activates index 1.
bool BrowserTabsModel::closeTab(const QUuid &id)
{
    if (m_tabs.size() < 2)
        return false;
    const qsizetype index = indexOf(id);
    if (index < 0)
        return false;
    QList<BrowserTab> tabs = m_tabs;
    tabs.removeAt(index);
    std::optional<QUuid> active = m_activeTabId;
    if (active == id)
        active = tabs.at(std::min(index, tabs.size() - 1)).id;
    assignTabs(std::move(tabs), active);
    return true;
}

void BrowserTabsModel::selectTab(int offset)
{
    const auto active = activeIndex();
    if (m_tabs.size() < 2 || !active)
        return;
    const qsizetype count = m_tabs.size();
    // Wraps around in both directions. With 4 tabs at index 0 and offset -1, ((-1 % 4) + 4) % 4
    // gives 3. Adding count keeps the negative remainder of C++ from producing an index below
    // zero.
    const qsizetype index = ((*active + offset) % count + count) % count;
    assignActiveTabId(m_tabs.at(index).id);
}

// Clears any temporary root. The terminal path is left as it was.
void BrowserTabsModel::setActiveLocation(std::optional<QUuid> rootId, std::optional<QString> folder)
{
    const auto active = activeIndex();
    if (!active)
        return;
    editTab(*active, [&](BrowserTab &t) {
        t.rootId = rootId;
        t.currentPath = folder;
        t.temporaryRoot.reset();
    });
}

// Inside the edit, movedTerminalPath runs first, while the tab still has its old folder.
void BrowserTabsModel::selectRoot(const Core::RegisteredDirectory &temporaryRoot,
                                  const QString &folder)
{
    const auto active = activeIndex();
    if (!active)
        return;
    editTab(*active, [&](BrowserTab &t) {
        t.terminalPath = movedTerminalPath(t, folder);
        t.rootId.reset();
        t.temporaryRoot = temporaryRoot;
        t.currentPath = folder;
    });
}

// Copies only the root, folder and temporary root of location. The active tab's terminal path,
// history and scopes stay as they are.
void BrowserTabsModel::applyLocation(const BrowserTab &location)
{
    const auto active = activeIndex();
    if (!active)
        return;
    editTab(*active, [&](BrowserTab &t) {
        t.rootId = location.rootId;
        t.currentPath = location.currentPath;
        t.temporaryRoot = location.temporaryRoot;
    });
}

void BrowserTabsModel::setCurrentPath(const QString &folder, const QUuid &tabId)
{
    const qsizetype index = indexOf(tabId);
    if (index < 0)
        return;
    editTab(index, [&](BrowserTab &t) {
        t.terminalPath = movedTerminalPath(t, folder);
        t.currentPath = folder;
    });
}

void BrowserTabsModel::moveTab(const QUuid &id, qsizetype toIndex)
{
    const qsizetype from = indexOf(id);
    if (from < 0)
        return;
    const qsizetype to = std::clamp(toIndex, qsizetype(0), m_tabs.size() - 1);
    if (to == from)
        return;
    QList<BrowserTab> tabs = m_tabs;
    tabs.move(from, to);
    assignTabs(std::move(tabs), m_activeTabId);
}

// A tab whose registered root is no longer in folders loses both its root and its folder; tabs
// without a root id are skipped. When no tab is affected, nothing is emitted or saved.
void BrowserTabsModel::rootsChanged(const RegisteredFolders &folders)
{
    QList<BrowserTab> tabs = m_tabs;
    for (BrowserTab &tab : tabs) {
        if (!tab.rootId || folders.directory(*tab.rootId))
            continue;
        tab.rootId.reset();
        tab.currentPath.reset();
    }
    if (tabs != m_tabs)
        assignTabs(std::move(tabs), m_activeTabId);
}

// Rewrites every stored path of every tab through Core::movedPath, all in one list change.
void BrowserTabsModel::followMoves(const Core::ItemMoves &moves)
{
    // follow reports whether it changed the path; only the result for currentPath is used.
    auto follow = [&](std::optional<QString> &path) {
        if (!path)
            return false;
        auto moved = Core::movedPath(*path, moves);
        if (!moved)
            return false;
        path = std::move(moved);
        return true;
    };
    auto followAll = [&](QStringList &paths) {
        for (QString &path : paths) {
            if (auto moved = Core::movedPath(path, moves))
                path = *moved;
        }
    };
    QList<BrowserTab> tabs = m_tabs;
    for (BrowserTab &tab : tabs) {
        const bool shownMoved = follow(tab.currentPath);
        if (tab.temporaryRoot) {
            std::optional<QString> root = tab.temporaryRoot->path;
            if (follow(root))
                tab.temporaryRoot->path = *root;
        }
        // A program running in the old terminal folder runs on in the moved folder;
        // the tab keeps showing it until it ends.
        if (tab.terminalPath && !(m_isFolderBusy && m_isFolderBusy(*tab.terminalPath)))
            follow(tab.terminalPath);
        follow(tab.duplicateScope);
        follow(tab.folderSizeScope);
        followAll(tab.history.back);
        followAll(tab.history.forward);
        // When the active tab's shown folder moved, the tab is flagged like a history step;
        // consumeHistoryNavigation later reports that flag and clears it.
        if (shownMoved && tab.id == m_activeTabId)
            tab.isHistoryNavigation = true;
    }
    // When no path moved, no signal is sent and nothing is saved.
    if (tabs != m_tabs)
        assignTabs(std::move(tabs), m_activeTabId);
}

void BrowserTabsModel::showRegisteredFolder(const Core::RegisteredDirectory &folder)
{
    const auto active = activeIndex();
    if (!active)
        return;
    editTab(*active, [&](BrowserTab &t) {
        t.terminalPath = movedTerminalPath(t, folder.path);
        t.rootId = folder.id;
        t.currentPath = folder.path;
        t.temporaryRoot.reset();
    });
}

// The folder is standardized before it serves as both the temporary root and the shown path.
void BrowserTabsModel::showUnregisteredFolder(const QString &folder)
{
    const QString standardized = Core::standardizedPath(folder);
    selectRoot(Core::RegisteredDirectory::temporaryRoot(standardized), standardized);
}

// The previous terminal folder is kept only when it differs from the new folder and the busy
// predicate says a program runs there; every other case gives the standardized folder. Example: a
// busy /a with folder /b gives /a, while an idle /a gives /b.
QString BrowserTabsModel::terminalPathAfterMove(const std::optional<QString> &previous,
                                                const QString &folder) const
{
    const QString next = Core::standardizedPath(folder);
    const bool stays = previous && *previous != next && m_isFolderBusy && m_isFolderBusy(*previous);
    return stays ? *previous : next;
}

// Read before the tab's folder changes: the terminal folder it had until now.
std::optional<QString> BrowserTabsModel::movedTerminalPath(const BrowserTab &tab,
                                                           const QString &folder) const
{
    return terminalPathAfterMove(tab.terminalFolder(), folder);
}

// An absent folder leaves the tab untouched.
void BrowserTabsModel::updateTerminalPath(qsizetype index, const std::optional<QString> &previous,
                                          const std::optional<QString> &folder)
{
    Q_ASSERT(index >= 0 && index < m_tabs.size());
    if (!folder)
        return;
    editTab(index,
            [&](BrowserTab &t) { t.terminalPath = terminalPathAfterMove(previous, *folder); });
}

// The path is stored as given, without standardizing.
void BrowserTabsModel::setActiveTerminalPath(const QString &path)
{
    if (const auto active = activeIndex())
        editTab(*active, [&](BrowserTab &t) { t.terminalPath = path; });
}

void BrowserTabsModel::recordVisit(const QString &previous, const QString &next, const QUuid &tabId)
{
    const qsizetype index = indexOf(tabId);
    if (index >= 0)
        editTab(index, [&](BrowserTab &t) { t.history.recordVisit(previous, next); });
}

void BrowserTabsModel::clearHistory(const QUuid &tabId)
{
    const qsizetype index = indexOf(tabId);
    if (index >= 0)
        editTab(index, [](BrowserTab &t) { t.history.clear(); });
}

// Returns whether the flag was set and clears it, so each flagged folder change is reported once.
bool BrowserTabsModel::consumeHistoryNavigation(const QUuid &tabId)
{
    const qsizetype index = indexOf(tabId);
    if (index < 0 || !m_tabs.at(index).isHistoryNavigation)
        return false;
    editTab(index, [](BrowserTab &t) { t.isHistoryNavigation = false; });
    return true;
}

bool BrowserTabsModel::goBack(const QUuid &tabId)
{
    return navigateHistory(tabId, &Core::NavigationHistory::goBack);
}

bool BrowserTabsModel::goForward(const QUuid &tabId)
{
    return navigateHistory(tabId, &Core::NavigationHistory::goForward);
}

// step is a NavigationHistory member called with the current path; it returns the target or
// nothing. A tab without a current path cannot navigate. When there is no target, editTab still
// assigns an unchanged copy, so tabsChanged is sent and the state is saved anyway.
bool BrowserTabsModel::navigateHistory(const QUuid &tabId, Step step)
{
    const qsizetype index = indexOf(tabId);
    if (index < 0 || !m_tabs.at(index).currentPath)
        return false;
    std::optional<QString> target;
    editTab(index, [&](BrowserTab &t) {
        target = (t.history.*step)(*t.currentPath);
        if (!target)
            return;
        // The folder change that follows is the move itself, not a visit.
        t.isHistoryNavigation = true;
        // The order matters here: movedTerminalPath reads the old folder before currentPath is
        // replaced.
        t.terminalPath = movedTerminalPath(t, *target);
        t.currentPath = target;
    });
    return target.has_value();
}

} // namespace App
