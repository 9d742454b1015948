#pragma once

#include "app/browser_tab.h"
#include "app/saved_tabs.h"
#include "app/saved_windows.h"
#include "core/item_moves.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace Core {
class UserDefaults;
}

namespace App {

class RegisteredFolders;

// The tabs of one window: the ordered tabs and the active one. It never closes its
// last tab (the window closes instead), restores the saved tabs when it is made and
// writes its whole state under "browserTabs" after every change; nothing is saved at
// exit. Each operation is one change: observers are told once, when the result is
// whole, and it is saved once. Owned by its window; all calls on the main thread.
// Operations given an unknown tab id, or acting on the active tab while none is
// active, change nothing.
class BrowserTabsModel : public QObject
{
    Q_OBJECT
public:
    // Tells whether a folder's terminal runs a program; given by the window, which
    // knows the terminal sessions. Without one no folder counts as busy.
    using FolderBusyPredicate = std::function<bool(const QString &folder)>;

    // Whether this model takes over the saved tabs. Only a process's first window
    // does; later windows start with one empty tab and store nothing until changed.
    enum class Restore
    {
        SavedTabs,
        Nothing
    };

    explicit BrowserTabsModel(Core::UserDefaults &defaults, Restore restore = Restore::SavedTabs,
                              QObject *parent = nullptr);
    // A window among others: its tabs take a place among the saved windows from the start
    // and come back, at the next start, as a window of their own. SavedTabs takes the
    // next window saved at the last run.
    BrowserTabsModel(SavedWindows &windows, Restore restore, QObject *parent = nullptr);

    const QList<BrowserTab> &tabs() const { return m_tabs; }
    std::optional<QUuid> activeTabId() const { return m_activeTabId; }
    std::optional<qsizetype> activeIndex() const;
    const BrowserTab *activeTab() const;
    const BrowserTab *tab(const QUuid &id) const;
    qsizetype indexOf(const QUuid &id) const;
    // The first tab whose terminal folder is the given standardized path.
    const BrowserTab *tabForTerminalFolder(const QString &path) const;
    // The index must be valid.
    std::optional<QString> terminalPath(qsizetype index) const;
    bool canGoBack() const;
    bool canGoForward() const;

    void setFolderBusyPredicate(FolderBusyPredicate isFolderBusy);
    // Selecting a tab; an id that no tab has leaves no tab active.
    void setActiveTabId(std::optional<QUuid> id);

    // Opening tabs: each is inserted after the active tab (at the end when none is
    // active) and becomes active.
    void newTab(std::optional<QUuid> rootId = {}, const std::optional<QString> &folder = {},
                const std::optional<QString> &duplicateScope = {},
                const std::optional<QString> &folderSizeScope = {});
    void openTab(const QString &folder);
    // A tab for each folder, in order after the active tab, the last one active: one
    // change, so that only the last tab's browser is made.
    void openTabs(const QStringList &folders);
    // As openTabs, but a folder that a folder tab of this window shows already (not a
    // duplicate or size tab) is shown by that tab instead of another one: the last
    // folder's tab becomes active. What the command line and other programs ask for
    // comes here, often for a folder they asked for before.
    void showFolders(const QStringList &folders);
    void openInNewTab(const QString &folder);
    void insertTab(const BrowserTab &tab, qsizetype afterIndex);

    // Closing and selecting. closeTab refuses the only tab; the caller then closes
    // the window. Closing the active tab activates its right-hand neighbour.
    bool closeTab(const QUuid &id);
    void selectTab(int offset);
    // Moves a tab to another place in the row (clamped to the row); the active tab stays
    // the active one.
    void moveTab(const QUuid &id, qsizetype toIndex);

    // Where a tab is.
    void setActiveLocation(std::optional<QUuid> rootId, std::optional<QString> folder);
    void selectRoot(const Core::RegisteredDirectory &temporaryRoot, const QString &folder);
    void applyLocation(const BrowserTab &location);
    void setCurrentPath(const QString &folder, const QUuid &tabId);
    // Tabs whose registered root left the store become empty tabs.
    void rootsChanged(const RegisteredFolders &folders);
    // Folders were moved or renamed on disk: every folder a tab names inside one of
    // them goes along, its terminal folder too unless that folder's terminal is busy.
    // The active tab's new folder is not a visit of its history.
    void followMoves(const Core::ItemMoves &moves);
    // Shows a registered folder, or an unregistered one under a new temporary root, in
    // the active tab, moving its terminal folder along.
    void showRegisteredFolder(const Core::RegisteredDirectory &folder);
    void showUnregisteredFolder(const QString &folder);

    // The terminal folder follows the tab's folder, except while the terminal of the
    // previous folder runs a program: then it stays where that program runs.
    void updateTerminalPath(qsizetype index, const std::optional<QString> &previous,
                            const std::optional<QString> &folder);
    void setActiveTerminalPath(const QString &path);

    // History.
    void recordVisit(const QString &previous, const QString &next, const QUuid &tabId);
    void clearHistory(const QUuid &tabId);
    bool consumeHistoryNavigation(const QUuid &tabId);
    bool goBack(const QUuid &tabId);
    bool goForward(const QUuid &tabId);

    // The window's frame and pane widths, saved with the tabs: those restored with them
    // until the window tells newer ones.
    const std::optional<SavedWindowLayout> &windowLayout() const { return m_window; }
    // Saved at once when it differs, once this model has written its tabs; a further
    // window that has not changed its tabs keeps it until it does, so that moving it
    // does not replace the first window's saved tabs.
    void setWindowLayout(const SavedWindowLayout &layout);

    // Writes the whole state; run after every change.
    void save();
    // A closing window's tabs are saved no more: what its views do while they go must
    // not replace what the windows still open saved.
    void stopSaving() { m_saving = false; }
    // This model's place among the saved windows, when it has one.
    std::optional<SavedWindows::Place> savedPlace() const { return m_place; }

Q_SIGNALS:
    void tabsChanged();
    void activeTabChanged();

private:
    using Step = std::optional<QString> (Core::NavigationHistory::*)(const QString &);

    void assignTabs(QList<BrowserTab> tabs, std::optional<QUuid> activeTabId);
    void assignActiveTabId(std::optional<QUuid> id);
    template <typename Edit> void editTab(qsizetype index, Edit edit);
    QString terminalPathAfterMove(const std::optional<QString> &previous,
                                  const QString &folder) const;
    std::optional<QString> movedTerminalPath(const BrowserTab &tab, const QString &folder) const;
    void placeNewTab(const BrowserTab &tab);
    static BrowserTab folderTab(const QString &folder);
    bool navigateHistory(const QUuid &tabId, Step step);

    void start(std::optional<RestoredTabs> restored);

    Core::UserDefaults *m_defaults = nullptr;
    SavedWindows *m_windows = nullptr;
    std::optional<SavedWindows::Place> m_place;
    QList<BrowserTab> m_tabs;
    std::optional<QUuid> m_activeTabId;
    FolderBusyPredicate m_isFolderBusy;
    std::optional<SavedWindowLayout> m_window;
    bool m_saving = true;
    bool m_saved = false; // this model's tabs were written at least once
};

} // namespace App
