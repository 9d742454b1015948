#pragma once

#include "browser/browser_commands.h"
#include "browser/browser_listing.h"
#include "browser/browser_location.h"
#include "browser/browser_modes.h"
#include "browser/browser_services.h"
#include "browser/browser_sheets.h"
#include "browser/folder_listings.h"
#include "browser/item_action_host.h"
#include "browser/selection_model.h"
#include "browser/view_mode_rules.h"
#include "core/file_item.h"
#include "core/file_operation_queue.h"
#include "core/file_ops.h"
#include "core/file_sort_order.h"
#include "core/view_mode.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QMimeData;

namespace Browser {
class FolderSearch;
class GitStatusModel;
class ItemActions;
class OutlineState;
} // namespace Browser

namespace Core {
class DirectoryWatcher;
class FileDropPlanner;
struct FolderDrop;
struct Notification;
} // namespace Core

namespace Browser {

// The browser of one tab, as the rest of the program sees it: the folder it shows and
// the window it is in, and the parts that each own one concern of it (the listing,
// the selection, the item actions, the commands, the location and status text, the
// sheets, the view modes, the search and Git). Itself it follows the tab's folder
// (recording the history, watching the folder, telling the parts) and the
// application's coming and going. Owned by the tab's browser widget, which draws it
// and forwards input; it lives as long as the tab stays active.
class FileBrowserView : public QObject
{
    Q_OBJECT
public:
    FileBrowserView(BrowserContext context, BrowserServices services, QObject *parent = nullptr);
    ~FileBrowserView() override;

    const BrowserContext &context() const { return m_context; }
    QString currentFolder() const;
    void setCurrentFolder(const QString &folder);

    // Coming on screen and leaving it. listAhead starts the first listing while the
    // browser's window is still being built; the appear() that follows then waits for
    // that listing instead of starting another.
    void listAhead();
    void appear();
    void disappear();
    // A browser drawn in a window asks Git about the folder it comes on screen with only
    // once it has painted (painted(), after its first paint) and that folder's rows are
    // shown: the marks are drawn over rows already there, and the query's processes
    // would only hold up the window's first paint and the rows' own. Without this call
    // Git is asked as the browser appears. The context's rowsPainted follows then.
    void askGitOncePainted();
    void painted();

    // The window the browser is shown in; decides which commands reach it.
    void setWindow(QObject *window);
    QObject *window() const { return m_window; }

    // The listing of the folder shown and its sort order; reload lists it again.
    BrowserListing &listing() { return *m_listing; }
    const BrowserListing &listing() const { return *m_listing; }
    void reload(bool keepSelection);
    // The watch of the folder shown ends when the folder is removed; one made again at
    // its path is watched anew when the browser on screen hears of the change or is told
    // to reload.
    void watchAgainIfEnded();
    // What another request asks this browser to show, as a new browser takes it from its
    // context: the items are selected once the listing holds them (at once when it does),
    // the Get Info sheet follows when asked, and the status bar says the notice.
    void reveal(const QStringList &paths, bool showInfo, const QString &notice);
    // What the views show, in display order; every selection command works on it: the
    // duplicate report while the tab shows its duplicate scope, the search results
    // while there is a search text, else the outline rows in the list view mode and the
    // folder's items in the others.
    const QList<Core::FileItem> &displayedItems() const;
    // Whether the items displayed are the folder's, whose first listing is not in yet:
    // none are shown, though the folder is not known to be empty.
    bool isLoading() const;
    // The same for a folder whose first listing its disk refused (BrowserListing).
    bool isRefusedByDisk() const;
    // Whether the items displayed now are the entries of `before` (a list displayed
    // earlier) in the same rows: views keep their rows then, without comparing each.
    bool keepsRowsOf(const QList<Core::FileItem> &before) const;
    // The same, in rows or in any order (a sort).
    bool keepsEntriesOf(const QList<Core::FileItem> &before) const;
    // Whether every item displayed now was among `before` (some of those may be gone).
    bool addsNothingTo(const QList<Core::FileItem> &before) const;
    // The rows of the duplicate report, all groups one after another, in the finder's
    // order: sorting by a column does not reorder them.
    const QList<Core::FileItem> &duplicateResults() const { return m_duplicateResults; }
    void setDuplicateResults(QList<Core::FileItem> rows);
    bool showsDuplicateResults() const;
    bool showHidden() const;

    // The selection among the displayed items; every command that acts on "the
    // selected items" reads it here.
    SelectionModel &selection() { return *m_selection; }
    const SelectionModel &selection() const { return *m_selection; }

    // What is done to items (open, copy, paste, duplicate, trash, rename, tags, ...):
    // the commands, the item menu and the panels hand it the items they act on.
    ItemActions &actions() { return *m_actions; }
    // The browser's commands, as the command bus and the views give them.
    BrowserCommands &commands() { return *m_commands; }
    // The location row, the path bar, the status bar and the terminal's folder.
    BrowserLocation &location() { return *m_location; }
    const BrowserLocation &location() const { return *m_location; }
    // The application became active again: relisted keeping the selection, watched,
    // and Git read anew. When the folder was read since the application was last left
    // (at start-up, the application becomes active just after the browser came on
    // screen), that reading already saw what activation asks for; it is not repeated.
    void applicationBecameActive();
    // The user left the application: what is under way may miss changes made from now.
    void applicationBecameInactive();

    // The sheets, confirmations and rename field open over the browser.
    BrowserSheets &sheets() { return *m_sheets; }
    const BrowserSheets &sheets() const { return *m_sheets; }
    // The analysis panel shown in place of the listing: the folder sizes whenever the tab
    // has a folder-size scope, the duplicate report while the tab shows its duplicate
    // scope; none otherwise.
    std::optional<BrowserPanel> shownPanel() const;
    // The settings the views keep their own layout in.
    Core::UserDefaults &defaults() const { return *m_services.defaults; }
    // Where the views' own work on large lists runs off the main thread.
    const BackgroundRunner &runInBackground() const { return m_services.runInBackground; }

    // The outline of the list view mode.
    OutlineState &outline() { return *m_outline; }
    const OutlineState &outline() const { return *m_outline; }
    // The listings of the column view mode's folders.
    FolderListings &columnListings() { return *m_columns; }
    const FolderListings &columnListings() const { return *m_columns; }
    // The view modes: which one shows, the outline rows, the columns and the gallery.
    BrowserModes &modes() { return *m_modes; }
    const BrowserModes &modes() const { return *m_modes; }

    // The search field.
    FolderSearch &search() { return *m_search; }
    const FolderSearch &search() const { return *m_search; }

    // Git.
    GitStatusModel &gitStatus() { return *m_git; }
    const GitStatusModel &gitStatus() const { return *m_git; }

    // Drops. Files dropped on a plain folder's row go into that folder; dropped beside
    // the rows they go into the folder whose items the place shows (`background`: the
    // folder shown, or a column's); nowhere while a panel or search results are shown,
    // whose rows are no one folder's listing.
    std::optional<QString> dropFolder(const Core::FileItem *row, const QString &background) const;
    // What a drag over the views would carry out at each folder, worked out off the main
    // thread; the hover and the drop read the same answer. Shared by the browser's views.
    Core::FileDropPlanner &drops() { return *m_drops; }
    // Carries out a drop as answered for `folder`: its items move (or are copied) as one
    // batch of the window.
    void carryOutDrop(const Core::FolderDrop &drop, const QString &folder);
    // The same for a drop taken before its answer was in; one answered with a refusal,
    // whose source already heard it was taken, says so in the status bar.
    void carryOutLateDrop(const Core::FolderDrop &drop, const QString &folder);
    // A drop whose answer was late and that could not be taken meanwhile: the status bar
    // says so, as the person dropping sees nothing happen.
    void refuseLateDrop();

Q_SIGNALS:
    void currentFolderChanged();
    void itemsChanged();
    // A column's listing was filled or replaced.
    void columnsChanged();
    // The window's pasteboard should get these contents (the widget owns the clipboard).
    void clipboardWritten(QMimeData *contents);
    // The widget reads the clipboard and hands it to paste().
    void pasteRequested();
    // Items cut elsewhere were moved here: the clipboard is emptied if it still holds them.
    void cutItemsMoved(const QList<QUrl> &urls);
    // The file list should take the keyboard focus on the next turn.
    void focusFileListRequested();
    // A file operation changed the disk somewhere: reports of files beyond the folder
    // shown check theirs.
    void filesChanged();

private:
    // Whether the folder's own items are displayed (no search, no duplicate results).
    bool showsFolderItems() const;
    void revealAskedItems();
    ItemActionHost itemActionHost();
    void folderMoved();
    void startWatching();
    void refreshGit(bool force);
    void askGitIfWaitIsOver();
    FolderListings::Services folderListingServices();

    BrowserContext m_context;
    BrowserServices m_services;
    std::unique_ptr<Core::DirectoryWatcher> m_watcher;
    GitStatusModel *m_git;
    OutlineState *m_outline;
    FolderListings *m_columns;
    FolderSearch *m_search;
    QPointer<QObject> m_window;
    ItemActions *m_actions = nullptr;
    BrowserSheets *m_sheets = nullptr;
    BrowserLocation *m_location = nullptr;
    BrowserModes *m_modes = nullptr;
    BrowserCommands *m_commands = nullptr;
    QList<Core::FileItem> m_duplicateResults;
    QString m_shownFolder;
    bool m_shownHidden = false;

    SelectionModel *m_selection;
    BrowserListing *m_listing = nullptr;
    Core::FileDropPlanner *m_drops = nullptr;
    bool m_listedAhead = false;
    // The folder was listed and Git asked about since the user last left the
    // application (or since the browser came on screen): a listing started then has
    // seen every change made while the user was away.
    bool m_readSinceLeft = false;
    bool m_onScreen = false;
    // What the first Git query waits for (askGitOncePainted): the first paint, and the
    // listing of the folder shown.
    struct GitWait
    {
        bool painted = false;
        bool listed = false;
        bool asked = false; // a query is owed once both are in
    };
    std::optional<GitWait> m_gitWait;
};

} // namespace Browser
