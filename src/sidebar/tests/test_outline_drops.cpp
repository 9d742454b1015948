/*
 * Tests how the sidebar outline handles drags of categories, folders and files. validateDrop
 * decides the action, the final spot and whether a row springs open; acceptDrop then either
 * rearranges the store's tree, hands files to a FileMover, or registers folders. OutlineDrops
 * wraps both for a live drag: dragEntered, dragMoved, runDue, dropped and dragEnded share the
 * spring state, driven by a fake clock. DropFixture turns short strings such as "files a,b" or
 * "folder one/x" into drags and drop spots. It answers the disk questions at once through
 * intoFolder, or holds them through a HeldDisk runner to check they run off the main thread.
 */
#include "core/url_path.h"
#include "sidebar/outline_drops.h"
#include "sidebar/outline_state.h"

#include "sidebar_fixture.h"
#include "testsupport/fake_clock.h"
#include "testsupport/held_disk.h"
#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

using Sidebar::DragContent;
using Sidebar::DropSpot;
using Sidebar::OutlineDrops;
using Sidebar::SidebarNode;

namespace {

// Moves nothing on disk: it records what it was asked and answers as told.
struct RecordingMover
{
    // Each call appends its whole item list, so a test can check both how many calls came and in
    // what order.
    QList<QStringList> moves;
    QList<QStringList> copies;
    // Setting this to 0 makes the move callback report that nothing moved, which the last case of
    // filesOnAFolderRowMoveOnlyAsAWholeList uses to make a drop fail.
    int movedCount = -1; // -1: all of them

    // The lambdas capture this, so the recorder must outlive every mover it hands out. The first
    // lambda answers moves and the second copies; neither uses the destination folder, and copies
    // always report every item.
    Sidebar::FileMover mover()
    {
        return {[this](const QStringList &items, const QString &) {
                    moves.append(items);
                    // With movedCount 0 and two items this returns 0, not 2.
                    return movedCount < 0 ? int(items.size()) : movedCount;
                },
                [this](const QStringList &items, const QString &) {
                    copies.append(items);
                    return int(items.size());
                }};
    }
};

// What a drop into a folder carries out, as the file operations judge it but without
// the disk: an item goes unless it is the folder or holds it.
Core::FolderDrop intoFolder(const Core::DraggedFiles &files, const QString &folder,
                            Qt::DropActions allowed, std::stop_token)
{
    Core::FolderDrop drop;
    // The action the file operations would choose from the source's allowed actions is used both
    // as what is done and as what the source is told.
    drop.perform = drop.reported = Core::fileDropAction(allowed, Core::FileDropUse::IntoFolder);
    for (const QString &item : files.paths)
        if (folder != item && !folder.startsWith(item + QLatin1Char('/')))
            drop.carried.append(item);
    // Dragging "one" onto "one/x" carries nothing, because the folder starts with "one/", so the
    // empty FolderDrop comes back, which the tests read as a refusal. An empty folder string never
    // matches any item, so a registration question carries every path.
    return drop.carried.isEmpty() || drop.perform == Qt::IgnoreAction ? Core::FolderDrop{} : drop;
}

// The answers, worked out at once.
void runAtOnce(QObject *, const std::function<void()> &work, const std::function<void()> &done)
{
    // Runs synchronously on the calling thread, with done called strictly after work, so no event
    // loop is needed to see the result.
    work();
    done();
}

// A drag as the tests write it: what the outline sees of it, and the files it carries.
struct Drag
{
    // Holds the kind, the id for category or folder drags, and the source's allowed actions; paths
    // stays empty unless the drag carries files.
    DragContent content;
    QStringList paths;
};

// Inherits SidebarFixture's constructors so that a test can pass a HeldDisk runner.
struct DropFixture : SidebarFixture
{
    using SidebarFixture::SidebarFixture;

    RecordingMover recorder;
    TestSupport::FakeClock clock;
    // into and registered keep the latest plan results alive, because answers() hands out pointers
    // to them; each new question overwrites the earlier result.
    Core::FolderDrop into;
    Core::FolderDrop registered;

    // "" is the top level; "A"/"B" are categories; "gone" a category that is not there;
    // anything else a folder.
    std::optional<SidebarNode> node(const QString &name) const
    {
        // No node stands for the empty area below the rows, i.e. the top level.
        if (name.isEmpty())
            return std::nullopt;
        if (name == QLatin1String("A") || name == QLatin1String("B"))
            return SidebarNode{category(name == QLatin1String("A") ? 0 : 1), true};
        if (name == QLatin1String("gone"))
            return SidebarNode{QUuid::createUuid(), true};
        // id() takes a path relative to the fixture's tree, such as "one/x".
        return SidebarNode{id(qPrintable(name)), false};
    }
    QString nameOf(const std::optional<SidebarNode> &n) const
    {
        if (!n)
            return {};
        // Maps the two known category ids back to their names; any other category id reads as
        // "gone".
        if (n->isCategory)
            return n->id == category(0)   ? QStringLiteral("A")
                   : n->id == category(1) ? QStringLiteral("B")
                                          : QStringLiteral("gone");
        // A folder reads as the last part of its stored path, so "one/x" comes back as "x".
        return QFileInfo(store->directory(n->id)->path).fileName();
    }
    Drag files(const QStringList &names) const
    {
        QStringList paths;
        for (const QString &name : names)
            paths << path(qPrintable(name));
        // A files drag has no id, and allowed is left at its default unless parse overrides it.
        return {{DragContent::Kind::Files, {}}, paths};
    }
    QList<QUrl> urls(const Drag &drag) const
    {
        QList<QUrl> urls;
        for (const QString &path : drag.paths)
            urls << Core::UrlPath::toUrl(path);
        return urls;
    }
    // "copy-only files ..." and "move-only files ..." come from a source that allows
    // only that.
    Drag parse(const QString &drag) const
    {
        for (const auto &[prefix, allowed] :
             {std::pair{QLatin1String("copy-only "), Qt::CopyAction},
              std::pair{QLatin1String("move-only "), Qt::MoveAction}}) {
            // The prefix is stripped and the rest parsed recursively, then allowed is overridden:
            // "copy-only files file.txt" parses as "files file.txt" with only Copy allowed.
            if (drag.startsWith(prefix)) {
                Drag content = parse(drag.mid(prefix.size()));
                content.content.allowed = allowed;
                return content;
            }
        }
        if (drag.startsWith(QLatin1String("category ")))
            return {{DragContent::Kind::Category, node(drag.mid(9))->id}, {}};
        if (drag.startsWith(QLatin1String("folder ")))
            return {{DragContent::Kind::Folder, id(qPrintable(drag.mid(7)))}, {}};
        // Any other text is taken as "files ..." with its 6-character prefix cut off;
        // SkipEmptyParts makes "files " an empty list, which the "no files" row relies on.
        return files(drag.mid(6).split(QLatin1Char(','), Qt::SkipEmptyParts));
    }
    // The outline's own answers for the drag's files, worked out at once.
    Sidebar::FileAnswers answers(const Drag &drag)
    {
        // One plan serves both questions: the first callback asks about a move into a folder, the
        // second passes an empty folder to ask about registering. The lambdas ignore their bool
        // argument.
        const auto plan = Sidebar::outlineDropPlan(&intoFolder);
        const Core::DraggedFiles files{drag.paths, true};
        const Qt::DropActions allowed = drag.content.allowed;
        return {[this, plan, files, allowed](const QString &folder, bool) {
                    // The result lives in the fixture and a pointer to it is returned, so it stays
                    // valid after this lambda returns.
                    into = plan(files, folder, allowed, {});
                    return &into;
                },
                [this, plan, files, allowed](bool) {
                    registered = plan(files, QString(), allowed, {});
                    return &registered;
                },
                {}};
    }
    // By the tests' convention an index of -1 means onto the row itself and 0 or more means
    // between that row's children.
    Sidebar::DropDecision validate(const QString &drag, const QString &item, int index)
    {
        const Drag parsed = parse(drag);
        return Sidebar::validateDrop(*store, parsed.content, {node(item), index}, answers(parsed));
    }
    Sidebar::DropResult accept(const QString &drag, const QString &item, int index)
    {
        // Only a drop that validation accepts is carried out, and at decision.spot, the spot
        // validation chose, rather than at the raw item and index.
        const auto decision = validate(drag, item, index);
        if (decision.action == Qt::IgnoreAction)
            return {};
        const Drag parsed = parse(drag);
        return Sidebar::acceptDrop(*store, parsed.content, decision.spot, answers(parsed),
                                   recorder.mover());
    }
    // Outline drops whose answers are worked out at once.
    std::unique_ptr<OutlineDrops> outlineDrops()
    {
        // Drops built here read time from the fake clock, so spring timing moves only with
        // clock.advance and runDue. Disk answers arrive at once unless the fixture was given a
        // held runner.
        return std::make_unique<OutlineDrops>(
            *store, tabs, recorder.mover(), [this] { return clock.now(); }, &intoFolder,
            &runAtOnce);
    }
};

} // namespace

// Each slot is one test; a slot ending in _data supplies the rows for the test of the same name.
class TestOutlineDrops : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void validation_data();
    void validation();
    void rowsRearrangeTheTree_data();
    void rowsRearrangeTheTree();
    void filesOnAFolderRowMoveOnlyAsAWholeList();
    void droppedNamesKeepTheirBytes();
    void droppedFoldersAreRegisteredInOrder();
    void springLoadingOpensAfterHalfASecondAndReturns();
    void springLoadingSkipsAFolderThatIsGone();
    void springLoadingAsksTheDiskOffTheMainThread_data();
    void springLoadingAsksTheDiskOffTheMainThread();
    void droppedFoldersAreCheckedAgainOffTheMainThread();
};

void TestOutlineDrops::validation_data()
{
    QTest::addColumn<QString>("drag"); // "category X", "folder X" or "files a,b"
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("toItem");
    QTest::addColumn<int>("toIndex");
    QTest::addColumn<bool>("springs");
    // Actions are stored as int because the columns are typed int; validation compares them
    // through int(decision.action).
    const int move = Qt::MoveAction, copy = Qt::CopyAction, none = Qt::IgnoreAction;
    // An empty item name is both the top level for a spot and the expected target of a refused
    // drop.
    const QString top;
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    auto s = [](const char *text) { return QString::fromLatin1(text); };

    // The expected rows imply this tree: category A holds one and two, B holds three, one holds x
    // and y, and x holds deep; loose, loose2 and file.txt lie outside it.
    row("category below the rows goes last")
        << s("category B") << top << -1 << move << top << 2 << false;
    row("category between categories") << s("category B") << top << 1 << move << top << 1 << false;
    row("category onto a category goes before it")
        << s("category B") << s("A") << -1 << move << top << 0 << false;
    row("category among a category's folders goes after it")
        << s("category B") << s("A") << 1 << move << top << 1 << false;
    // three sits in B, the second category, so "after its category" is index 2.
    row("category onto a top-level folder goes after its category")
        << s("category A") << s("three") << -1 << move << top << 2 << false;
    // one/x lies under one in A, the first category, so the category goes to index 1.
    row("category onto a direct child goes after its category")
        << s("category B") << s("one/x") << 0 << move << top << 1 << false;
    row("category onto a deeper folder goes last")
        << s("category B") << s("one/x/deep") << -1 << move << top << 2 << false;

    row("folder onto itself is refused")
        << s("folder one") << s("one") << -1 << none << top << -1 << false;
    row("folder into its own child is refused")
        << s("folder one") << s("one/x") << -1 << none << top << -1 << false;
    row("folder between its own grandchildren is refused")
        << s("folder one") << s("one/x/deep") << 0 << none << top << -1 << false;
    row("folder onto another folder")
        << s("folder one") << s("two") << -1 << move << s("two") << -1 << false;
    row("folder between another folder's children")
        << s("folder two") << s("one") << 1 << move << s("one") << 1 << false;
    row("folder onto a category goes last in it")
        << s("folder one") << s("B") << -1 << move << s("B") << 1 << false;
    row("folder onto a category that is gone")
        << s("folder one") << s("gone") << -1 << move << s("gone") << 0 << false;
    // A already has two folders, so "three" goes last in A, at index 2.
    row("folder below the rows goes to the first category")
        << s("folder three") << top << -1 << move << s("A") << 2 << false;

    // Only a drop onto a folder row with index -1 sets springs; between rows and on categories
    // nothing springs.
    row("files onto a folder row move and spring")
        << s("files file.txt") << s("two") << -1 << move << s("two") << -1 << true;
    row("a folder onto a folder row moves and springs")
        << s("files loose") << s("two") << -1 << move << s("two") << -1 << true;
    // A registration onto a row registers nothing: the drop would do nothing.
    row("a folder onto its own row is refused")
        << s("files one") << s("one") << -1 << none << top << -1 << false;
    row("plain files onto a category are refused")
        << s("files file.txt") << s("A") << -1 << none << top << -1 << false;
    row("plain files below the rows are refused")
        << s("files file.txt") << top << -1 << none << top << -1 << false;
    // Registering a folder is reported as a copy, because the dragged folder stays where it is.
    row("a folder onto a category is registered last in it")
        << s("files loose") << s("A") << -1 << copy << s("A") << 2 << false;
    row("a folder below the rows goes to the first category")
        << s("files loose") << top << -1 << copy << s("A") << 2 << false;
    row("a folder between a folder's children")
        << s("files loose") << s("one") << 1 << copy << s("one") << 1 << false;
    // An empty file list is refused even on a folder row.
    row("no files") << s("files ") << s("two") << -1 << none << top << -1 << false;
    row("files from a copy-only source onto a folder row are copied")
        << s("copy-only files file.txt") << s("two") << -1 << copy << s("two") << -1 << true;
    row("a folder from a move-only source is not registered")
        << s("move-only files loose") << s("A") << -1 << none << top << -1 << false;
}

void TestOutlineDrops::validation()
{
    QFETCH(QString, drag);
    QFETCH(QString, item);
    QFETCH(int, index);
    DropFixture f;
    const auto decision = f.validate(drag, item, index);
    QTEST(int(decision.action), "action");
    // A refused decision has no meaningful spot, so only its action is checked.
    if (decision.action == Qt::IgnoreAction)
        return;
    // nameOf turns the chosen node back into the test's names, with the top level as "".
    QTEST(f.nameOf(decision.spot.item), "toItem");
    QTEST(decision.spot.childIndex, "toIndex");
    QTEST(decision.springFolder.has_value(), "springs");
}

void TestOutlineDrops::rowsRearrangeTheTree_data()
{
    QTest::addColumn<QString>("drag");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("parent"); // "A"/"B" or a folder
    QTest::addColumn<QStringList>("children");
    auto s = [](const char *text) { return QString::fromLatin1(text); };
    QTest::newRow("category onto the first category")
        << s("category B") << s("A") << -1 << s("") << QStringList{s("B"), s("A")};
    QTest::newRow("folder into another category")
        << s("folder two") << s("B") << -1 << s("B") << QStringList{s("three"), s("two")};
    QTest::newRow("folder onto another folder")
        << s("folder two") << s("one") << -1 << s("one") << QStringList{s("x"), s("y"), s("two")};
    QTest::newRow("folder between a folder's children")
        << s("folder two") << s("one") << 1 << s("one") << QStringList{s("x"), s("two"), s("y")};
    // Index 0 in B puts x ahead of B's only folder, three.
    QTest::newRow("nested folder up to a category")
        << s("folder one/x") << s("B") << 0 << s("B") << QStringList{s("x"), s("three")};
}

void TestOutlineDrops::rowsRearrangeTheTree()
{
    QFETCH(QString, drag);
    QFETCH(QString, item);
    QFETCH(int, index);
    QFETCH(QString, parent);
    DropFixture f;
    const auto result = f.accept(drag, item, index);
    QVERIFY(result.accepted);
    QCOMPARE(result.reported, Qt::MoveAction);
    QStringList children;
    // An empty parent compares the category names in store order.
    if (parent.isEmpty()) {
        for (const auto &c : f.store->categories())
            children << c.name;
    } else if (parent == QLatin1String("A") || parent == QLatin1String("B")) {
        children = f.topNames(parent == QLatin1String("A") ? 0 : 1);
    } else {
        children = f.childNames(qPrintable(parent));
    }
    QTEST(children, "children");
    // Rearranging rows changes only the store; the mover is never called.
    QVERIFY(f.recorder.moves.isEmpty());
}

// A list holding the target's own parent may not go there as a whole. Moving the rest
// would tear the user's selection apart, so nothing moves and the drop is refused; and
// the source hears Move only when something really moved.
void TestOutlineDrops::filesOnAFolderRowMoveOnlyAsAWholeList()
{
    DropFixture f;
    const Drag mixed = f.files({QStringLiteral("file.txt"), QStringLiteral("one")});
    // acceptDrop is called directly here. "one" holds the target "one/x", so intoFolder drops it
    // from the carried list, leaving only file.txt; the test expects the whole drop to be refused
    // rather than that part carried out.
    const auto result =
        Sidebar::acceptDrop(*f.store, mixed.content, {f.node(QStringLiteral("one/x")), -1},
                            f.answers(mixed), f.recorder.mover());
    QVERIFY(!result.accepted);
    QCOMPARE(result.reported, Qt::IgnoreAction);
    QVERIFY(f.recorder.moves.isEmpty());

    const auto moved = f.accept(QStringLiteral("files file.txt,loose"), QStringLiteral("two"), -1);
    QVERIFY(moved.accepted);
    QCOMPARE(moved.reported, Qt::MoveAction);
    QCOMPARE(f.recorder.moves,
             QList<QStringList>{(QStringList{f.path("file.txt"), f.path("loose")})});

    // A source that allows only a copy keeps its items.
    const auto copied =
        f.accept(QStringLiteral("copy-only files file.txt"), QStringLiteral("two"), -1);
    QVERIFY(copied.accepted);
    QCOMPARE(copied.reported, Qt::CopyAction);
    QCOMPARE(f.recorder.copies, QList<QStringList>{QStringList{f.path("file.txt")}});
    // The copy added no move, so the single move from the second drop is still the only one.
    QCOMPARE(f.recorder.moves.size(), 1);

    // The mover now reports 0 moved, so even a valid drop ends as Ignore and is not accepted.
    f.recorder.movedCount = 0;
    const auto failed = f.accept(QStringLiteral("files file.txt"), QStringLiteral("two"), -1);
    QVERIFY(!failed.accepted);
    QCOMPARE(failed.reported, Qt::IgnoreAction);
}

void TestOutlineDrops::droppedFoldersAreRegisteredInOrder()
{
    DropFixture f;
    // Between the first and the second folder of A, plain files skipped.
    auto result =
        f.accept(QStringLiteral("files loose,file.txt,loose2,three"), QStringLiteral("A"), 1);
    QVERIFY(result.accepted);
    QCOMPARE(result.reported, Qt::CopyAction);
    QCOMPARE(f.topNames(0),
             (QStringList{QStringLiteral("one"), QStringLiteral("loose"), QStringLiteral("loose2"),
                          QStringLiteral("three"), QStringLiteral("two")}));
    // A folder already nested there is not added twice; a new one goes in at its gap.
    result = f.accept(QStringLiteral("files one/y,loose"), QStringLiteral("one"), 0);
    QVERIFY(result.accepted);
    QCOMPARE(f.childNames("one"),
             (QStringList{QStringLiteral("x"), QStringLiteral("loose"), QStringLiteral("y")}));
    // Registration only changes the store, so no move reaches the mover.
    QVERIFY(f.recorder.moves.isEmpty());
}

void TestOutlineDrops::springLoadingOpensAfterHalfASecondAndReturns()
{
    DropFixture f;
    // Opening three first gives the tab a known starting root to return to.
    Sidebar::openRegisteredFolder(f.tabs, *f.store, f.id("three"));
    // A copy of the tab as the drag began, compared after each return.
    const App::BrowserTab before = *f.tabs.activeTab();
    const auto owned = f.outlineDrops();
    OutlineDrops &drops = *owned;
    const Drag dragged = f.files({QStringLiteral("file.txt")});
    QMimeData data;
    data.setUrls(f.urls(dragged));
    drops.dragEntered(&data);
    const DragContent &file = dragged.content;

    drops.dragMoved(file, {f.node(QStringLiteral("two")), -1});
    f.clock.advance(std::chrono::milliseconds(300));
    // Resting on the same row lets the wait go on.
    drops.dragMoved(file, {f.node(QStringLiteral("two")), -1});
    f.clock.advance(std::chrono::milliseconds(199));
    drops.runDue();
    QCOMPARE(f.tabs.activeTab()->rootId, before.rootId);
    f.clock.advance(std::chrono::milliseconds(1));
    drops.runDue();
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("two")));
    QCOMPARE(f.tabs.activeTab()->currentPath, std::optional(f.path("two")));
    // Springing changes the root and the current path but leaves the terminal path alone.
    QCOMPARE(f.tabs.activeTab()->terminalPath, before.terminalPath);

    // A second row opens in turn; the return still goes to where the drag began.
    drops.dragMoved(file, {f.node(QStringLiteral("one")), -1});
    // The new row's wait counts from the move onto it, and 500 ms is enough.
    f.clock.advance(std::chrono::milliseconds(500));
    drops.runDue();
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("one")));
    // Between rows nothing springs.
    drops.dragMoved(file, {f.node(QStringLiteral("A")), 0});
    f.clock.advance(std::chrono::milliseconds(800));
    drops.runDue();
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("one")));

    // Ending the drag puts back the tab's root and path from before the first spring.
    drops.dragEnded();
    QCOMPARE(f.tabs.activeTab()->rootId, before.rootId);
    QCOMPARE(f.tabs.activeTab()->currentPath, before.currentPath);

    // A drop also returns the tab.
    drops.dragEntered(&data);
    drops.dragMoved(file, {f.node(QStringLiteral("two")), -1});
    f.clock.advance(std::chrono::milliseconds(500));
    drops.runDue();
    // The drop is accepted, returns the tab, and clears the row the drag rested on.
    QVERIFY(drops.dropped(file, {f.node(QStringLiteral("two")), -1}).accepted);
    QCOMPARE(f.tabs.activeTab()->rootId, before.rootId);
    QCOMPARE(drops.springHover(), std::nullopt);
}

void TestOutlineDrops::springLoadingSkipsAFolderThatIsGone()
{
    DropFixture f;
    Sidebar::openRegisteredFolder(f.tabs, *f.store, f.id("three"));
    const auto drops = f.outlineDrops();
    // two is removed from disk before the hover, so the check finds it gone.
    QVERIFY(QDir(f.path("two")).removeRecursively());
    const Drag file = f.files({QStringLiteral("file.txt")});
    QMimeData data;
    data.setUrls(f.urls(file));
    drops->dragEntered(&data);
    drops->dragMoved(file.content, {f.node(QStringLiteral("two")), -1});
    // 600 ms is past the delay, so a spring would have happened if two still existed.
    f.clock.advance(std::chrono::milliseconds(600));
    drops->runDue();
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("three")));
}

// The folder a drag rests on may lie on a mount that does not answer: the window goes
// on while the disk is asked, and the folder opens once it answers, if the drag still
// rests on it.
void TestOutlineDrops::springLoadingAsksTheDiskOffTheMainThread_data()
{
    QTest::addColumn<bool>("leaves");
    QTest::newRow("still resting: the folder opens") << false;
    QTest::newRow("left before the answer: nothing opens") << true;
}

void TestOutlineDrops::springLoadingAsksTheDiskOffTheMainThread()
{
    QFETCH(bool, leaves);
    TestSupport::Watchdog watchdog("springLoadingAsksTheDiskOffTheMainThread");
    TestSupport::HeldDisk disk;
    // With the held runner, disk questions wait until disk.release().
    DropFixture f(disk.runner());
    Sidebar::openRegisteredFolder(f.tabs, *f.store, f.id("three"));
    const auto drops = f.outlineDrops();
    const Drag file = f.files({QStringLiteral("file.txt")});
    QMimeData data;
    data.setUrls(f.urls(file));
    drops->dragEntered(&data);
    drops->dragMoved(file.content, {f.node(QStringLiteral("two")), -1});
    // Advancing by exactly springDelay is enough to make the spring due.
    f.clock.advance(OutlineDrops::springDelay);
    drops->runDue();
    // One question is sent and left unanswered while the disk is held.
    QCOMPARE(disk.asked(), 1);
    bool ticked = false;
    // The posted timer can only fire if the event loop keeps running while the disk is held, which
    // shows the question is not blocking the main thread.
    QTimer::singleShot(0, drops.get(), [&ticked] { ticked = true; });
    VEL_TRY_VERIFY(ticked);
    // No answer yet, so the tab still shows three.
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("three")));
    if (leaves)
        drops->dragEnded();
    disk.release();
    // Waits until the held question has been answered before checking the tab.
    VEL_TRY_COMPARE(disk.answered(), 1);
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id(leaves ? "three" : "two")));
}

// Folders dropped to be registered are asked about again at the drop, off the main
// thread: they go in once the disk answers, and one gone since the hover stays out.
void TestOutlineDrops::droppedFoldersAreCheckedAgainOffTheMainThread()
{
    TestSupport::Watchdog watchdog("droppedFoldersAreCheckedAgainOffTheMainThread");
    TestSupport::HeldDisk disk;
    DropFixture f(disk.runner());
    const auto drops = f.outlineDrops();
    const Drag dragged = f.files({QStringLiteral("loose"), QStringLiteral("loose2")});
    QMimeData data;
    data.setUrls(f.urls(dragged));
    drops->dragEntered(&data);
    const DropSpot spot{f.node(QStringLiteral("A")), 1};
    // Hovering two folders over A at index 1 offers a copy, i.e. a registration.
    QCOMPARE(drops->dragMoved(dragged.content, spot).action, Qt::CopyAction);
    QVERIFY(drops->dropped(dragged.content, spot).accepted);
    QCOMPARE(disk.asked(), 2); // each folder on its own
    bool ticked = false;
    QTimer::singleShot(0, drops.get(), [&ticked] { ticked = true; });
    VEL_TRY_VERIFY(ticked);
    // Nothing is registered while the answers are held.
    QCOMPARE(f.topNames(0), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // loose2 vanishes after the drop but before its answer, so it must stay out.
    QVERIFY(QDir(f.path("loose2")).removeRecursively());
    disk.release();
    VEL_TRY_COMPARE(disk.answered(), 2);
    // Only loose went in, at index 1 as dropped.
    QCOMPARE(f.topNames(0),
             (QStringList{QStringLiteral("one"), QStringLiteral("loose"), QStringLiteral("two")}));
}

void TestOutlineDrops::droppedNamesKeepTheirBytes()
{
    // "bad\xff.txt" on disk: the byte that is not UTF-8 must not become U+FFFD, which
    // would name the sibling "bad\xef\xbf\xbd.txt".
    const QString odd = QStringLiteral("/tmp/bad") + QChar(0xDCFF) + QStringLiteral(".txt");
    const QString plain = QStringLiteral("/tmp/plain name.txt");
    const Core::DraggedFiles files =
        Core::DraggedFiles::fromUrls({Core::UrlPath::toUrl(odd), Core::UrlPath::toUrl(plain)});
    // Both paths come back unchanged and in the order given.
    QCOMPARE(files.paths, (QStringList{odd, plain}));
    QVERIFY(files.areFiles());
    QMimeData data;
    data.setUrls({Core::UrlPath::toUrl(odd)});
    // A mime payload holding only the odd name still reads as a files drag when Copy is allowed.
    const auto drag = Sidebar::DragContent::read(&data, Qt::CopyAction);
    QVERIFY(drag && drag->kind == DragContent::Kind::Files);
}

// The .moc include that follows supplies the meta-object code for the Q_OBJECT class declared in
// this .cpp.
VEL_TEST_MAIN(TestOutlineDrops)
#include "test_outline_drops.moc"
