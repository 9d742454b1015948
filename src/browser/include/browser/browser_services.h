#pragma once

#include "app/browser_context.h"
#include "browser/browser_presentations.h"
#include "browser/git_status.h"
#include "browser/item_action_services.h"
#include "browser/quick_look_port.h"
#include "core/disk_questions.h"
#include "core/file_item.h"
#include "core/file_search.h"
#include "core/file_sort_order.h"
#include "core/registered_directory.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QObject;
class QUndoStack;

namespace Core {
class FileIconCache;
struct CustomAction;
class FileListCache;
class FileOperationQueue;
class FileOps;
class FileUndoCoordinator;
class FileSelectionStore;
class FolderWatchHub;
class NotificationCenter;
class PathListStore;
class SmartFoldersStore;
class Thumbnailer;
class UserDefaults;
} // namespace Core

namespace Platform {
class ExtendedAttributes;
class FileSystem;
} // namespace Platform

namespace Browser {

class GitStatusCache;

// What one tab's browser is made for; the window makes it, so it lives below both.
using BrowserContext = App::BrowserContext;

// A listing of one folder's entries, made off the main thread, sorted by name from A (as
// FileItem::list gives it). `previous` is what the browser showed of the folder before (possibly
// nothing): entries untouched since lend it what is costly to read again, so the relisting's tags
// are there at once.
using Lister = std::function<QList<Core::FileItem>(const QString &folder, bool showHidden,
                                                   const QList<Core::FileItem> &previous)>;
// The shown folder's listing in two passes: first its entries, sorted by name from A, with
// only the tags `previous` lends (`unread` gets how many entries' tags are still unknown);
// then the tags of those, read into the same records.
using EntryLister =
    std::function<QList<Core::FileItem>(const QString &folder, bool showHidden,
                                        const QList<Core::FileItem> &previous, qsizetype &unread)>;
// The shown folder's names, kinds and folders, sorted in the order given, with the status
// of the first rows alone read (see Core::FileItem::listNames): a large folder shows them
// while its entries are read.
using NameLister =
    std::function<QList<Core::FileItem>(const QString &folder, bool showHidden,
                                        const Core::FileSortOrder &order, qsizetype statusRows)>;
using TagReader =
    std::function<void(QList<Core::FileItem> &items, const QList<Core::FileItem> &previous)>;
// The free bytes of the volume holding a folder, or none when the query fails.
using FreeSpaceReader = std::function<std::optional<qint64>(const QString &folder)>;
// The items a search finds, read off the main thread.
struct FoundItems
{
    QList<Core::FileItem> items;
    bool limitReached = false;
    bool cancelled = false;
};
using ItemSearcher =
    std::function<FoundItems(const Core::FileSearchQuery &query, std::stop_token stop)>;
// Runs `work` somewhere (a worker thread for the application, a queue a test drains)
// and then `done` on the main thread, unless `context` died meanwhile. The two share
// their result through what they capture; `work` touches nothing else.
using BackgroundRunner =
    std::function<void(QObject *context, std::function<void()> work, std::function<void()> done)>;
// The same for work that reads the disk at `path`: run where a mount that hangs holds up
// only the work on that mount. False when that disk has too much work waiting to take
// more: nothing runs, and the caller tells the user (diskBusyText). Work whose path leads
// through a symbolic link onto another disk may be refused only once the link is read,
// by that disk's full queue: then `refused` runs on the thread of `context` instead of
// `done`, and the caller tells the user just the same.
using DiskRunner =
    std::function<bool(const QString &path, QObject *context, std::function<void()> work,
                       std::function<void()> done, std::function<void()> refused)>;
// Calls `room` on the thread of `context`, unless it went, once the disk that work on
// `path` goes to (through the links on the way) answers again (Core::Work::whenRoom): what
// it refused may be asked for again.
using DiskRoomWaiter =
    std::function<void(const QString &path, QObject *context, std::function<void()> room)>;

// The services and stores a browser uses, made by the application and handed to every
// browser. The defaults, cache and centre, the clock, the background runner, the lister,
// the search, the free space and Git with its cache must be set (setDiskReaders sets the
// disk's); the file services and stores are needed by the commands that use them.
struct BrowserServices
{
    Platform::FileSystem *fileSystem = nullptr;
    Platform::ExtendedAttributes *attributes = nullptr;
    // The application's one set of file operations and the undo of its trash steps,
    // which outlive every browser (the window's undo stack keeps steps that use them).
    Core::FileOps *fileOps = nullptr;
    Core::FileUndoCoordinator *undoCoordinator = nullptr;
    Core::FolderWatchHub *watchHub = nullptr; // none: folders are not watched
    Core::NotificationCenter *center = nullptr;
    Core::UserDefaults *defaults = nullptr;
    Core::FileListCache *cache = nullptr;
    Core::FileSelectionStore *selectionStore = nullptr;
    Core::PathListStore *recentFiles = nullptr;
    Core::PathListStore *recentDirectories = nullptr;
    // The pictures of items: thumbnails (none: icons only) and the desktop's icons
    // (none: the style's generic file and folder icons).
    Core::Thumbnailer *thumbnailer = nullptr;
    Core::FileIconCache *fileIcons = nullptr;
    Core::SmartFoldersStore *smartFolders = nullptr; // where a saved search goes
    // Opens a file with its default application; false when none took it.
    std::function<bool(const QString &path)> openPath;
    std::function<void()> beep;
    // The undo stack of the window that shows a browser (may be null).
    std::function<QUndoStack *(QObject *window)> undoStackOf;
    // The time the folder watcher measures its bursts in.
    std::function<std::chrono::steady_clock::time_point()> clock;
    // Asked for once the application quits: long work ends at its next entry.
    std::stop_token quitting;
    Lister lister;
    // Both or neither: without them the shown folder is listed by `lister` in one pass.
    EntryLister listEntries;
    TagReader readTags;
    // None: a folder shows once its entries are read.
    NameLister listNames;
    ItemSearcher searchItems;
    FreeSpaceReader freeSpace;
    BackgroundRunner runInBackground;
    // Lists and reads folders: none, with `runInBackground`.
    DiskRunner readDisk;
    // Tells when a disk that refused a listing answers again; none: it is listed again at
    // the next reload.
    DiskRoomWaiter whenDiskHasRoom;
    // Asks the disk what is at a path the user clicked, which may lie on a network mount
    // that stopped answering: on the threads of the path's device, so that a status call
    // stuck there holds up neither the window, the listings nor other disks. A question
    // that is not run leaves its answer unset ("did not answer"). None: the disk is read
    // at once.
    Core::DiskQuestionRunner askDisk;
    // Runs a step that need not hold up the paints already asked for (a large listing's
    // tags) after them; empty: at once.
    std::function<void(QObject *context, std::function<void()> step)> afterPendingPaints;
    // Git, and its recent answers shared by every browser the services are given to.
    GitRunner git;
    std::shared_ptr<GitStatusCache> gitCache;
    // The sheets of later parts, by the field that opens them; a field whose sheet is
    // missing is cleared again at once.
    BrowserPresenters presenters;
    // The analysis panels of scoped tabs; a tab whose panel is missing shows its listing.
    BrowserPanels panels;
    // Runs a custom action on files (possibly none) in a folder; none: nothing runs.
    std::function<void(const Core::CustomAction &action, const QStringList &files,
                       const QString &folder)>
        runCustomAction;
    // The stores, desktop services and tool services of the item actions and menu.
    ItemActionServices items;
    // The preview window of Space and the Quick Look command.
    QuickLookPort quickLook;
};

// Lists, searches and measures the machine's disk for the browsers given `services`:
// sets the listers (in one pass, in two, and names first), the tag reader, the search and
// the volume's free bytes. Listings end at their next entry once `quitting` is asked for;
// `fileSystem` and `attributes` outlive every browser.
void setDiskReaders(BrowserServices &services, Platform::FileSystem &fileSystem,
                    Platform::ExtendedAttributes &attributes, std::stop_token quitting);

// Asks the disk about `path` with the services' askDisk: `work` off the main thread (at
// once without askDisk), then `done` on the main thread unless `context` went meanwhile.
void askDisk(const BrowserServices &services, const QString &path, QObject *context,
             std::function<void()> work, std::function<void()> done);

// Reads the disk at `path` with the services' readDisk (runInBackground without it).
// False when the disk refused the work: nothing runs. Refused later, once a link on the
// way is read, `refused` runs instead of `done` (see DiskRunner).
[[nodiscard]] bool readDisk(const BrowserServices &services, const QString &path, QObject *context,
                            std::function<void()> work, std::function<void()> done,
                            std::function<void()> refused);
// What the user is told when an action on `path` was refused because that disk has too
// much work waiting (a mount that stopped answering, most likely).
QString diskBusyText(const QString &path);

// The application's background runner: a thread of Core::Work's processor share.
void runOnWorker(QObject *context, std::function<void()> work, std::function<void()> done);
// The application's disk runner: a thread of the share of the device that holds `path`
// (Core::Work). A device whose queue is full refuses: false, and the work does not run;
// refused once a link on the way is read, `refused` runs instead of `done`.
[[nodiscard]] bool readDiskOnWorker(const QString &path, QObject *context,
                                    std::function<void()> work, std::function<void()> done,
                                    std::function<void()> refused);
// The application's DiskRoomWaiter (Core::Work::whenRoom).
void whenDiskHasRoom(const QString &path, QObject *context, std::function<void()> room);

// The application's afterPendingPaints: the step is posted behind the widgets' paints,
// which Qt posts at low priority, and dropped with `context`.
void runAfterPendingPaints(QObject *context, std::function<void()> step);

} // namespace Browser
