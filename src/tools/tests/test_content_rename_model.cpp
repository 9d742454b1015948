// The rename-and-file sheet's model: reading the files into proposals, the edits and
// their checks, another destination root, and applying without ever losing a file.

#include "tools/content_rename_model.h"
#include "tools/content_text_reader.h"
#include "tools/destination_mounts.h"

#include "content_helper_scripts.h"

#include "core/file_ops.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "platform/fake_file_system.h"
#include "platform/fake_trash.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QTest>

#include <cerrno>
#include <stop_token>
#include <thread>

using namespace Qt::StringLiterals;
using Tools::ContentRenameModel;
using Tools::RenameProposal;
namespace Label = Tools::IssueLabel;

namespace {

const QTimeZone tokyo("Asia/Tokyo");

// A folder of documents, the sheet's model over some of them, and everything it uses:
// background work runs at once, so each step is done when its call returns.
struct ContentRenameFixture
{
    TestSupport::TempTree tree;
    Platform::FakeFileSystem fileSystem;
    Platform::FakeTrash trash;
    Core::NotificationCenter center;
    Core::FileOps ops{{fileSystem, trash, nullptr, &center}};
    std::shared_ptr<const Tools::ContentsTextReader> reader =
        std::make_shared<Tools::ContentsTextReader>(
            Tools::ContentsTextReader::Services{fileSystem});
    std::stop_token quitting;
    int beeps = 0;
    QStringList said;

    QString document(const QString &relative, const QString &text)
    {
        return tree.file(relative, text.toUtf8());
    }

    std::unique_ptr<ContentRenameModel> model(const QStringList &targets,
                                              ContentRenameModel::BackgroundRunner runner = {})
    {
        ContentRenameModel::Services services{fileSystem, ops, reader, {}, {}, tokyo, {}, {}};
        services.mounts = [] { return Tools::DestinationMounts(); };
        services.now = [] { return QDateTime(QDate(2024, 6, 15), QTime(12, 0), tokyo); };
        services.zone = tokyo;
        services.runInBackground =
            runner ? std::move(runner)
                   : [](QObject *, std::function<void()> work, std::function<void()> done) {
                         work();
                         done();
                     };
        services.beep = [this] { ++beeps; };
        services.sayFailures = [this](const Core::FailureReport &report) {
            said.append(report.summary);
        };
        services.quitting = quitting;
        auto made = std::make_unique<ContentRenameModel>(targets, std::move(services));
        made->start();
        return made;
    }
};

QStringList namesOf(const QList<RenameProposal> &proposals)
{
    QStringList names;
    for (const RenameProposal &p : proposals)
        names.append(p.newName);
    return names;
}

} // namespace

class TestContentRenameModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each file gets its dated name and destination, in the order of the targets, and
    // names that clash with the folder get the underscore counter.
    void readingProposesNamesAndDestinations()
    {
        ContentRenameFixture f;
        f.tree.folder(u"取引先/A社"_s);
        f.tree.file(u"Inbox/20240401_ご請求書のお知らせ.txt"_s);
        const QString invoice =
            f.document(u"Inbox/scan1.txt"_s, u"ご請求書のお知らせ\n令和6年4月1日\n取引先 A社"_s);
        const QString memo = f.document(u"Inbox/memo.txt"_s, u"Meeting notes\nno date here"_s);
        const QString numbers = f.document(u"Inbox/numbers.txt"_s, u"2024/01/02\n12345"_s);
        auto model = f.model({invoice, memo, numbers});
        QVERIFY(!model->isReading());
        QCOMPARE(model->progress(), 3);
        QCOMPARE(model->root(), f.tree.root());
        const QList<RenameProposal> &p = model->proposals();
        QCOMPARE(p.size(), 3);
        QCOMPARE(p[0].newName, u"20240401_ご請求書のお知らせ_1.txt"_s);
        QCOMPARE(p[0].destination, u"取引先/A社"_s);
        QVERIFY(p[0].dateFromContent);
        // No date inside: the file's own date, and the badge says so.
        QVERIFY(p[1].newName.endsWith(u"_Meeting notes.txt"_s));
        QVERIFY(!p[1].dateFromContent && p[1].enabled);
        QCOMPARE(p[2], RenameProposal::needingAttention(numbers));
        QCOMPARE(model->movedCount(), 1);
        QCOMPARE(model->actionableProposals().size(), 2);
    }

    // One file is read at a time, in the order of the targets: the next is begun only
    // when the last one's proposal is in, so that one file's recognition never shares the
    // processors and memory with another's.
    void filesAreReadOneAtATime()
    {
        ContentRenameFixture f;
        QStringList targets;
        for (const QString &name : {u"a"_s, u"b"_s, u"c"_s})
            targets << f.document(u"Inbox/"_s + name + u".txt"_s, u"Title "_s + name);
        QList<std::pair<std::function<void()>, std::function<void()>>> queued;
        auto model = f.model(
            targets, [&](QObject *, std::function<void()> work, std::function<void()> done) {
                queued.append({std::move(work), std::move(done)});
            });
        int tasks = 0;
        while (!queued.isEmpty()) {
            QCOMPARE(queued.size(), 1);
            QCOMPARE(model->progress(), std::max(0, tasks - 1));
            const auto [work, done] = queued.takeFirst();
            work();
            done();
            ++tasks;
        }
        QCOMPARE(tasks, 4); // the folder walk, then each file
        QVERIFY(!model->isReading());
        QStringList titles;
        for (const RenameProposal &p : model->proposals())
            titles << p.newName.section(u'_', 1);
        QCOMPARE(titles, (QStringList{u"Title a.txt"_s, u"Title b.txt"_s, u"Title c.txt"_s}));
    }

    // Closing the sheet, and quitting the program, end the reading of the file under way
    // at once: its helper is killed, and the file needs attention.
    void stoppingEndsTheFileBeingRead_data()
    {
        QTest::addColumn<bool>("quitting");
        QTest::newRow("sheet closed") << false;
        QTest::newRow("program quits") << true;
    }
    void stoppingEndsTheFileBeingRead()
    {
        QFETCH(bool, quitting);
        ContentRenameFixture f;
        const QString pids = f.tree.path(u"pids"_s);
        f.reader = std::make_shared<Tools::ContentsTextReader>(Tools::ContentsTextReader::Services{
            f.fileSystem,
            ContentHelperScripts::write(f.tree, ContentHelperScripts::neverAnswering(pids))});
        std::stop_source quit;
        f.quitting = quit.get_token();
        const QString scan = f.tree.file(u"Inbox/scan.pdf"_s, "%PDF-1.4\n");
        // The folder walk runs at once, the file on a thread of its own.
        int tasks = 0;
        std::jthread reading;
        std::function<void()> fileDone;
        auto model =
            f.model({scan}, [&](QObject *, std::function<void()> work, std::function<void()> done) {
                if (tasks++ == 0) {
                    work();
                    done();
                    return;
                }
                fileDone = std::move(done);
                reading = std::jthread(std::move(work));
            });
        VEL_TRY_VERIFY(QFile::exists(pids));
        if (quitting)
            quit.request_stop();
        else
            model->stop();
        for (const qint64 pid : ContentHelperScripts::pidsIn(pids))
            VEL_TRY_VERIFY2(!TestSupport::isProcessRunning(pid), qPrintable(QString::number(pid)));
        reading.join();
        fileDone();
        QVERIFY(!model->isReading());
        QCOMPARE(model->proposals(), QList<RenameProposal>{RenameProposal::needingAttention(scan)});
    }

    void defaultRoot()
    {
        QCOMPARE(ContentRenameModel::defaultRoot({u"/Users/a/Inbox/scan.pdf"_s}), u"/Users/a"_s);
        QCOMPARE(ContentRenameModel::defaultRoot({u"/Inbox/a.pdf"_s}), u"/"_s);
        QCOMPARE(ContentRenameModel::defaultRoot({}), u"/"_s);
    }

    // Every edit is checked at once: a clash appears with the edit and goes with it, and
    // a name that would put the file into another folder is refused by the naming rule.
    void editsAreCheckedAtOnce()
    {
        ContentRenameFixture f;
        f.tree.file(u"Inbox/20240101_Taken.txt"_s);
        const QString a = f.document(u"Inbox/a.txt"_s, u"First title\n2024/1/1"_s);
        auto model = f.model({a});
        QCOMPARE(model->issues(), Tools::ProposalIssues{});
        QVERIFY(model->canApply());
        model->setNewName(0, u"20240101_Taken.txt"_s);
        QCOMPARE(model->issues().value(Label::existingClash), QStringList{u"20240101_Taken.txt"_s});
        QVERIFY(!model->canApply());
        model->setNewName(0, u"20240101_x/../../y.txt"_s);
        QVERIFY(model->issues().contains(Label::namingRule));
        QCOMPARE(model->apply(), ContentRenameModel::ApplyOutcome::Blocked);
        QVERIFY(f.tree.exists(u"Inbox/a.txt"_s));
        model->setNewName(0, u"20240101_First title.txt"_s);
        QVERIFY(model->issues().isEmpty());
        // Switched off, nothing is left to apply.
        model->setEnabled(0, false);
        QVERIFY(!model->canApply());
    }

    void selectAllLeavesUnreadableFilesOff()
    {
        ContentRenameFixture f;
        const QString a = f.document(u"Inbox/a.txt"_s, u"Title here\n2024/1/1"_s);
        const QString b = f.document(u"Inbox/b.txt"_s, u"12"_s);
        auto model = f.model({a, b});
        model->setAllEnabled(false);
        QVERIFY(!model->proposals()[0].enabled && !model->proposals()[1].enabled);
        model->setAllEnabled(true);
        QVERIFY(model->proposals()[0].enabled);
        QVERIFY(!model->proposals()[1].enabled);
        model->setNewName(1, u"20240101_x.txt"_s); // cannot be edited
        QCOMPARE(model->proposals()[1].newName, u"b.txt"_s);
    }

    // Another root keeps the destinations that exist below it and clears the others.
    void anotherRootPrunesDestinations()
    {
        ContentRenameFixture f;
        f.tree.folder(u"old/経理"_s);
        f.tree.folder(u"old/取引先"_s);
        f.tree.folder(u"new/経理"_s);
        const QString a = f.document(u"old/Inbox/a.txt"_s, u"経理 資料\n2024/1/1"_s);
        const QString b = f.document(u"old/Inbox/b.txt"_s, u"取引先 一覧\n2024/1/1"_s);
        auto model = f.model({a, b});
        QCOMPARE(model->proposals()[0].destination, u"経理"_s);
        QCOMPARE(model->proposals()[1].destination, u"取引先"_s);
        model->setRoot(f.tree.path(u"new"_s));
        QCOMPARE(model->root(), f.tree.path(u"new"_s));
        QCOMPARE(model->candidates().size(), 1);
        QCOMPARE(model->proposals()[0].destination, u"経理"_s);
        QCOMPARE(model->proposals()[1].destination, QString());
        QVERIFY(model->proposals()[1].newName.startsWith(u"20240101_"_s));
    }

    // Applying renames and moves; a name taken by a file renamed later in the list is
    // still taken when its turn comes and gets the free form.
    void applyMovesInListOrder()
    {
        ContentRenameFixture f;
        f.tree.folder(u"経理"_s);
        const QString a = f.document(u"Inbox/a.txt"_s, u"Alpha"_s);
        const QString b = f.document(u"Inbox/20240101_b.txt"_s, u"Beta"_s);
        const QString c = f.document(u"Inbox/c.txt"_s, u"Gamma"_s);
        auto model = f.model({a, b, c});
        model->setAllEnabled(true);
        model->setNewName(0, u"20240101_b.txt"_s);
        model->setNewName(1, u"20240101_c.txt"_s);
        model->setNewName(2, u"20240101_d.txt"_s);
        model->setDestination(2, u"経理"_s);
        int changes = 0;
        QObject context;
        f.center.observe(Core::Names::tessalineFilesChanged, &context,
                         [&](const auto &) { ++changes; });
        QCOMPARE(model->apply(), ContentRenameModel::ApplyOutcome::Applied);
        QCOMPARE(f.tree.read(u"Inbox/20240101_b 2.txt"_s), "Alpha"_ba);
        QCOMPARE(f.tree.read(u"Inbox/20240101_c.txt"_s), "Beta"_ba);
        QCOMPARE(f.tree.read(u"経理/20240101_d.txt"_s), "Gamma"_ba);
        QCOMPARE(changes, 1);
        QCOMPARE(f.beeps, 0);
    }

    // A file another program puts at a target after the last check is never replaced:
    // the moved file takes the free form of the name beside it.
    void applyNeverOverwritesALateArrival()
    {
        ContentRenameFixture f;
        const QString a = f.document(u"Inbox/a.txt"_s, u"mine"_s);
        auto model = f.model({a});
        model->setNewName(0, u"20240101_Report.txt"_s);
        model->setEnabled(0, true);
        QVERIFY(model->canApply());
        const QString late = f.tree.path(u"Inbox/20240101_Report.txt"_s);
        f.fileSystem.setBeforeRename([&](const QString &, const QString &to) {
            if (to == late && !f.tree.exists(u"Inbox/20240101_Report.txt"_s))
                f.tree.file(u"Inbox/20240101_Report.txt"_s, "theirs");
        });
        // The check at the start of applying still finds the name free.
        QCOMPARE(model->apply(), ContentRenameModel::ApplyOutcome::Applied);
        QCOMPARE(f.tree.read(u"Inbox/20240101_Report.txt"_s), "theirs"_ba);
        QCOMPARE(f.tree.read(u"Inbox/20240101_Report 2.txt"_s), "mine"_ba);
        QVERIFY(!f.tree.exists(u"Inbox/a.txt"_s));
    }

    // A clash that arose after the last check blocks applying; a move that fails
    // leaves its file, beeps once, and the others still go.
    void applyChecksAgainAndGoesOnAfterAFailure()
    {
        ContentRenameFixture f;
        const QString a = f.document(u"Inbox/a.txt"_s, u"Alpha title\n2024/1/1"_s);
        const QString b = f.document(u"Inbox/b.txt"_s, u"Beta title\n2024/1/2"_s);
        auto model = f.model({a, b});
        QVERIFY(model->canApply());
        f.tree.file(u"Inbox/20240101_Alpha title.txt"_s);
        QCOMPARE(model->apply(), ContentRenameModel::ApplyOutcome::Blocked);
        QVERIFY(model->issues().contains(Label::existingClash));
        QFile::remove(f.tree.path(u"Inbox/20240101_Alpha title.txt"_s));

        f.fileSystem.failCall(Platform::FileSystemCall::Rename, a, EACCES);
        QCOMPARE(model->apply(), ContentRenameModel::ApplyOutcome::Applied);
        QVERIFY(f.tree.exists(u"Inbox/a.txt"_s));
        QVERIFY(f.tree.exists(u"Inbox/20240102_Beta title.txt"_s));
        QCOMPARE(f.beeps, 1);
        QCOMPARE(f.said, QStringList{u"Could not move “a.txt”: you do not have permission."_s});
    }

    // Applying never lets a name reach another folder or an impossible name, whatever
    // the list holds: such a file stays where it is and counts as failed.
    void applyRefusesWhatIsNotOneName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("dot dot") << u".."_s;
        QTest::newRow("dot") << u"."_s;
        QTest::newRow("colon") << u"20240101_a:b.txt"_s;
        QTest::newRow("NUL") << u"20240101_a\0b.txt"_s;
        QTest::newRow("empty") << QString();
    }
    void applyRefusesWhatIsNotOneName()
    {
        QFETCH(QString, name);
        ContentRenameFixture f;
        const QString a = f.document(u"Inbox/sub/a.txt"_s, u"mine"_s);
        RenameProposal proposal;
        proposal.path = a;
        proposal.newName = name;
        proposal.enabled = true;
        const Tools::RenameApplyOutcome outcome =
            Tools::applyRenameProposals({proposal}, f.tree.root(), f.ops);
        QCOMPARE(outcome.moved, 0);
        QCOMPARE(outcome.failed, 1);
        QCOMPARE(f.tree.read(u"Inbox/sub/a.txt"_s), "mine"_ba);
        QCOMPARE(QDir(f.tree.path(u"Inbox"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{u"sub"_s});
    }

    // A proposal that keeps the name (composed differently) and the folder is not
    // actionable; neither is one that needs attention.
    void onlyChangesAreActionable()
    {
        ContentRenameFixture f;
        const QString a = f.document(u"Inbox/\u304B\u3099.txt"_s, u"Title text"_s);
        auto model = f.model({a});
        model->setAllEnabled(true);
        model->setNewName(0, u"\u304C.txt"_s);
        QVERIFY(model->proposals()[0].enabled);
        QVERIFY(model->actionableProposals().isEmpty());
        QVERIFY(!model->canApply());
        QCOMPARE(namesOf(model->proposals()), QStringList{u"\u304C.txt"_s});
    }
};

VEL_TEST_MAIN_CORE(TestContentRenameModel)
#include "test_content_rename_model.moc"
