// The Git actions against real repositories: staging by literal path, committing with
// and without staging, the committed copy in a private folder, the branch that would
// be an option, and a repository whose configuration names a file-system monitor.

#include "browser/git_status_model.h"
#include "tools/git_actions.h"

#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tools;

namespace {

// A repository with one committed file, a.txt, in a folder whose name ends in a space
// (the top-level folder must keep it); a fresh model that knows its status; and Git
// actions that run at once.
struct Repo
{
    QTemporaryDir dir;
    QString top = dir.path() + QStringLiteral("/work tree ");
    QString copies = dir.path() + QStringLiteral("/private/copies");
    Browser::GitStatusCache cache;
    std::unique_ptr<Browser::GitStatusModel> model;

    Repo()
    {
        QDir().mkpath(top);
        git({"init", "-q", "-b", "main"});
        git({"config", "user.name", "t"});
        git({"config", "user.email", "t@t"});
        write("a.txt", "one\n");
        git({"add", "a.txt"});
        git({"commit", "-q", "-m", "first"});
        Browser::GitStatusModel::Services s;
        s.run = Browser::processGitRunner();
        s.runInBackground = [](QObject *, std::function<void()> work, std::function<void()> done) {
            work();
            done();
        };
        s.clock = &std::chrono::steady_clock::now;
        s.cache = &cache;
        model = std::make_unique<Browser::GitStatusModel>(s);
        model->refresh(top, true);
    }

    GitActions actions()
    {
        return GitActions(*model,
                          {Browser::processGitRunner(),
                           [](QObject *, std::function<void()> work, std::function<void()> done) {
                               work();
                               done();
                           },
                           CommittedCopies(copies)});
    }

    QString git(std::initializer_list<const char *> arguments) const
    {
        QStringList list;
        for (const char *a : arguments)
            list << QString::fromUtf8(a);
        QProcess process;
        process.setWorkingDirectory(top);
        process.start(QStringLiteral("git"), list);
        process.waitForFinished(TestSupport::hangGuardMs);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString path(const char *name) const
    {
        return top + QLatin1Char('/') + QString::fromUtf8(name);
    }

    void write(const char *name, const QByteArray &text) const
    {
        const QString p = path(name);
        QDir().mkpath(QFileInfo(p).path());
        QFile file(p);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QStringList staged() const
    {
        return git({"diff", "--cached", "--name-only"})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

int modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TestGitActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A file in a subfolder is staged from the top-level folder by its full path; a
    // name that is a pattern to Git stages that one file only.
    void stageAndUnstageTheNamedFileOnly()
    {
        Repo repo;
        QVERIFY(repo.model->status());
        repo.write("sub/b.txt", "b\n");
        repo.write("*.txt", "star\n");
        bool answer = false;
        repo.actions().stageFile(repo.path("*.txt"), [&](bool ok) { answer = ok; });
        QVERIFY(answer);
        QCOMPARE(repo.staged(), QStringList{QStringLiteral("*.txt")});
        repo.actions().stageFile(repo.path("sub/b.txt"));
        QCOMPARE(repo.staged(),
                 (QStringList{QStringLiteral("*.txt"), QStringLiteral("sub/b.txt")}));
        QVERIFY(repo.model->isStaged(repo.path("sub/b.txt")));
        repo.actions().unstageFile(repo.path("*.txt"), [&](bool ok) { answer = ok; });
        QVERIFY(answer);
        QCOMPARE(repo.staged(), QStringList{QStringLiteral("sub/b.txt")});
        QVERIFY(!repo.model->lastError());
    }

    void commitStagesAllAndTrimsTheMessage()
    {
        Repo repo;
        repo.write("a.txt", "two\n");
        repo.write("new.txt", "new\n");
        repo.actions().commit(QStringLiteral("\n\n  Second commit\n\nBody line\n  \n"), true);
        QCOMPARE(repo.git({"log", "-1", "--format=%B"}).trimmed(),
                 QStringLiteral("Second commit\n\nBody line"));
        QCOMPARE(repo.git({"status", "--porcelain"}), QString());
        QVERIFY(!repo.model->lastError());
        QVERIFY(repo.model->status()->fileBadges.isEmpty());
    }

    void commitWithNothingStagedFails()
    {
        Repo repo;
        repo.write("a.txt", "changed but not staged\n");
        const QString before = repo.git({"rev-parse", "HEAD"});
        repo.actions().commit(QStringLiteral("nothing"), false);
        QCOMPARE(repo.model->lastError(), GitActions::commitFailureText());
        QCOMPARE(repo.git({"rev-parse", "HEAD"}), before);
        // The refresh after the failure still shows the change.
        QVERIFY(repo.model->badge(repo.path("a.txt")));
    }

    void blankMessageCommitsNothing()
    {
        Repo repo;
        repo.write("a.txt", "two\n");
        const QString before = repo.git({"rev-parse", "HEAD"});
        QVERIFY(!GitActions::canCommit(QStringLiteral(" \n\t\n")));
        repo.actions().commit(QStringLiteral(" \n\t\n"), true);
        QCOMPARE(repo.git({"rev-parse", "HEAD"}), before);
        QVERIFY(repo.staged().isEmpty());
    }

    // Git's output is not read: a commit whose summary names a file that is not UTF-8
    // succeeded all the same.
    void commitJudgedByExitStatus()
    {
        Repo repo;
        repo.git({"config", "core.quotepath", "false"});
        const QByteArray name = QFile::encodeName(repo.top) + "/caf\xe9.txt";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        repo.actions().commit(QStringLiteral("latin-1 name"), true);
        QVERIFY(!repo.model->lastError());
        QCOMPARE(repo.git({"log", "-1", "--format=%s"}).trimmed(), QStringLiteral("latin-1 name"));
        // The temporary folder cannot name such a file to remove it.
        ::unlink(name.constData());
    }

    // A reference written by hand can carry a name that would be an option to Git:
    // "checkout -f" would throw the user's changes away. Nothing runs.
    void branchNamedLikeAnOptionIsRefused()
    {
        Repo repo;
        const QString head = repo.git({"rev-parse", "HEAD"}).trimmed();
        QFile ref(repo.top + QStringLiteral("/.git/refs/heads/-f"));
        QVERIFY(ref.open(QIODevice::WriteOnly));
        ref.write(head.toUtf8() + '\n');
        ref.close();
        repo.write("a.txt", "unsaved work\n");
        repo.model->refresh(repo.top, true);
        QVERIFY(repo.model->otherLocalBranches().contains(QStringLiteral("-f")));
        repo.model->switchBranch(QStringLiteral("-f"));
        QVERIFY(repo.model->lastError());
        QVERIFY(repo.model->lastError()->contains(QStringLiteral("“-f”")));
        QCOMPARE(repo.git({"rev-parse", "--abbrev-ref", "HEAD"}).trimmed(), QStringLiteral("main"));
        QFile a(repo.path("a.txt"));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("unsaved work\n"));
    }

    // The committed copy goes into a new private folder each time, never the shared
    // temporary folder; a file Git never committed gets no copy and no folder.
    void committedCopyIsPrivate()
    {
        Repo repo;
        repo.write("a.txt", "working\n");
        std::optional<QString> first;
        std::optional<QString> second;
        repo.actions().headVersion(repo.path("a.txt"), [&](auto copy) { first = copy; });
        repo.actions().headVersion(repo.path("./a.txt"), [&](auto copy) { second = copy; });
        QVERIFY(first && second);
        QVERIFY(first->startsWith(repo.copies + QStringLiteral("/VelmoraGitDiff-")));
        QCOMPARE(QFileInfo(*first).fileName(), QStringLiteral("a.txt at HEAD"));
        QVERIFY(QFileInfo(*first).path() != QFileInfo(*second).path());
        QFile copy(*first);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("one\n"));
        QCOMPARE(modeOf(*first), 0600);
        QCOMPARE(modeOf(QFileInfo(*first).path()), 0700);
        QCOMPARE(modeOf(repo.copies), 0700);

        repo.write("added.txt", "never committed\n");
        repo.actions().stageFile(repo.path("added.txt"));
        std::optional<QString> none = QStringLiteral("unset");
        repo.actions().headVersion(repo.path("added.txt"), [&](auto found) { none = found; });
        QVERIFY(!none);
        repo.actions().headVersion(repo.dir.path() + QStringLiteral("/elsewhere.txt"),
                                   [&](auto found) { none = found; });
        QVERIFY(!none);
        QCOMPARE(QDir(repo.copies).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);

        // The next start removes them.
        CommittedCopies(repo.copies).removeLeftovers();
        QVERIFY(QDir(repo.copies).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    // Removed on a worker, the leftovers are gone before a copy of this run is written,
    // and that copy is kept.
    void leftoversRemovedInBackgroundBeforeTheNextCopy()
    {
        Repo repo;
        const CommittedCopies copies(repo.copies);
        QVERIFY(copies.write(QStringLiteral("old.txt"), "earlier run\n"));
        for (int round = 0; round < 20; ++round) {
            copies.removeLeftoversInBackground();
            const std::optional<QString> copy = copies.write(QStringLiteral("new.txt"), "now\n");
            QVERIFY(copy);
            QCOMPARE(QDir(repo.copies).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
            QVERIFY(QFile::exists(*copy));
        }
    }

    // Without a model the top-level folder is asked of Git, here from a subfolder.
    void committedCopyWithoutAModel()
    {
        Repo repo;
        repo.write("sub/c.txt", "committed\n");
        repo.git({"add", "sub/c.txt"});
        repo.git({"commit", "-q", "-m", "second"});
        repo.write("sub/c.txt", "working\n");
        const GitActionServices services{
            Browser::processGitRunner(),
            [](QObject *, std::function<void()> work, std::function<void()> done) {
                work();
                done();
            },
            CommittedCopies(repo.copies)};
        std::optional<QString> copy;
        GitActions::committedCopy(repo.path("sub/c.txt"), services, [&](auto c) { copy = c; });
        QVERIFY(copy);
        QFile file(*copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("committed\n"));
        std::optional<QString> none = QStringLiteral("unset");
        GitActions::committedCopy(repo.dir.path() + QStringLiteral("/outside.txt"), services,
                                  [&](auto c) { none = c; });
        QVERIFY(!none);
    }

    // A link put where the copies go is neither written through nor emptied.
    void linkInPlaceOfTheCopiesFolderIsRefused()
    {
        Repo repo;
        const QString target = repo.dir.path() + QStringLiteral("/target");
        QDir().mkpath(target + QStringLiteral("/VelmoraGitDiff-X"));
        QDir().mkpath(QFileInfo(repo.copies).path());
        QVERIFY(QFile::link(target, repo.copies));
        std::optional<QString> copy = QStringLiteral("unset");
        repo.actions().headVersion(repo.path("a.txt"), [&](auto c) { copy = c; });
        QVERIFY(!copy);
        CommittedCopies(repo.copies).removeLeftovers();
        QCOMPARE(QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("VelmoraGitDiff-X")});
    }

    // A repository's configuration may name a monitor program; no action starts it.
    void monitorProgramNeverRuns()
    {
        Repo repo;
        const QString marker = repo.dir.path() + QStringLiteral("/monitor-ran");
        const QString script = repo.dir.path() + QStringLiteral("/monitor.sh");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        repo.git({"config", "core.fsmonitor", script.toUtf8().constData()});
        repo.write("b.txt", "b\n");
        repo.actions().stageFile(repo.path("b.txt"));
        repo.actions().unstageFile(repo.path("b.txt"));
        repo.actions().commit(QStringLiteral("with monitor"), true);
        repo.actions().headVersion(repo.path("a.txt"), [](auto) {});
        QCOMPARE(repo.git({"log", "-1", "--format=%s"}).trimmed(), QStringLiteral("with monitor"));
        QVERIFY(!QFile::exists(marker));
    }
};

VEL_TEST_MAIN_CORE(TestGitActions)
#include "test_git_actions.moc"
