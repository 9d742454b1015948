// The item actions behind the item menu: which items each entry acts on when chosen,
// what reaches the services, and what the browser shows afterwards.

#include "app/app_settings.h"
#include "browser/git_status_model.h"
#include "browser/item_actions.h"
#include "browser/item_file_actions.h"
#include "browser/item_menu.h"
#include "browser_fixture.h"
#include "core/archives.h"
#include "core/file_ops.h"
#include "core/file_tags.h"
#include "core/move_destination_store.h"
#include "core/path_list_store.h"
#include "core/work.h"
#include "item_menu_lookup.h"
#include "platform/fake_extended_attributes.h"
#include "platform/fake_file_system.h"
#include "platform/fake_trash.h"

#include "testsupport/held_disk.h"
#include "testsupport/held_folder.h"
#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>

using namespace BrowserTest;
using namespace Qt::StringLiterals;
using Browser::ItemCommand;
using Browser::ItemMenuEntry;
using Browser::Presentation;

namespace {

// Makes `folder` and an empty file at each of `files`; false when one cannot be made.
bool makeEmptyFiles(const QString &folder, const QStringList &files)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QString &path : files)
        if (QFile file(path); !file.open(QIODevice::WriteOnly))
            return false;
    return true;
}

// A browser of /a showing 1, 2, 3 and the folder sub, with the sheets it can show and
// the services the test fills in before it is made.
struct Actions
{
    Fixture f;
    Browser::BrowserServices services;
    std::unique_ptr<Browser::FileBrowserView> view;

    Actions()
    {
        f.presenters.insert(Presentation::Information, {});
        f.presenters.insert(Presentation::BatchRename, {});
        f.presenters.insert(Presentation::Comparison, {});
        f.disk[u"/a"_s] = {item(u"/a/1"_s), item(u"/a/2"_s), item(u"/a/3"_s),
                           item(u"/a/sub"_s, true)};
        services = f.services();
    }

    Browser::FileBrowserView &make(const QString &folder = u"/a"_s)
    {
        view = std::make_unique<Browser::FileBrowserView>(f.tabContext(u"/a"_s, folder), services);
        view->reload(false);
        f.queue.finishAll();
        return *view;
    }

    Core::FileItem shown(const QString &path) const
    {
        for (const Core::FileItem &i : view->displayedItems())
            if (i.path() == path)
                return i;
        return item(path);
    }

    // Chooses the entry of the clicked item's menu as it is built now.
    void choose(const QString &clicked, ItemCommand command)
    {
        const Core::FileItem it = shown(clicked);
        const QList<ItemMenuEntry> menu = view->actions().menuActions().menu(it);
        const ItemMenuEntry *entry = findEntry(menu, command);
        QVERIFY2(entry, "no such entry");
        view->actions().menuActions().perform(*entry, it);
    }
};

} // namespace

class TestItemActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rename and Get Info follow the click: a selected item of several renames them
    // all in the batch sheet; an unselected one becomes the only selection first.
    void renameAndInfoFollowTheClick()
    {
        Actions a;
        Browser::FileBrowserView &view = a.make();
        view.selection().set({u"/a/2"_s, u"/a/1"_s});
        a.choose(u"/a/2"_s, ItemCommand::Rename);
        QCOMPARE(idsOf(*view.sheets().batchRenameItems()), (QStringList{u"/a/1"_s, u"/a/2"_s}));
        QVERIFY(!view.sheets().renameItem());
        view.sheets().dismiss(Presentation::BatchRename);

        a.choose(u"/a/3"_s, ItemCommand::Rename);
        QCOMPARE(view.selection().ids(), QSet<QString>{u"/a/3"_s});
        QCOMPARE(view.sheets().renameItem()->path(), u"/a/3"_s);
        QVERIFY(!view.sheets().batchRenameItems());
        view.sheets().cancelInlineRename();

        a.choose(u"/a/1"_s, ItemCommand::GetInfo);
        QCOMPARE(view.selection().ids(), QSet<QString>{u"/a/1"_s});
        QCOMPARE(view.sheets().infoItem()->path(), u"/a/1"_s);
    }

    // Copy works out its items when chosen, from the selection of that moment; Copy
    // Path puts the clicked item's path alone.
    void copyLooksAtTheSelectionWhenChosen()
    {
        Actions a;
        Browser::FileBrowserView &view = a.make();
        QList<std::shared_ptr<QMimeData>> written;
        QObject::connect(
            &view, &Browser::FileBrowserView::clipboardWritten, &view,
            [&written](QMimeData *data) { written.append(std::shared_ptr<QMimeData>(data)); });
        view.selection().set({u"/a/1"_s, u"/a/2"_s});
        const Core::FileItem one = a.shown(u"/a/1"_s);
        const QList<ItemMenuEntry> menu = view.actions().menuActions().menu(one);
        view.selection().set({u"/a/1"_s, u"/a/3"_s});
        view.actions().menuActions().perform(*findEntry(menu, ItemCommand::Copy), one);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.at(0)->urls(),
                 (QList<QUrl>{QUrl::fromLocalFile(u"/a/1"_s), QUrl::fromLocalFile(u"/a/3"_s)}));

        view.actions().menuActions().perform(*findEntry(menu, ItemCommand::CopyPath), one);
        QCOMPARE(written.at(1)->text(), u"/a/1"_s);
    }

    // The analysis tabs open beside the old tab on a folder: the clicked one, or for a
    // file the folder shown.
    void analysisTabsTakeAFolderScope()
    {
        Actions a;
        Browser::FileBrowserView &view = a.make();
        const QUuid old = view.context().tabId;
        a.choose(u"/a/2"_s, ItemCommand::FindDuplicates);
        const App::BrowserTab *found = a.f.tabs.tab(*a.f.tabs.activeTabId());
        QVERIFY(found->id != old);
        QCOMPARE(found->duplicateScope, std::optional(u"/a"_s));
        QCOMPARE(found->currentPath, std::optional(u"/a"_s));
        QVERIFY(!found->folderSizeScope);

        a.choose(u"/a/sub"_s, ItemCommand::AnalyzeStorage);
        const App::BrowserTab *sized = a.f.tabs.tab(*a.f.tabs.activeTabId());
        QCOMPARE(sized->folderSizeScope, std::optional(u"/a/sub"_s));
        QVERIFY(!sized->duplicateScope);
        QCOMPARE(a.f.tabs.tab(old)->currentPath, std::optional(u"/a"_s));
    }

    // A folder that is not registered shows under a root of its own; its analysis tabs
    // get roots of their own at the analysed folder, never the id of that root, which
    // names no registered folder and would leave the new tab empty.
    void analysisTabsOfAnUnregisteredFolderGetTheirOwnRoot()
    {
        Actions a;
        a.f.disk[u"/loose"_s] = {item(u"/loose/sub"_s, true)};
        a.f.tabs.openTab(u"/loose"_s);
        const App::BrowserTab shown = *a.f.tabs.activeTab();
        Browser::BrowserContext context;
        context.tabs = &a.f.tabs;
        context.root = *shown.temporaryRoot;
        context.tabId = shown.id;
        context.currentFolder = [] { return u"/loose"_s; };
        context.setCurrentFolder = [](const QString &) {};
        a.view = std::make_unique<Browser::FileBrowserView>(context, a.services);
        a.view->reload(false);
        a.f.queue.finishAll();
        for (const auto command : {ItemCommand::FindDuplicates, ItemCommand::AnalyzeStorage}) {
            a.choose(u"/loose/sub"_s, command);
            const App::BrowserTab *opened = a.f.tabs.activeTab();
            QVERIFY(!opened->rootId);
            QVERIFY(opened->temporaryRoot);
            QCOMPARE(opened->temporaryRoot->path, u"/loose/sub"_s);
            QCOMPARE(opened->currentPath, std::optional(u"/loose/sub"_s));
        }
    }

    // A tag toggles on each target by itself: of two files of which one is red, the
    // red one loses the colour and the other gains it.
    void tagsToggleOnEachTargetAlone()
    {
        Actions a;
        Platform::FakeExtendedAttributes attributes;
        a.services.attributes = &attributes;
        Core::FileTags tags(attributes);
        QCOMPARE(tags.setTags({u"Red\n6"_s}, u"/a/1"_s), 0);
        Browser::FileBrowserView &view = a.make();
        view.selection().set({u"/a/1"_s, u"/a/2"_s});
        const QList<ItemMenuEntry> menu = view.actions().menuActions().menu(a.shown(u"/a/2"_s));
        const ItemMenuEntry *red = findEntry(menu, ItemCommand::ToggleTag);
        QCOMPARE(red->checked, std::optional(false)); // the clicked item's mark
        view.actions().menuActions().perform(*red, a.shown(u"/a/2"_s));
        QVERIFY(!tags.hasTag(6, u"/a/1"_s));
        QVERIFY(tags.hasTag(6, u"/a/2"_s));

        view.actions().menuActions().perform(*findEntry(menu, ItemCommand::RemoveAllTags),
                                             a.shown(u"/a/2"_s));
        QVERIFY(tags.tags(u"/a/2"_s).isEmpty());
    }

    // At most eight destinations: folders used before come first, then the registered
    // folders; never the folder shown, a target or a folder that is gone.
    void moveDestinationsRankAndExclude()
    {
        QTemporaryDir root;
        const QString base = root.path();
        QStringList registered;
        for (int i = 0; i < 12; ++i) {
            registered.append(base + u"/r"_s + QString::number(i));
            QVERIFY(QDir().mkpath(registered.last()));
        }
        registered.insert(1, base + u"/gone"_s);
        QVERIFY(QDir().mkpath(base + u"/used"_s));
        Actions a;
        Core::MoveDestinationStore store(a.f.settings.defaults);
        store.recordMove(base + u"/used"_s);
        a.services.items.moveDestinations = &store;
        a.services.items.registeredFolderPaths = [registered] { return registered; };
        a.services.items.mayBeFolder = [](const QString &path) { return QFileInfo(path).isDir(); };
        a.f.disk[registered[0]] = {item(registered[2], true), item(base + u"/x"_s)};
        Browser::FileBrowserView &view = a.make(registered[0]);
        const QList<ItemMenuEntry> menu = view.actions().menuActions().menu(a.shown(registered[2]));
        const ItemMenuEntry &move = menu.at(0);
        QCOMPARE(move.title, u"Move"_s);
        QStringList destinations;
        for (const ItemMenuEntry &entry : move.children)
            destinations.append(entry.argument);
        QCOMPARE(destinations,
                 (QStringList{base + u"/used"_s, registered[3], registered[4], registered[5],
                              registered[6], registered[7], registered[8], registered[9]}));
        QCOMPARE(move.children.at(0).title, u"used（"_s + base + u"/used）"_s);
    }

    // The comparison with the committed version needs one: without it the user hears
    // the error sound and nothing opens.
    void diffAgainstHeadNeedsACommittedVersion()
    {
        Actions a;
        std::optional<QString> head;
        a.services.items.headVersion =
            [&head](const QString &, std::function<void(const std::optional<QString> &)> done) {
                done(head);
            };
        Browser::FileBrowserView &view = a.make();
        view.actions().transforms().diffAgainstHead(u"/a/1"_s);
        QCOMPARE(a.f.beeps, 1);
        QVERIFY(!view.sheets().diffPair());

        head = u"/tmp/private/1"_s;
        view.actions().transforms().diffAgainstHead(u"/a/1"_s);
        QCOMPARE(view.sheets().diffPair()->left, u"/tmp/private/1"_s);
        QCOMPARE(view.sheets().diffPair()->right, u"/a/1"_s);
    }

    // The sibling application is asked about anew for each folder's menu, and started
    // on the folder; shell actions run on the targets in the folder shown.
    void siblingAndShellActionsReachTheirServices()
    {
        Actions a;
        int asked = 0;
        QStringList opened;
        a.services.items.isSiblingAppInstalled = [&asked] {
            ++asked;
            return true;
        };
        a.services.items.openInSiblingApp = [&opened](const QString &path) { opened.append(path); };
        const Core::CustomAction upload{u"u1"_s, u"Upload"_s, u"scp"_s};
        a.services.items.customActions = [upload] { return QList<Core::CustomAction>{upload}; };
        QList<std::tuple<QString, QStringList, QString>> ran;
        a.services.runCustomAction = [&ran](const Core::CustomAction &action,
                                            const QStringList &files, const QString &folder) {
            ran.append({action.id, files, folder});
        };
        Browser::FileBrowserView &view = a.make();
        a.choose(u"/a/sub"_s, ItemCommand::OpenInSiblingApp);
        a.choose(u"/a/sub"_s, ItemCommand::OpenInSiblingApp);
        QCOMPARE(opened, (QStringList{u"/a/sub"_s, u"/a/sub"_s}));
        QCOMPARE(asked, 2);
        (void)view.actions().menuActions().menu(a.shown(u"/a/1"_s));
        QCOMPARE(asked, 2); // a file's menu never asks

        view.selection().set({u"/a/1"_s, u"/a/2"_s});
        a.choose(u"/a/2"_s, ItemCommand::RunCustomAction);
        QCOMPARE(ran.size(), 1);
        QCOMPARE(std::get<1>(ran[0]), (QStringList{u"/a/1"_s, u"/a/2"_s}));
        QCOMPARE(std::get<2>(ran[0]), u"/a"_s);
    }

    // Staging names the file literally, in its own folder, through the browser's Git.
    void stagingNamesTheFileLiterally()
    {
        Actions a;
        QList<QStringList> commands;
        a.f.git = [&commands](const QStringList &arguments) -> Core::Result<QByteArray> {
            commands.append(arguments);
            const QStringList command = arguments.mid(arguments.indexOf(u"-C"_s) + 2);
            if (command.join(u' ') == u"rev-parse --show-toplevel"_s)
                return QByteArray("/a\n");
            if (command.value(0) == u"status"_s)
                return QByteArray(" M *.txt\0", 9);
            return QByteArray();
        };
        a.services = a.f.services();
        a.f.disk[u"/a"_s].append(item(u"/a/*.txt"_s));
        Browser::FileBrowserView &view = a.make();
        view.gitStatus().refresh(u"/a"_s, true);
        a.f.queue.finishAll();
        QCOMPARE(view.gitStatus().badge(u"/a/*.txt"_s), std::optional(Browser::GitBadge::Modified));
        commands.clear();
        a.choose(u"/a/*.txt"_s, ItemCommand::Stage);
        a.f.queue.finishAll();
        QVERIFY(!commands.isEmpty());
        const QStringList add = commands.first();
        QCOMPARE(add.mid(add.indexOf(u"-C"_s)),
                 (QStringList{u"-C"_s, u"/a"_s, u"add"_s, u"--"_s, u":(literal)/a/*.txt"_s}));
    }

    // The status bar tells why an expansion failed, or what the new folder lacks, in
    // place of the counts, and shows meanwhile even when it is turned off; the next whole
    // expansion and a change of folder take the note away.
    void anExpansionsOutcomeShowsInTheStatusBar()
    {
        using Core::Archives::ExpansionOutcome;
        Actions a;
        a.f.disk[u"/a"_s].append(item(u"/a/x.zip"_s));
        std::function<void(const ExpansionOutcome &)> finish;
        a.services.items.extractArchive = [&finish](const QString &, auto done) {
            finish = std::move(done);
        };
        App::Settings::showStatusBar.write(a.f.settings.defaults, false);
        Browser::FileBrowserView &view = a.make();
        const QString counts = view.location().statusBarText();
        QSignalSpy notices(&view.location(), &Browser::BrowserLocation::noticeChanged);

        const auto expand = [&](const ExpansionOutcome &outcome) {
            a.choose(u"/a/x.zip"_s, ItemCommand::Expand);
            QVERIFY(finish);
            std::exchange(finish, {})(outcome);
        };
        expand({std::nullopt, Core::Archives::ExpansionFailure::Damaged, {}, {}});
        QCOMPARE(view.location().statusBarText(),
                 u"Could not expand “x.zip”: the archive is damaged"_s);
        QVERIFY(view.location().showStatusBar());
        Core::Archives::Expansion lacking{u"/a/x"_s, {}, {}, 0};
        lacking.leftOut[Core::Archives::LeftOut::LinkOutside].add(u"up"_s);
        lacking.leftOut[Core::Archives::LeftOut::LinkOutside].add(u"out"_s);
        expand({lacking, {}, {}, {}});
        QCOMPARE(
            view.location().statusBarText(),
            u"Expanded “x.zip”. Links left out as they point outside the folder: “up”, “out”."_s);
        expand({Core::Archives::Expansion{u"/a/x"_s, {}, {}, 0}, {}, {}, {}});
        QCOMPARE(view.location().statusBarText(), counts);
        QVERIFY(!view.location().showStatusBar());
        QCOMPARE(notices.size(), 3);

        expand({std::nullopt, Core::Archives::ExpansionFailure::NoSpace, {}, {}});
        view.setCurrentFolder(u"/a/sub"_s);
        QVERIFY(view.location().notice().isEmpty());
        QCOMPARE(notices.size(), 5);
    }

    // The error sound may be silent, so a refused rename also says why, and the file
    // keeps its name.
    void aRenameOntoATakenNameSaysSo()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + u"/a.txt"_s;
        for (const QString &path : QStringList{a, dir.path() + u"/b.txt"_s}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Platform::FakeFileSystem fileSystem;
        Platform::FakeTrash trash;
        Core::FileOps ops({fileSystem, trash});
        Actions act;
        act.services.fileOps = &ops;
        Browser::FileBrowserView &view = act.make();

        const auto rename = [&](const QString &newName) {
            view.actions().files().rename(item(a), newName);
            act.f.queue.finishAll();
        };
        rename(u" b.txt"_s);
        QCOMPARE(act.f.beeps, 1);
        QCOMPARE(view.location().notice(), u"The name “b.txt” is already taken."_s);
        QVERIFY(QFileInfo::exists(a));
        rename(u"a/b"_s);
        QCOMPARE(act.f.beeps, 2);
        QCOMPARE(view.location().notice(),
                 u"Could not rename to “a/b”: a name cannot contain “/” or “:”."_s);
        rename(u".."_s);
        QCOMPARE(view.location().notice(), u"Could not rename to “..”."_s);
    }

    // The error sound may be silent and the item stays where it was, so a refused Trash
    // says why; where the disk has no Trash to use, the notice offers to delete the items
    // immediately, through the confirmation Delete Immediately asks.
    void aRefusedTrashSaysWhyAndOffersToDelete()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + u"/a.txt"_s;
        const QString b = dir.path() + u"/b.txt"_s;
        const QString c = dir.path() + u"/c.txt"_s;
        for (const QString &path : {a, b, c}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Platform::FakeFileSystem fileSystem;
        Platform::FakeTrash trash;
        trash.failTrashingOf(a, ENOTSUP);
        trash.failTrashingOf(b, ENOTSUP);
        trash.failTrashingOf(c, EACCES);
        Core::FileOps ops({fileSystem, trash});
        Actions act;
        act.services.fileOps = &ops;
        App::Settings::showStatusBar.write(act.f.settings.defaults, false);
        Browser::FileBrowserView &view = act.make();
        Browser::ItemFileActions &files = view.actions().files();

        files.trash({c});
        act.f.queue.finishAll();
        QCOMPARE(act.f.beeps, 1);
        QCOMPARE(view.location().notice(),
                 u"Could not move “c.txt” to the Trash: you do not have permission."_s);
        QVERIFY(view.location().deleteOffer().isEmpty());
        files.deleteOffered();
        QVERIFY(!view.sheets().pendingDelete());

        files.trash({a, b});
        act.f.queue.finishAll();
        QCOMPARE(act.f.beeps, 2);
        // Several say how many, and each with its reason on demand.
        QCOMPARE(view.location().notice(), u"Could not move 2 items to the Trash."_s);
        QCOMPARE(view.location().noticeDetails(),
                 u"“a.txt”: its disk has no Trash that can be used\n"
                 u"“b.txt”: its disk has no Trash that can be used"_s);
        QVERIFY(view.location().showStatusBar());
        QCOMPARE(Browser::itemPaths(view.location().deleteOffer()), (QStringList{a, b}));
        files.deleteOffered();
        QVERIFY(view.sheets().pendingDelete());
        QCOMPARE(view.sheets().deleteConfirmationTitle(), u"Delete 2 items immediately?"_s);
        QVERIFY(view.sheets().deleteConfirmationMessage().contains(u"The items will be"_s));
        view.sheets().deleteImmediately();
        act.f.queue.finishAll();
        QVERIFY(!QFileInfo::exists(a));
        QVERIFY(!QFileInfo::exists(b));
        QVERIFY(QFileInfo::exists(c));
        QVERIFY(view.location().notice().isEmpty());
        QVERIFY(view.location().deleteOffer().isEmpty());
    }

    // The confirmation of one item speaks of it in the singular, below its title too.
    void oneItemToDeleteIsSpokenOfInTheSingular()
    {
        Actions act;
        Browser::FileBrowserView &view = act.make();
        view.sheets().askToDelete({act.shown(u"/a/1"_s)});
        QCOMPARE(view.sheets().deleteConfirmationMessage(),
                 u"This cannot be undone. The item will be deleted immediately without going to "
                 u"the Trash."_s);
    }

    // Pinning toggles the pinned list; adding under a registered folder happens only
    // while the folder still exists.
    void pinningAndAddingUnder()
    {
        QTemporaryDir root;
        const QString sub = root.path() + u"/sub"_s;
        QVERIFY(QDir().mkpath(sub));
        Actions a;
        Core::PathListStore pinned(a.f.settings.defaults, u"pinnedFiles"_s, std::nullopt);
        a.services.items.pinnedFiles = &pinned;
        Core::RegisteredDirectory work;
        work.id = QUuid::createUuid();
        work.path = root.path();
        QList<QPair<QUuid, QString>> added;
        a.services.items.topLevelDirectoryContaining = [work](const QUuid &) {
            return std::optional(work);
        };
        a.services.items.addChildDirectory = [&added](const QUuid &id, const QString &path) {
            added.append({id, path});
        };
        a.f.disk[root.path()] = {item(sub, true), item(root.path() + u"/f"_s)};
        Browser::FileBrowserView &view = a.make(root.path());
        a.choose(sub, ItemCommand::TogglePinned);
        QCOMPARE(pinned.paths(), QStringList{sub});
        QCOMPARE(
            findEntry(view.actions().menuActions().menu(a.shown(sub)), ItemCommand::TogglePinned)
                ->title,
            u"Remove from Pinned"_s);

        const Core::FileItem folder = a.shown(sub);
        const QList<ItemMenuEntry> menu = view.actions().menuActions().menu(folder);
        const ItemMenuEntry *addUnder = findEntry(menu, ItemCommand::AddUnder);
        QCOMPARE(addUnder->title, u"Add Under “"_s + QDir(root.path()).dirName() + u"”"_s);
        view.actions().menuActions().perform(*addUnder, folder);
        QCOMPARE(added, (QList<QPair<QUuid, QString>>{{work.id, sub}}));
        QVERIFY(QDir(sub).removeRecursively());
        view.actions().menuActions().perform(*addUnder, folder);
        QCOMPARE(added.size(), 1);
    }

    // The folder added under a registered one may lie on a mount that does not answer:
    // the window goes on while the disk is asked, and the folder goes in once it answers.
    void addingUnderAsksTheDiskOffTheMainThread()
    {
        TestSupport::Watchdog watchdog("addingUnderAsksTheDiskOffTheMainThread");
        QTemporaryDir root;
        const QString sub = root.path() + u"/sub"_s;
        QVERIFY(QDir().mkpath(sub));
        TestSupport::HeldDisk disk;
        Actions a;
        a.services.askDisk = disk.runner();
        Core::RegisteredDirectory work;
        work.id = QUuid::createUuid();
        work.path = root.path();
        a.services.items.topLevelDirectoryContaining = [work](const QUuid &) {
            return std::optional(work);
        };
        QStringList added;
        a.services.items.addChildDirectory = [&added](const QUuid &, const QString &path) {
            added.append(path);
        };
        a.f.disk[root.path()] = {item(sub, true)};
        Browser::FileBrowserView &view = a.make(root.path());
        const Core::FileItem folder = a.shown(sub);
        const QList<ItemMenuEntry> menu = view.actions().menuActions().menu(folder);
        view.actions().menuActions().perform(*findEntry(menu, ItemCommand::AddUnder), folder);
        QCOMPARE(disk.asked(), 1);
        bool ticked = false;
        QTimer::singleShot(0, &view, [&ticked] { ticked = true; });
        VEL_TRY_VERIFY(ticked);
        QVERIFY(added.isEmpty());
        disk.release();
        VEL_TRY_COMPARE(added, QStringList{sub});
    }

    // Renaming, a new folder and Move To ask a disk that may not answer (a network mount
    // whose server stopped): the window goes on meanwhile, and each result shows once
    // the disk answers, as it would have at once.
    void fileActionsWaitForTheDiskOffTheMainThread()
    {
        TestSupport::Watchdog watchdog("fileActionsWaitForTheDiskOffTheMainThread");
        QTemporaryDir dir;
        const QString a = dir.path() + u"/a.txt"_s;
        const QString b = dir.path() + u"/b.txt"_s;
        const QString inbox = dir.path() + u"/inbox"_s;
        QVERIFY(makeEmptyFiles(inbox, {a, b}));
        Platform::FakeExtendedAttributes attributes;
        Actions act;
        // Declared after what its questions use: it lets them go and waits for them first.
        TestSupport::HeldDisk disk;
        act.services.fileSystem = &act.f.fileSystem;
        act.services.attributes = &attributes;
        act.services.readDisk = [runner = disk.runner()](const QString &path, QObject *context,
                                                         std::function<void()> work,
                                                         std::function<void()> done,
                                                         std::function<void()>) {
            runner(path, context, std::move(work), std::move(done));
            return true;
        };
        Browser::FileBrowserView &view = act.make();
        Browser::ItemFileActions &files = view.actions().files();
        QSignalSpy renameFields(&files, &Browser::ItemFileActions::inlineRenameRequested);
        const int listings = disk.asked();

        files.rename(item(a), u"c.txt"_s);
        files.newFolder(dir.path());
        files.moveInto({b}, inbox);
        QCOMPARE(disk.asked(), listings + 3);
        bool ticked = false;
        QTimer::singleShot(0, &view, [&ticked] { ticked = true; });
        VEL_TRY_VERIFY(ticked);
        QVERIFY(QFileInfo::exists(a));
        QVERIFY(renameFields.isEmpty());

        disk.release();
        VEL_TRY_COMPARE(disk.answered(), listings + 3);
        QVERIFY(!QFileInfo::exists(a));
        QVERIFY(QFileInfo::exists(dir.path() + u"/c.txt"_s));
        VEL_TRY_COMPARE(renameFields.size(), 1);
        const auto made = renameFields.first().first().value<Core::FileItem>();
        QCOMPARE(made.path(), dir.path() + u"/untitled folder"_s);
        QVERIFY(made.isDirectory());
        act.f.queue.finishAll(); // the move's batch
        QVERIFY(QFileInfo::exists(inbox + u"/b.txt"_s));
        QCOMPARE(act.f.beeps, 0);
    }

    // A mount that stopped answering holds its disk's one thread and fills its queue: an
    // action asked of it then is refused, and the notice says so, while what was taken on
    // still happens once the mount answers.
    void actionsTheDiskRefusesAreSaid()
    {
        TestSupport::Watchdog watchdog("actionsTheDiskRefusesAreSaid");
        QTemporaryDir dir;
        const QString hung = dir.path() + u"/hung"_s;
        const QString a = hung + u"/a.txt"_s;
        const QString b = dir.path() + u"/b.txt"_s;
        QVERIFY(makeEmptyFiles(hung, {a, b}));
        Platform::FakeExtendedAttributes attributes;
        Actions act;
        // The hung folder is a device of its own, with one thread and room for one more
        // piece of work.
        Core::Work work(
            Core::WorkLimits{.threadsPerDevice = 1, .queuedPerDevice = 1},
            [hung](const QString &path) -> std::uint64_t { return path.startsWith(hung) ? 1 : 2; });
        TestSupport::HeldFolder held(act.f.fileSystem, hung, work);
        act.services.fileSystem = &act.f.fileSystem;
        act.services.attributes = &attributes;
        act.services.readDisk = [&work](const QString &path, QObject *context,
                                        std::function<void()> run, std::function<void()> done,
                                        std::function<void()> refused) {
            return work.run(Core::WorkShare::disk(path), context, std::move(run), std::move(done),
                            std::move(refused));
        };
        Browser::FileBrowserView &view = act.make();
        Browser::ItemFileActions &files = view.actions().files();
        QSignalSpy renameFields(&files, &Browser::ItemFileActions::inlineRenameRequested);

        files.rename(item(a), u"c.txt"_s); // runs, and hangs
        VEL_TRY_VERIFY(held.reached() > 0);
        files.newFolder(hung); // waits in the queue
        QCOMPARE(act.f.beeps, 0);
        QVERIFY(view.location().notice().isEmpty());
        files.moveInto({b}, hung); // refused
        QCOMPARE(act.f.beeps, 1);
        QCOMPARE(view.location().notice(), Browser::diskBusyText(hung));
        // Through a link into the hung folder, the action is refused only once the link
        // is read, on the other disk's thread: it is told just the same.
        const QString into = dir.path() + u"/into"_s;
        QVERIFY(QFile::link(hung, into));
        files.newFolder(into);
        // That thread takes its work in order: once the next answers, the link was read.
        bool linkRead = false;
        QVERIFY(work.run(
            Core::WorkShare::disk(b), &view, [] {}, [&linkRead] { linkRead = true; }));
        VEL_TRY_VERIFY(linkRead);
        QCOMPARE(act.f.beeps, 2);
        QCOMPARE(view.location().notice(), Browser::diskBusyText(into));

        held.release();
        VEL_TRY_COMPARE(renameFields.size(), 1);
        QVERIFY(QFileInfo::exists(hung + u"/c.txt"_s));
        QVERIFY(QFileInfo::exists(hung + u"/untitled folder"_s));
        act.f.queue.finishAll();
        QVERIFY(QFileInfo::exists(b));
        QCOMPARE(act.f.beeps, 2);
    }
};

VEL_TEST_MAIN_CORE(TestItemActions)
#include "test_item_actions.moc"
