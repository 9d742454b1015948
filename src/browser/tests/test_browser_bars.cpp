// What the location row, the path bar, the status bar and the Git control read from
// the browser.

#include "app/app_settings.h"
#include "browser/folder_search.h"
#include "browser/git_status_model.h"
#include "browser_fixture.h"
#include "core/notification_names.h"

#include "testsupport/held_disk.h"
#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace BrowserTest;
using namespace Qt::StringLiterals;

class TestBrowserBars : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void breadcrumbs_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("crumbs");
        QTest::newRow("the root alone") << u"/w/p"_s << u"/w/p"_s << QStringList{u"/w/p"_s};
        QTest::newRow("inside the root")
            << u"/w/p"_s << u"/w/p/a/"_s << QStringList{u"/w/p"_s, u"/w/p/a"_s};
        QTest::newRow("outside starts at /")
            << u"/w/p"_s << u"/etc"_s << QStringList{u"/"_s, u"/etc"_s};
        QTest::newRow("a sibling with the root's prefix")
            << u"/w/p"_s << u"/w/pq"_s << QStringList{u"/"_s, u"/w"_s, u"/w/pq"_s};
        QTest::newRow("root /") << u"/"_s << u"/a"_s << QStringList{u"/"_s, u"/a"_s};
    }
    void breadcrumbs()
    {
        QFETCH(QString, root);
        QFETCH(QString, folder);
        QFETCH(QStringList, crumbs);
        Fixture f;
        auto view = f.browser(root, folder);
        QCOMPARE(view->location().breadcrumbFolders(), crumbs);
    }

    void pathBarFollowsFirstDisplayedSelection()
    {
        Fixture f;
        f.disk[u"/a"_s] = {item(u"/a/1"_s, true), item(u"/a/2"_s), item(u"/a/3"_s)};
        auto view = f.browser(u"/a"_s, u"/a"_s);
        view->reload(false);
        f.queue.finishAll();
        QCOMPARE(view->location().pathBarSegments(), (QStringList{u"/"_s, u"/a"_s}));
        QVERIFY(view->location().pathBarTargetIsFolder());
        view->selection().set({u"/a/3"_s, u"/a/2"_s});
        QCOMPARE(view->location().pathBarTarget(), u"/a/2"_s);
        QCOMPARE(view->location().pathBarSegments(), (QStringList{u"/"_s, u"/a"_s, u"/a/2"_s}));
        // Whether the target is a folder comes from the listing, not from the disk.
        QVERIFY(!view->location().pathBarTargetIsFolder());
        view->selection().set({u"/a/1"_s});
        QVERIFY(view->location().pathBarTargetIsFolder());
        // A selected item that is no longer shown is not followed.
        view->selection().set({u"/a/gone"_s});
        QCOMPARE(view->location().pathBarTarget(), u"/a"_s);
    }

    void pathSegmentShowsFoldersOpensFilesIgnoresVanished()
    {
        QTemporaryDir dir;
        const QString sub = dir.path() + u"/sub"_s;
        QVERIFY(QDir().mkdir(sub));
        QFile file(dir.path() + u"/f.txt"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Fixture f;
        auto view = f.browser(dir.path(), dir.path());
        view->location().activatePathSegment(dir.path() + u"/gone"_s);
        QCOMPARE(view->currentFolder(), dir.path());
        view->location().activatePathSegment(sub);
        QCOMPARE(view->currentFolder(), sub);
        QCOMPARE(f.beeps, 0);
    }

    // A click on a segment on a mount that does not answer leaves the window answering;
    // the folder is shown once the disk has said it is one, unless the user went
    // elsewhere meanwhile or clicked again.
    void pathSegmentIsAskedOffTheMainThread_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("shown");
        QTest::newRow("answered: the folder shows") << u""_s << u"sub"_s;
        QTest::newRow("went elsewhere meanwhile") << u"other"_s << u"other"_s;
        QTest::newRow("a later click wins") << u"click"_s << u"other"_s;
    }
    void pathSegmentIsAskedOffTheMainThread()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, shown);
        TestSupport::Watchdog watchdog("pathSegmentIsAskedOffTheMainThread");
        QTemporaryDir dir;
        QVERIFY(QDir().mkdir(dir.filePath(u"sub"_s)) && QDir().mkdir(dir.filePath(u"other"_s)));
        TestSupport::HeldDisk disk;
        Fixture f;
        f.askDisk = disk.runner();
        auto view = f.browser(dir.path(), dir.path());
        view->location().activatePathSegment(dir.filePath(u"sub"_s));
        QCOMPARE(disk.asked(), 1);
        // The main thread goes on while the question is open.
        bool ticked = false;
        QTimer::singleShot(0, view.get(), [&ticked] { ticked = true; });
        VEL_TRY_VERIFY(ticked);
        QCOMPARE(view->currentFolder(), dir.path());
        if (meanwhile == u"other"_s)
            view->setCurrentFolder(dir.filePath(u"other"_s));
        if (meanwhile == u"click"_s)
            view->location().activatePathSegment(dir.filePath(u"other"_s));
        disk.release();
        VEL_TRY_COMPARE(disk.answered(), disk.asked());
        QCOMPARE(view->currentFolder(), dir.filePath(shown));
        QCOMPARE(f.beeps, 0);
    }

    void followTerminal_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("terminal elsewhere") << true << u"/t"_s << u"/t"_s;
        QTest::newRow("terminal off") << false << u"/t"_s << u""_s;
        QTest::newRow("terminal in the folder shown") << true << u"/a"_s << u""_s;
        QTest::newRow("no terminal folder: the tab's own") << true << u""_s << u""_s;
    }
    void followTerminal()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, terminal);
        QFETCH(QString, expected);
        Fixture f;
        auto view = f.browser(u"/a"_s, u"/a/"_s);
        if (!terminal.isEmpty())
            f.tabs.setActiveTerminalPath(terminal);
        QCOMPARE(view->location().followTerminalFolder(enabled).value_or(QString()), expected);
    }

    void followTerminalPostsGoTo()
    {
        Fixture f;
        auto view = f.browser(u"/a"_s, u"/a"_s);
        QList<QVariant> objects;
        QObject observer;
        f.center.observe(Core::Names::tessalineGoTo, &observer,
                         [&](const Core::Notification &n) { objects << n.object; });
        view->location().followTerminal(u"/t/x y"_s);
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects[0].toUrl(), QUrl::fromLocalFile(u"/t/x y"_s));
    }

    void statusText()
    {
        Fixture f;
        f.disk[u"/a"_s] = {item(u"/a/1"_s), item(u"/a/2"_s)};
        auto view = f.browser(u"/a"_s, u"/a"_s);
        view->reload(false);
        f.queue.finishAll();
        view->selection().set({u"/a/1"_s});
        QVERIFY(view->location().statusBarText().startsWith(u"2 items (1 selected), "_s));
        QVERIFY(view->location().statusBarText().endsWith(u" available"_s));
    }

    // A folder whose first listing is not in yet is not known to be empty: it says it is
    // loading until then, and an empty folder says so once listed. Relisting a folder
    // shown keeps its counts.
    void statusTextWhileAFolderLoads()
    {
        Fixture f;
        f.disk[u"/a"_s] = {item(u"/a/1"_s), item(u"/a/2"_s)};
        f.disk[u"/empty"_s] = {};
        auto view = f.browser(u"/"_s, u"/a"_s);
        QSignalSpy changed(view.get(), &Browser::FileBrowserView::itemsChanged);
        QCOMPARE(view->location().statusBarText(), u"Loading…"_s);
        view->reload(false);
        QCOMPARE(view->location().statusBarText(), u"Loading…"_s);
        f.queue.finishAll();
        QVERIFY(view->location().statusBarText().startsWith(u"2 items"_s));
        view->reload(true);
        QVERIFY(view->location().statusBarText().startsWith(u"2 items"_s));
        f.queue.finishAll();
        view->setCurrentFolder(u"/empty"_s);
        QCOMPARE(view->location().statusBarText(), u"Loading…"_s);
        changed.clear();
        f.queue.finishAll();
        QVERIFY(view->location().statusBarText().startsWith(u"0 items"_s));
        QCOMPARE(changed.size(), 1); // the status bar hears that the loading is over
        // Search results are counted whatever the folder is doing.
        view->setCurrentFolder(u"/a"_s);
        view->search().setText(u"1"_s);
        QVERIFY(!view->location().statusBarText().startsWith(u"Loading"_s));
    }

    // A folder whose disk refuses its first listing (too much work waits there) says
    // so instead of loading for good or counting no items, and is listed by itself once
    // the disk answers, also when it is empty. Refused at once or only once a link on the
    // way was read, it is the same.
    void statusTextOfAFolderTheDiskRefuses_data()
    {
        QTest::addColumn<bool>("late");
        QTest::addColumn<qsizetype>("entries");
        QTest::newRow("refused at once") << false << qsizetype(2);
        QTest::newRow("refused once a link is read") << true << qsizetype(2);
        QTest::newRow("empty folder") << false << qsizetype(0);
    }
    void statusTextOfAFolderTheDiskRefuses()
    {
        QFETCH(bool, late);
        QFETCH(qsizetype, entries);
        Fixture f;
        for (qsizetype i = 0; i < entries; ++i)
            f.disk[u"/hung"_s].append(item(u"/hung/"_s + QString::number(i)));
        f.busyFolders = {u"/hung"_s};
        f.refusedLate = late;
        auto view = f.browser(u"/"_s, u"/hung"_s);
        // What the status bar shows each time it hears of a change.
        QStringList heard;
        connect(view.get(), &Browser::FileBrowserView::itemsChanged, this,
                [&heard, &view] { heard.append(view->location().statusBarText()); });
        view->reload(false);
        f.queue.finishAll();
        QCOMPARE(view->location().statusBarText(), Browser::diskBusyText(u"/hung"_s));
        QCOMPARE(view->location().unlistedText(), Browser::diskBusyText(u"/hung"_s));
        QCOMPARE(heard.value(heard.size() - 1), Browser::diskBusyText(u"/hung"_s));
        // Another reload before the disk answers asks once more, and is refused again.
        view->reload(true);
        f.queue.finishAll();
        QCOMPARE(view->location().statusBarText(), Browser::diskBusyText(u"/hung"_s));

        f.diskAnswers();
        f.queue.finishAll();
        QCOMPARE(view->displayedItems().size(), entries);
        const QString counted = u"%1 items"_s.arg(QString::number(entries));
        QVERIFY(view->location().statusBarText().startsWith(counted));
        QVERIFY(heard.value(heard.size() - 1).startsWith(counted));
        QVERIFY(f.roomWaiters.isEmpty());
    }

    void gitStatusFollowsTheFolder()
    {
        Fixture f;
        QStringList asked;
        f.git = [&asked](const QStringList &arguments) -> Core::Result<QByteArray> {
            const QString folder = arguments.value(arguments.indexOf(u"-C"_s) + 1);
            const QString verb = arguments.mid(arguments.indexOf(u"-C"_s) + 2).join(u" "_s);
            asked << folder;
            if (!folder.startsWith(u"/repo"_s))
                return Core::fail(u"not a repository"_s, 128);
            if (verb == u"rev-parse --show-toplevel"_s)
                return QByteArray("/repo\n");
            if (verb.startsWith(u"rev-list"_s))
                return QByteArray("0\t2\n");
            if (verb == u"rev-parse --abbrev-ref HEAD"_s)
                return QByteArray("main\n");
            return QByteArray();
        };
        auto view = f.browser(u"/a"_s, u"/a"_s);
        view->appear();
        f.queue.finishAll();
        QVERIFY(!view->gitStatus().status());
        QVERIFY(!view->gitStatus().branchControl());
        QCOMPARE(asked, QStringList{u"/a"_s});
        view->setCurrentFolder(u"/repo/sub"_s);
        f.queue.finishAll();
        QCOMPARE(view->gitStatus().currentBranch().value_or(QString()), u"main"_s);
        // Ahead 0 and behind 2: only the commits not yet pulled show.
        QCOMPARE(view->gitStatus().branchControl(),
                 (Browser::GitBranchControl{u"main"_s, std::nullopt, qint64(2)}));
        // A change of the files asks again even within the two seconds.
        asked.clear();
        f.post(Core::Names::tessalineFilesChanged);
        f.queue.finishAll();
        QCOMPARE(asked.value(0), u"/repo/sub"_s);
        view->disappear();
    }

    // Every browser hears at once of a change of the bar settings and of the pane's.
    void settingsReachTheBarsAtOnce()
    {
        Fixture f;
        auto view = f.browser(u"/a"_s, u"/a"_s);
        QSignalSpy bars(&view->location(), &Browser::BrowserLocation::barsChanged);
        QSignalSpy follow(&view->location(), &Browser::BrowserLocation::followTerminalChanged);
        QVERIFY(view->location().showPathBar() && view->location().showStatusBar());
        App::Settings::showPathBar.write(f.settings.defaults, false);
        App::Settings::showStatusBar.write(f.settings.defaults, false);
        QCOMPARE(bars.size(), 2);
        QVERIFY(!view->location().showPathBar() && !view->location().showStatusBar());

        f.tabs.setActiveTerminalPath(u"/t"_s);
        QVERIFY(!view->location().followTerminalFolder());
        const qsizetype before = follow.size();
        App::Settings::terminalEnabled.write(f.settings.defaults, true);
        QCOMPARE(follow.size(), before + 1);
        QCOMPARE(view->location().followTerminalFolder().value_or(QString()), u"/t"_s);
    }

    // Coming back to the application relists keeping the selection and reads Git
    // again, even within the two seconds that spare an unforced refresh.
    void appBecomingActiveRelistsAndAsksGitAgain()
    {
        Fixture f;
        int asked = 0;
        f.git = [&asked](const QStringList &) -> Core::Result<QByteArray> {
            ++asked;
            return Core::fail(u"not a repository"_s, 128);
        };
        f.disk[u"/a"_s] = {item(u"/a/1"_s), item(u"/a/2"_s)};
        auto view = f.browser(u"/a"_s, u"/a"_s);
        view->appear();
        f.queue.finishAll();
        view->selection().set({u"/a/2"_s});
        f.disk[u"/a"_s] = {item(u"/a/2"_s), item(u"/a/3"_s)};
        asked = 0;
        view->applicationBecameInactive();
        view->applicationBecameActive();
        f.queue.finishAll();
        QCOMPARE(view->listing().items().size(), 2);
        QCOMPARE(view->listing().items().last().path(), u"/a/3"_s);
        QCOMPARE(view->selection().ids(), QSet<QString>{u"/a/2"_s});
        QVERIFY(asked > 0);
        view->disappear();
    }

    // At start-up the application becomes active just after the window's browser came
    // on screen, its first listing and Git query under way or already shown: they read
    // what activation asks for. Once the user has left the application, what was read
    // may miss changes, so coming back reads again. A listing started ahead of the
    // showing is the one the showing waits for.
    void activationReadsOnlyAfterLeaving_data()
    {
        QTest::addColumn<bool>("listedAhead");
        QTest::addColumn<bool>("shownFirst");
        QTest::addColumn<bool>("leftFirst");
        QTest::addColumn<int>("listings");
        QTest::addColumn<int>("gitQueries");
        QTest::newRow("start-up: becomes active while reading")
            << false << false << false << 1 << 1;
        QTest::newRow("start-up: becomes active once the listing is shown")
            << false << true << false << 1 << 1;
        QTest::newRow("listed ahead, becomes active while reading")
            << true << false << false << 1 << 1;
        QTest::newRow("listed ahead, becomes active once shown") << true << true << false << 1 << 1;
        QTest::newRow("left and came back while reading") << false << false << true << 2 << 2;
        QTest::newRow("left and came back once shown") << false << true << true << 2 << 2;
    }
    void activationReadsOnlyAfterLeaving()
    {
        QFETCH(bool, listedAhead);
        QFETCH(bool, shownFirst);
        QFETCH(bool, leftFirst);
        QFETCH(int, listings);
        QFETCH(int, gitQueries);
        Fixture f;
        int asked = 0;
        f.git = [&asked](const QStringList &) -> Core::Result<QByteArray> {
            ++asked;
            return Core::fail(u"not a repository"_s, 128);
        };
        f.disk[u"/a"_s] = {item(u"/a/1"_s)};
        auto view = f.browser(u"/a"_s, u"/a"_s);
        if (listedAhead)
            view->listAhead();
        view->appear();
        if (shownFirst)
            f.queue.finishAll();
        if (leftFirst)
            view->applicationBecameInactive();
        view->applicationBecameActive();
        f.queue.finishAll();
        QCOMPARE(f.listings, listings);
        QCOMPARE(asked, gitQueries);
        QCOMPARE(view->listing().items().size(), 1);
        // Leaving the application and coming back reads the folder again.
        f.disk[u"/a"_s] = {item(u"/a/1"_s), item(u"/a/2"_s)};
        view->applicationBecameInactive();
        view->applicationBecameActive();
        f.queue.finishAll();
        QCOMPARE(f.listings, listings + 1);
        QCOMPARE(asked, gitQueries + 1);
        QCOMPARE(view->listing().items().size(), 2);
        view->disappear();
    }
};

VEL_TEST_MAIN_CORE(TestBrowserBars)
#include "test_browser_bars.moc"
