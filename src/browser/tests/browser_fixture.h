#pragma once

// A browser over a listing the test writes, a background queue the test drains in any
// order, and a command centre of its own.

#include "app/browser_tabs_model.h"
#include "browser/file_browser_view.h"
#include "browser/git_status_model.h"
#include "core/file_list_cache.h"
#include "core/file_operation_queue.h"
#include "core/file_ops.h"
#include "core/notification_center.h"
#include "core/search_folding.h"
#include "core/smart_folders_store.h"
#include "platform/fake_file_system.h"
#include "platform/fake_trash.h"
#include "testsupport/temp_settings.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>

namespace BrowserTest {

// A path written as a C string, for tables of paths.
inline QString fsPath(const char *path)
{
    return QString::fromUtf8(path);
}

inline QStringList idsOf(const QList<Core::FileItem> &items)
{
    QStringList ids;
    for (const Core::FileItem &i : items)
        ids.append(i.id());
    return ids;
}

inline Core::FileItem item(const QString &path, bool folder = false, qint64 size = 1)
{
    Core::FileItem::Fields f;
    f.path = path;
    f.fileName = f.name = path.section(QLatin1Char('/'), -1);
    f.isDirectory = folder;
    f.size = folder ? -1 : size;
    return Core::FileItem(f);
}

// Background work that runs only when the test says so.
struct Queue
{
    struct Job
    {
        QPointer<QObject> context;
        std::function<void()> work;
        std::function<void()> done;
        bool worked = false;
    };
    QList<Job> jobs;

    void work(qsizetype i)
    {
        jobs[i].work();
        jobs[i].worked = true;
    }
    void finish(qsizetype i)
    {
        if (!jobs[i].worked)
            work(i);
        // The job may queue another, which moves the list: its own copy runs.
        const auto done = jobs[i].done;
        if (jobs[i].context)
            done();
    }
    void finishAll()
    {
        for (qsizetype i = 0; i < jobs.size(); ++i)
            finish(i);
        jobs.clear();
    }
};

struct Fixture
{
    TestSupport::TempSettings settings;
    Core::NotificationCenter center;
    Core::FileListCache cache;
    Queue queue;
    QHash<QString, QList<Core::FileItem>> disk; // folder -> entries; "." names are hidden
    int listings = 0;                           // folders read from "disk"
    int beeps = 0;
    Browser::GitRunner git;                // none: every folder lies outside a working tree
    QObject *keyWindow = nullptr;          // where the posted commands are given
    QList<Core::FileSearchQuery> searches; // every search that ran, in order
    Core::SmartFoldersStore *smartFolders = nullptr;
    Browser::BrowserPresenters presenters;
    Browser::QuickLookPort quickLook;
    Core::DiskQuestionRunner askDisk; // none: the disk is read at once
    // Folders on a disk with too much work waiting: reads below them are refused, at
    // once or, with `refusedLate`, once "queue" gets to them (as work through a link into
    // a full disk is). diskAnswers() clears them and tells who waits for room.
    QStringList busyFolders;
    bool refusedLate = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> roomWaiters;
    App::BrowserTabsModel tabs{settings.defaults, App::BrowserTabsModel::Restore::Nothing};
    // File operations on an empty file system of their own, which "disk" does not show.
    Platform::FakeFileSystem fileSystem;
    Platform::FakeTrash trash;
    Core::FileOps fileOps{{fileSystem, trash}};
    // The window's file operations, which the browsers' batches join; they run in "queue".
    Core::FileOperationQueue operations{
        [this](const Core::WorkShare &, QObject *context, std::function<void()> work,
               std::function<void()> done, std::function<void()>) {
            queue.jobs.append({context, std::move(work), std::move(done)});
            return true;
        },
        &std::chrono::steady_clock::now};

    Browser::BrowserServices services()
    {
        Browser::BrowserServices s;
        s.center = &center;
        s.fileOps = &fileOps;
        s.defaults = &settings.defaults;
        s.cache = &cache;
        s.smartFolders = smartFolders;
        s.beep = [this] { ++beeps; };
        s.clock = &std::chrono::steady_clock::now;
        s.gitCache = std::make_shared<Browser::GitStatusCache>();
        s.openPath = [](const QString &) { return true; };
        s.lister = [this](const QString &folder, bool showHidden, const QList<Core::FileItem> &) {
            ++listings;
            QList<Core::FileItem> entries = disk.value(folder);
            if (!showHidden)
                entries.removeIf([](const Core::FileItem &i) {
                    return i.fileName().startsWith(QLatin1Char('.'));
                });
            Core::sortFileItems(entries, Core::FileSortComparator{});
            return entries;
        };
        s.freeSpace = [](const QString &) { return std::optional<qint64>(1000); };
        // Finds the entries of the listed folders below the root by folded name.
        s.searchItems = [this](const Core::FileSearchQuery &query, std::stop_token) {
            searches.append(query);
            Browser::FoundItems found;
            const QString text = Core::foldForSearch(query.text);
            for (auto folder = disk.cbegin(); folder != disk.cend(); ++folder)
                for (const Core::FileItem &entry : folder.value())
                    if (QString(folder.key() + QLatin1Char('/'))
                            .startsWith(query.roots.value(0) + QLatin1Char('/')) &&
                        Core::foldForSearch(entry.name()).contains(text))
                        found.items.append(entry);
            return found;
        };
        s.presenters = presenters;
        s.quickLook = quickLook;
        s.askDisk = askDisk;
        s.git = git ? git : [](const QStringList &) -> Core::Result<QByteArray> {
            return Core::fail(QStringLiteral("not a repository"), 128);
        };
        s.runInBackground = [this](QObject *context, std::function<void()> work,
                                   std::function<void()> done) {
            queue.jobs.append({context, std::move(work), std::move(done)});
        };
        s.readDisk = [this](const QString &path, QObject *context, std::function<void()> work,
                            std::function<void()> done, std::function<void()> refused) {
            const bool busy = std::any_of(
                busyFolders.cbegin(), busyFolders.cend(), [&path](const QString &folder) {
                    return path == folder || path.startsWith(folder + QLatin1Char('/'));
                });
            if (!busy)
                queue.jobs.append({context, std::move(work), std::move(done)});
            else if (refusedLate)
                queue.jobs.append({context, [] {}, std::move(refused)});
            return !busy || refusedLate;
        };
        s.whenDiskHasRoom = [this](const QString &, QObject *context, std::function<void()> room) {
            roomWaiters.append({context, std::move(room)});
        };
        return s;
    }

    void diskAnswers()
    {
        busyFolders.clear();
        for (const auto &[context, room] : std::exchange(roomWaiters, {}))
            if (context)
                room();
    }

    // Posts a command as the menu of the key window gives it.
    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {})
    {
        center.postIn(keyWindow, name, object, userInfo);
    }

    // A browser of a new tab under `root`, showing `folder`.
    std::unique_ptr<Browser::FileBrowserView> browser(const QString &root, const QString &folder)
    {
        return std::make_unique<Browser::FileBrowserView>(tabContext(root, folder), services());
    }

    // The context of a new tab under `root`, showing `folder`.
    Browser::BrowserContext tabContext(const QString &root, const QString &folder)
    {
        Core::RegisteredDirectory rootFolder;
        rootFolder.id = QUuid::createUuid();
        rootFolder.path = root;
        tabs.newTab(rootFolder.id, folder);
        const QUuid id = *tabs.activeTabId();
        Browser::BrowserContext context;
        context.tabs = &tabs;
        context.operations = &operations;
        context.root = rootFolder;
        context.tabId = id;
        context.currentFolder = [this, id, root] {
            const App::BrowserTab *t = tabs.tab(id);
            return t && t->currentPath ? *t->currentPath : root;
        };
        context.setCurrentFolder = [this, id](const QString &f) { tabs.setCurrentPath(f, id); };
        return context;
    }

    Core::NavigationHistory historyOf(const Browser::FileBrowserView &view) const
    {
        return tabs.tab(view.context().tabId)->history;
    }
};

} // namespace BrowserTest
