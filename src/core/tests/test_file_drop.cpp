#include "core/file_drop.h"
#include "core/file_drop_planner.h"

#include "file_ops_fixture.h"

#include "testsupport/test_main.h"

#include <QDir>
#include <QMimeData>
#include <QSemaphore>

#include <optional>
#include <thread>

using namespace Qt::StringLiterals;
using Core::FileDropPlanner;
using Core::FolderDrop;

namespace {

const Qt::DropActions copyOrMove = Qt::CopyAction | Qt::MoveAction;

// A planner whose answers the test works out when it likes, or on a thread of their own.
struct Planner
{
    struct Job
    {
        std::function<void()> work;
        std::function<void()> done;
    };
    QList<Job> jobs;
    QStringList asked; // the targets worked out, in order
    FileDropPlanner planner{
        [this](const Core::DraggedFiles &files, const QString &target, Qt::DropActions,
               std::stop_token stop) {
            asked.append(target);
            return stop.stop_requested() ? FolderDrop{}
                                         : FolderDrop{files.paths, Qt::MoveAction, Qt::MoveAction};
        },
        [this](QObject *, std::function<void()> work, std::function<void()> done) {
            jobs.append({std::move(work), std::move(done)});
        }};

    void finishAll()
    {
        const QList<Job> due = std::exchange(jobs, {});
        for (const Job &job : due) {
            job.work();
            job.done();
        }
    }
    void enter(const QList<QUrl> &urls)
    {
        QMimeData data;
        data.setUrls(urls);
        planner.enter(&data);
    }
};

} // namespace

class TestFileDrop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void folderDrops_data();
    void folderDrops();
    void addressesOfNoWholePathAreRefused_data();
    void addressesOfNoWholePathAreRefused();
    void theHoverAndTheDropReadOneAnswer();
    void aLateAnswerReachesTheDrop();
    void whatTheSourceHearsOfALateDrop_data();
    void whatTheSourceHearsOfALateDrop();
};

void TestFileDrop::folderDrops_data()
{
    QTest::addColumn<QStringList>("dragged"); // relative paths, or URLs written whole
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("allowed");
    QTest::addColumn<QStringList>("carried");
    QTest::addColumn<int>("perform");
    QTest::addColumn<int>("reported");
    const int move = Qt::MoveAction, copy = Qt::CopyAction, none = Qt::IgnoreAction;
    const int both = int(copyOrMove);
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    auto l = [](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *name : names)
            list << QString::fromUtf8(name);
        return list;
    };
    row("files from elsewhere move") << l({"out/a.txt", "out/sub"}) << u"in"_s << both
                                     << l({"out/a.txt", "out/sub"}) << move << move;
    row("a source that allows only a copy")
        << l({"out/a.txt"}) << u"in"_s << copy << l({"out/a.txt"}) << copy << copy;
    row("a folder onto itself") << l({"in"}) << u"in"_s << both << l({}) << none << none;
    row("a folder onto its own subfolder")
        << l({"in"}) << u"in/deep"_s << both << l({}) << none << none;
    row("a folder onto its own subfolder through a link")
        << l({"in"}) << u"link/deep"_s << both << l({}) << none << none;
    row("items onto the folder they are in")
        << l({"in/here.txt"}) << u"in"_s << both << l({}) << none << none;
    row("an item that is not there") << l({"out/gone"}) << u"in"_s << both << l({}) << none << none;
    // The item already there is the very file a source told of a move would delete.
    row("some already there: the rest go, the source hears a copy")
        << l({"out/a.txt", "in/here.txt"}) << u"in"_s << both << l({"out/a.txt"}) << move << copy;
    row("some already there, a source that allows only a move")
        << l({"out/a.txt", "in/here.txt"}) << u"in"_s << move << l({}) << none << none;
    row("a web address among the files")
        << l({"out/a.txt", "https://example.org/x"}) << u"in"_s << both << l({}) << none << none;
    row("a file of another host") << l({"file://elsewhere.example/etc/passwd"}) << u"in"_s << both
                                  << l({}) << none << none;
    row("nothing") << l({}) << u"in"_s << both << l({}) << none << none;
}

// One rule for the hover and the drop: what goes, what is done and what the source hears.
void TestFileDrop::folderDrops()
{
    QFETCH(QStringList, dragged);
    QFETCH(QString, folder);
    QFETCH(int, allowed);
    QFETCH(QStringList, carried);
    QFETCH(int, perform);
    QFETCH(int, reported);
    FileOpsFixture f;
    f.tree.file(u"out/a.txt"_s, "a");
    f.tree.folder(u"out/sub"_s);
    f.tree.file(u"in/here.txt"_s, "h");
    f.tree.folder(u"in/deep"_s);
    f.tree.symlink(u"link"_s, f.tree.path(u"in"_s));
    QList<QUrl> urls;
    for (const QString &item : dragged)
        urls << (item.contains(u"://") ? QUrl(item) : QUrl::fromLocalFile(f.tree.path(item)));
    QStringList expected;
    for (const QString &item : carried)
        expected << f.tree.path(item);
    const FolderDrop drop = Core::planFolderDrop(f.ops, Core::DraggedFiles::fromUrls(urls),
                                                 f.tree.path(folder), Qt::DropActions(allowed));
    QCOMPARE(drop.carried, expected);
    QCOMPARE(int(drop.perform), perform);
    QCOMPARE(int(drop.reported), reported);
    QCOMPARE(drop.isRefused(), reported == Qt::IgnoreAction);
}

void TestFileDrop::addressesOfNoWholePathAreRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("a path relative to where the program runs") << u"file:a.txt"_s;
    QTest::newRow("a name cut at a number sign") << u"file://{root}/a.txt#b"_s;
    QTest::newRow("a name cut at a question mark") << u"file://{root}/a.txt?b"_s;
    QTest::newRow("a name cut at a NUL") << u"file://{root}/a.txt%00b"_s;
}

// A source that names its file by a relative path, or leaves a "#" or "?" of the name
// unencoded, would have another item carried: "a.txt" here stands for "a.txt#b".
void TestFileDrop::addressesOfNoWholePathAreRefused()
{
    QFETCH(QString, address);
    FileOpsFixture f;
    f.tree.file(u"a.txt"_s, "a");
    f.tree.folder(u"in"_s);
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(f.tree.root()));
    const QUrl url(QString(address).replace(u"{root}"_s, f.tree.root()));
    const Core::DraggedFiles files = Core::DraggedFiles::fromUrls({url});
    const FolderDrop drop = Core::planFolderDrop(f.ops, files, f.tree.path(u"in"_s), copyOrMove);
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(!files.areFiles());
    QVERIFY(drop.isRefused());
}

// While the answer is worked out there is none; once in, the hover and the drop read
// it. A drag moving on stops the work for the target it left; a new drag starts afresh.
void TestFileDrop::theHoverAndTheDropReadOneAnswer()
{
    Planner p;
    p.enter({QUrl::fromLocalFile(u"/x/a"_s)});
    QVERIFY(p.planner.mayTake());
    QVERIFY(!p.planner.answer(u"/in"_s, copyOrMove));
    QVERIFY(p.planner.isWorking());
    QVERIFY(!p.planner.answer(u"/other"_s, copyOrMove));
    p.finishAll();
    QCOMPARE(p.asked, (QStringList{u"/in"_s, u"/other"_s}));
    QVERIFY(!p.planner.answer(u"/in"_s, copyOrMove)); // the stopped one is asked again
    p.finishAll();
    const FolderDrop *hover = p.planner.answer(u"/in"_s, copyOrMove);
    QVERIFY(hover);
    QCOMPARE(hover->carried, QStringList{u"/x/a"_s});
    QCOMPARE(p.planner.answerForDrop(u"/in"_s, copyOrMove), hover);
    QVERIFY(!p.planner.isWorking());

    p.enter({QUrl(u"https://example.org/"_s)});
    QVERIFY(!p.planner.mayTake());
    QVERIFY(p.planner.answer(u"/in"_s, copyOrMove)->isRefused());
    QVERIFY(p.jobs.isEmpty());
}

// A drop comes at once after a source hears it is taken. Its answer, under way, may not be
// in by then (a busy machine, files on a mount that never answers): the window goes on,
// and the drop gets the answer once it comes, though the drag left and another began.
void TestFileDrop::aLateAnswerReachesTheDrop()
{
    QSemaphore release;
    std::vector<std::thread> threads;
    FileDropPlanner planner(
        [&](const Core::DraggedFiles &files, const QString &target, Qt::DropActions,
            std::stop_token) {
            if (target == u"/hung")
                release.acquire();
            return FolderDrop{files.paths, Qt::MoveAction, Qt::MoveAction};
        },
        [&](QObject *context, std::function<void()> work, std::function<void()> done) {
            threads.emplace_back([context, work = std::move(work), done = std::move(done)] {
                work();
                QMetaObject::invokeMethod(context, done);
            });
        });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(u"/x/a"_s)});
    planner.enter(&data);
    QVERIFY(!planner.answerForDrop(u"/hung"_s, copyOrMove));
    std::optional<FolderDrop> late;
    planner.whenAnswered(u"/hung"_s, copyOrMove, [&late](const FolderDrop &drop) { late = drop; });
    planner.leave();
    planner.enter(&data);
    (void)planner.answer(u"/in"_s, copyOrMove); // work for another target stops the pending
    release.release();
    VEL_TRY_VERIFY(late.has_value());
    QCOMPARE(late->carried, QStringList{u"/x/a"_s});
    for (std::thread &thread : threads)
        thread.join();
}

void TestFileDrop::whatTheSourceHearsOfALateDrop_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("allowed");
    QTest::addColumn<int>("heard");
    const int move = Qt::MoveAction;
    QTest::newRow("copy allowed") << u"/x/a"_s << u"/x"_s << int(copyOrMove) << int(Qt::CopyAction);
    QTest::newRow("move only, elsewhere") << u"/x/a"_s << u"/in"_s << move << move;
    QTest::newRow("move only, into its own folder") << u"/x/a"_s << u"/x/"_s << move << 0;
    QTest::newRow("move only, onto itself") << u"/x/a"_s << u"/x/a"_s << move << 0;
    QTest::newRow("move only, into what it holds") << u"/x/a"_s << u"/x/a/b"_s << move << 0;
    QTest::newRow("move only, a sibling's name") << u"/x/a"_s << u"/x/ab"_s << move << move;
    QTest::newRow("from the root") << u"/a"_s << u"/"_s << move << 0;
}

// A source told of a move may delete its items: it hears it only where no item can stay.
void TestFileDrop::whatTheSourceHearsOfALateDrop()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(int, allowed);
    QFETCH(int, heard);
    Planner p;
    p.enter({QUrl::fromLocalFile(dragged)});
    QCOMPARE(int(p.planner.lateDropAction(target, Qt::DropActions(allowed))), heard);
}

VEL_TEST_MAIN_CORE(TestFileDrop)
#include "test_file_drop.moc"
