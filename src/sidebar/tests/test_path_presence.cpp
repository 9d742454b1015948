#include "core/path_presence.h"
#include "sidebar/outline_model.h"

#include "sidebar_fixture.h"
#include "testsupport/held_patience.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QSignalSpy>

using Core::PathPresence;
using Sidebar::OutlineModel;
using Answer = PathPresence::Kind;
using namespace Qt::StringLiterals;

namespace {

// Work handed to the runner waits until the test lets it run, as a status call on a
// mount that hangs waits.
struct HeldRunner
{
    struct Job
    {
        std::function<void()> work;
        std::function<void()> done;
    };
    QList<Job> jobs;
    QHash<QString, Answer> disk; // what the probe finds; absent paths are missing
    int probes = 0;

    Core::PathPresence::Runner runner()
    {
        return [this](const QString &, QObject *, std::function<void()> work,
                      std::function<void()> done) {
            jobs.append({std::move(work), std::move(done)});
        };
    }
    Core::PathPresence::Probe probe()
    {
        return [this](const QString &path) {
            ++probes;
            return disk.value(path, Answer::Missing);
        };
    }
    void runNext()
    {
        QVERIFY(!jobs.isEmpty());
        const Job job = jobs.takeFirst();
        job.work();
        job.done();
    }
};

} // namespace

class TestPathPresence : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nothingIsReadOnTheMainThreadAndUnansweredPathsCountAsThere();
    void aClickIsAnsweredBesideAStuckBatch();
    void aPathThatHangsHoldsNeitherItsBatchNorTheNext();
    void theOutlineDimsAFolderOnlyOnceTheDiskHasSaidItIsGone();
};

// Paths are asked in one batch at a time, each path on its own; until it answers they
// count as there (and a folder), and only answers that change what a row shows are
// announced.
void TestPathPresence::nothingIsReadOnTheMainThreadAndUnansweredPathsCountAsThere()
{
    HeldRunner held;
    held.disk = {{u"/a"_s, Answer::Folder}, {u"/f"_s, Answer::Other}};
    Core::PathPresence presence(held.runner(), held.probe());
    QSignalSpy changed(&presence, &Core::PathPresence::changed);
    for (const char *path : {"/a", "/f", "/gone"}) {
        QCOMPARE(presence.kind(QString::fromLatin1(path)), Answer::Unknown);
        QVERIFY(presence.mayExist(QString::fromLatin1(path)));
        QVERIFY(presence.mayBeFolder(QString::fromLatin1(path)));
    }
    QCOMPARE(held.probes, 0);
    QCOMPARE(held.jobs.size(), 1); // "/a" alone; the rest wait for it
    held.runNext();
    QCOMPARE(presence.kind(u"/a"_s), Answer::Folder);
    QCOMPARE(changed.size(), 0);   // a folder that is there shows as it did
    QCOMPARE(held.jobs.size(), 2); // "/f" and "/gone", answered together
    held.runNext();
    QCOMPARE(changed.size(), 0);
    held.runNext();
    QCOMPARE(held.probes, 3);
    QVERIFY(!presence.mayBeFolder(u"/f"_s));
    QVERIFY(!presence.mayExist(u"/gone"_s));
    QCOMPARE(changed.size(), 2);

    // A watcher's report asks again; a folder that came back is announced.
    held.disk.insert(u"/gone"_s, Answer::Folder);
    presence.recheck(u"/gone"_s);
    presence.recheck(u"/gone"_s);
    QCOMPARE(held.jobs.size(), 1);
    held.runNext();
    QVERIFY(presence.mayExist(u"/gone"_s));
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed.last().at(0).toString(), u"/gone"_s);
}

void TestPathPresence::aClickIsAnsweredBesideAStuckBatch()
{
    HeldRunner held;
    held.disk = {{u"/local"_s, Answer::Other}};
    Core::PathPresence presence(held.runner(), held.probe());
    (void)presence.kind(u"/hung"_s); // its batch never answers
    QList<Answer> answers;
    presence.ask(u"/local"_s, [&](Answer kind) { answers.append(kind); });
    presence.ask(u"/local"_s, [&](Answer kind) { answers.append(kind); });
    QCOMPARE(held.jobs.size(), 2); // the stuck batch and one question
    const auto question = held.jobs.takeLast();
    question.work();
    question.done();
    QCOMPARE(answers, (QList<Answer>{Answer::Other, Answer::Other}));
    // Known now: the next click is answered at once.
    presence.ask(u"/local"_s, [&](Answer kind) { answers.append(kind); });
    QCOMPARE(answers.size(), 3);
}

// Once the batch stops waiting, what answered is learnt, the path that hangs stays
// unanswered (there, as far as the rows know), and the next batch is asked.
void TestPathPresence::aPathThatHangsHoldsNeitherItsBatchNorTheNext()
{
    HeldRunner held;
    held.disk = {{u"/f"_s, Answer::Other}};
    std::function<void()> giveUp;
    Core::PathPresence presence(held.runner(), held.probe(), nullptr,
                                TestSupport::heldPatience(&giveUp));
    (void)presence.kind(u"/first"_s);
    (void)presence.kind(u"/hung"_s);
    (void)presence.kind(u"/f"_s);
    held.runNext();
    QCOMPARE(held.jobs.size(), 2); // "/hung" and "/f"
    held.jobs.takeFirst();         // "/hung" never answers
    held.runNext();
    QVERIFY(presence.mayBeFolder(u"/f"_s)); // learnt with its batch
    (void)presence.kind(u"/gone"_s);
    QCOMPARE(held.jobs.size(), 0); // waits for the batch under way
    QVERIFY(giveUp);
    std::exchange(giveUp, nullptr)();
    QVERIFY(!presence.mayBeFolder(u"/f"_s));
    QCOMPARE(held.jobs.size(), 1);
    held.runNext();
    QVERIFY(!presence.mayExist(u"/gone"_s));
    QCOMPARE(presence.kind(u"/hung"_s), Answer::Unknown);
}

void TestPathPresence::theOutlineDimsAFolderOnlyOnceTheDiskHasSaidItIsGone()
{
    SidebarFixture f;
    HeldRunner held;
    Core::PathPresence presence(held.runner(), &Core::PathPresence::probeDisk);
    OutlineModel model(*f.store, &presence);
    connect(&presence, &Core::PathPresence::changed, &model,
            [&model](const QString &path) { model.folderPresenceChanged(path); });
    const QModelIndex two = model.indexOf({f.id("two"), false});
    QVERIFY(two.data(OutlineModel::PathExistsRole).toBool());
    held.runNext();
    QVERIFY(QDir(f.path("two")).removeRecursively());
    // Drawn again before the disk is asked again: no status call on the main thread.
    QVERIFY(two.data(OutlineModel::PathExistsRole).toBool());
    QSignalSpy dimmed(&model, &QAbstractItemModel::dataChanged);
    presence.recheck(f.path("two"));
    held.runNext();
    QVERIFY(!two.data(OutlineModel::PathExistsRole).toBool());
    QCOMPARE(dimmed.size(), 1);
    QCOMPARE(dimmed.first().at(0).toModelIndex(), two);
}

VEL_TEST_MAIN(TestPathPresence)
#include "test_path_presence.moc"
