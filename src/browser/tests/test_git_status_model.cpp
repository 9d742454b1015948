// The Git model's refreshes: the shared two-second cache, only the newest fetch
// publishing, and the branch switch with its error text.

#include "browser/git_status_model.h"
#include "browser_fixture.h"

#include "testsupport/test_main.h"
#include <QSignalSpy>

#include <QTest>

using namespace Browser;
using namespace std::chrono_literals;

namespace {

// A Git that knows one repository per top-level folder and counts its processes.
struct FakeGit
{
    // Folder to porcelain output; any folder missing from this map makes every command fail with
    // exit code 128.
    QHash<QString, QByteArray> statusOf; // folder -> porcelain output
    // Counts every runner call, failed ones included; tests compare it before and after to prove a
    // cache hit started no Git.
    int processes = 0;
    bool switchFails = false;
    QStringList lastCommand;

    GitRunner runner()
    {
        // The lambda captures this, so the FakeGit must outlive any model that holds the runner.
        // The folder is the argument after "-C", and the command is everything after that.
        return [this](const QStringList &arguments) -> Core::Result<QByteArray> {
            ++processes;
            const qsizetype at = arguments.indexOf(QStringLiteral("-C"));
            const QString folder = arguments.value(at + 1);
            const QStringList command = arguments.mid(at + 2);
            // Recorded before the repository check, so tests can inspect even a command that
            // failed.
            lastCommand = arguments;
            if (!statusOf.contains(folder))
                return Core::fail(QStringLiteral("not a repository"), 128);
            const QString verb = command.join(QLatin1Char(' '));
            if (verb == QStringLiteral("rev-parse --show-toplevel"))
                return QByteArray(folder.toUtf8() + '\n');
            if (verb.startsWith(QStringLiteral("status")))
                return statusOf.value(folder);
            if (verb == QStringLiteral("rev-parse --abbrev-ref HEAD"))
                return QByteArray("main\n");
            if (verb.startsWith(QStringLiteral("branch")))
                return QByteArray("main\ntopic\n");
            if (command.value(0) == QStringLiteral("switch") && !switchFails)
                return QByteArray();
            // Anything not matched above, including checkout, fails with exit code 1. That covers
            // a switch while switchFails is set.
            return Core::fail(QStringLiteral("error: would be overwritten"), 1);
        };
    }
};

// Builds one porcelain entry: the two-letter status " M", a space, the path and a NUL terminator,
// so modified("a.txt") gives " M a.txt\0", nine bytes.
QByteArray modified(const char *path)
{
    return QByteArray(QByteArray(" M ") + path + '\0');
}

// Every model made by one fixture shares its queue, FakeGit, cache and clock, so two models behave
// like two tabs over the same folder.
struct ModelFixture
{
    BrowserTest::Queue queue;
    FakeGit git;
    GitStatusCache cache;
    std::chrono::steady_clock::time_point now{};

    std::unique_ptr<GitStatusModel> model()
    {
        GitStatusModel::Services s;
        s.run = git.runner();
        // Background work is only queued here; nothing runs until the test calls finish or
        // finishAll, which lets a test pick the order in which fetches complete.
        s.runInBackground = [this](QObject *context, std::function<void()> work,
                                   std::function<void()> done) {
            queue.jobs.append({context, std::move(work), std::move(done)});
        };
        // The clock reads the fixture's time point, which stays fixed unless a test advances it,
        // so the two-second cache window is exact.
        s.clock = [this] { return now; };
        s.cache = &cache;
        return std::make_unique<GitStatusModel>(s);
    }
};

// "/r" serves as both the key in statusOf and the top-level folder that rev-parse echoes back.
const QString repo = QStringLiteral("/r");

} // namespace

class TestGitStatusModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // FakeGit has no entry for "/tmp", so the first Git call fails and every accessor stays empty.
    void outsideAWorkingTreeAnswersNothing()
    {
        ModelFixture f;
        auto model = f.model();
        model->refresh(QStringLiteral("/tmp"), false);
        f.queue.finishAll();
        QVERIFY(!model->status());
        QVERIFY(!model->currentBranch());
        QVERIFY(model->otherLocalBranches().isEmpty());
        QVERIFY(!model->badge(QStringLiteral("/tmp/x")));
        QVERIFY(!model->isDirtyDirectory(QStringLiteral("/tmp")));
    }

    void answersWithinTwoSecondsComeFromTheCache()
    {
        ModelFixture f;
        f.git.statusOf.insert(repo, modified("a.txt"));
        auto first = f.model();
        first->refresh(repo, false);
        f.queue.finishAll();
        QCOMPARE(first->badge(QStringLiteral("/r/a.txt")), GitBadge::Modified);
        QCOMPARE(first->otherLocalBranches(), QStringList{QStringLiteral("topic")});
        const int processes = f.git.processes;

        // Another tab on the same folder gets the answer without starting Git.
        auto second = f.model();
        QSignalSpy published(second.get(), &GitStatusModel::statusChanged);
        // 1900 ms is still inside the two-second window, so the second model's refresh, even with
        // a trailing slash, answers from the cache: one synchronous publish and no job queued.
        f.now += 1900ms;
        second->refresh(repo + QStringLiteral("/"), false);
        QCOMPARE(published.size(), 1);
        QVERIFY(f.queue.jobs.isEmpty());

        // A forced refresh asks again; an equal answer publishes nothing.
        second->refresh(repo, true);
        f.queue.finishAll();
        // The forced refresh starts as many processes as the first fetch did, so the total
        // doubles; its answer equals the cached one, so no second signal fires.
        QCOMPARE(f.git.processes, processes * 2);
        QCOMPARE(published.size(), 1);

        // The clock now stands 3.9 s after the first fetch and 2 s after the forced one, so the
        // cache no longer answers and a fetch job is queued.
        f.now += 2s;
        first->refresh(repo, false);
        QCOMPARE(f.queue.jobs.size(), 1);
    }

    void onlyTheNewestFetchPublishes()
    {
        ModelFixture f;
        f.git.statusOf.insert(QStringLiteral("/a"), modified("x"));
        f.git.statusOf.insert(QStringLiteral("/b"), modified("y"));
        auto model = f.model();
        model->refresh(QStringLiteral("/a"), false);
        model->refresh(QStringLiteral("/b"), false);
        // The older fetch ends last; its answer is neither shown nor cached.
        f.queue.finish(1);
        f.queue.finish(0);
        QCOMPARE(model->status()->root, QStringLiteral("/b"));
        QVERIFY(!f.cache.find(QStringLiteral("/a")));
        QVERIFY(f.cache.find(QStringLiteral("/b")));
    }

    // Outside a working tree (the folder was asked for, but Git found no repository) the
    // actions answer false at once: no Git runs, no error shows, no refresh follows.
    void withoutAStatusActionsAnswerFalseAtOnce()
    {
        ModelFixture f;
        auto model = f.model();
        model->refresh(QStringLiteral("/tmp"), false);
        f.queue.finishAll();
        QVERIFY(!model->status());
        const int processes = f.git.processes;
        QList<bool> answers;
        const auto answer = [&answers](bool ok) { answers.append(ok); };
        model->switchBranch(QStringLiteral("topic"), answer);
        model->discardChanges(QStringLiteral("/tmp/a.txt"), answer);
        model->stageFile(QStringLiteral("/tmp/a.txt"), answer);
        QCOMPARE(answers, (QList<bool>{false, false, false}));
        QVERIFY(f.queue.jobs.isEmpty());
        QCOMPARE(f.git.processes, processes);
        QVERIFY(!model->lastError());
    }

    // Discarding runs in the top-level folder and names the one file literally.
    void discardNamesTheFileFromTheTopLevelFolder()
    {
        ModelFixture f;
        f.git.statusOf.insert(repo, QByteArray());
        auto model = f.model();
        model->refresh(repo, false);
        f.queue.finishAll();
        // The path contains a glob character; the expected arguments show it passed whole under
        // the ":(literal)" magic, after "--", from the top-level folder given to -C.
        model->discardChanges(repo + QStringLiteral("/sub/*.txt"));
        f.queue.finish(0);
        const qsizetype at = f.git.lastCommand.indexOf(QStringLiteral("-C"));
        QCOMPARE(f.git.lastCommand.mid(at + 1),
                 (QStringList{repo, QStringLiteral("checkout"), QStringLiteral("--"),
                              QStringLiteral(":(literal)/r/sub/*.txt")}));
    }

    void failedSwitchSetsErrorAndRefreshes()
    {
        ModelFixture f;
        f.git.statusOf.insert(repo, QByteArray());
        auto model = f.model();
        model->refresh(repo, false);
        f.queue.finishAll();
        f.git.switchFails = true;
        QSignalSpy errors(model.get(), &GitStatusModel::lastErrorChanged);
        model->switchBranch(QStringLiteral("topic"));
        f.queue.finish(0);
        QCOMPARE(
            f.git.lastCommand.mid(f.git.lastCommand.size() - 3),
            (QStringList{QStringLiteral("switch"), QStringLiteral("--"), QStringLiteral("topic")}));
        // Checks that the switch command does not carry --no-optional-locks.
        QVERIFY(!f.git.lastCommand.contains(QStringLiteral("--no-optional-locks")));
        QCOMPARE(errors.size(), 1);
        QVERIFY(model->lastError()->contains(QStringLiteral("topic")));
        QCOMPARE(f.queue.jobs.size(), 2); // the forced refresh after the switch
        model->clearLastError();
        QVERIFY(!model->lastError());
    }
};

VEL_TEST_MAIN_CORE(TestGitStatusModel)
#include "test_git_status_model.moc"
