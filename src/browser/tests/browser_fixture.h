#pragma once

// A browser over a listing the test writes, a background queue the test drains in any
// order, and a command centre of its own.

#include "app/browser_tabs_model.h"
#include "browser/file_browser_view.h"
#include "core/file_list_cache.h"
#include "core/notification_center.h"
#include "testsupport/temp_settings.h"

#include <QHash>
#include <QPointer>

#include <memory>

namespace BrowserTest {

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
        if (jobs[i].context)
            jobs[i].done();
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
    QHash<QString, QList<Core::FileItem>> disk; // folder -> entries
    int beeps = 0;
    Browser::GitRunner git; // none: every folder lies outside a working tree
    QObject *keyWindow = nullptr;
    Browser::BrowserPresenters presenters;
    App::BrowserTabsModel tabs{settings.defaults, App::BrowserTabsModel::Restore::Nothing};

    Browser::BrowserServices services()
    {
        Browser::BrowserServices s;
        s.center = &center;
        s.defaults = &settings.defaults;
        s.cache = &cache;
        s.beep = [this] { ++beeps; };
        s.keyWindow = [this] { return keyWindow; };
        s.openPath = [](const QString &) { return true; };
        s.lister = [this](const QString &folder, bool, const QList<Core::FileItem> &) {
            return disk.value(folder);
        };
        s.freeSpace = [](const QString &) { return std::optional<qint64>(1000); };
        s.presenters = presenters;
        s.git = git ? git : [](const QStringList &) -> Core::Result<QByteArray> {
            return Core::fail(QStringLiteral("not a repository"), 128);
        };
        s.runInBackground = [this](QObject *context, std::function<void()> work,
                                   std::function<void()> done) {
            queue.jobs.append({context, std::move(work), std::move(done)});
        };
        return s;
    }

    // A browser of a new tab under `root`, showing `folder`.
    std::unique_ptr<Browser::FileBrowserView> browser(const QString &root, const QString &folder)
    {
        return std::make_unique<Browser::FileBrowserView>(context(root, folder), services());
    }

    // What a browser of a new tab under `root`, showing `folder`, is made for.
    Browser::BrowserContext context(const QString &root, const QString &folder)
    {
        Core::RegisteredDirectory rootFolder;
        rootFolder.id = QUuid::createUuid();
        rootFolder.path = root;
        tabs.newTab(rootFolder.id, folder);
        const QUuid id = *tabs.activeTabId();
        Browser::BrowserContext context;
        context.tabs = &tabs;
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
