// Reading Git's output and the commands asked of it, with a scripted runner, and one
// fetch against a real repository.

#include "browser/git_status.h"

#include "testsupport/test_main.h"
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <QTest>

using namespace Browser;

namespace {

using Badges = QHash<QString, GitBadge>;
using Paths = QSet<QString>;

// Every porcelain row is read against this root, so a listed name "a.txt" becomes "/r/a.txt".
const QString repoRoot = QStringLiteral("/r");
// The scripted runner matches calls by the words after "-C" and the folder, so this must equal the
// configuration read's words exactly.
const QString configQuery =
    QStringLiteral("config --name-only -z --get-regexp ^(filter|protocol)\\.");
// The exact words of the status call that fetchGitStatus makes, used as the scripted answer key.
const QString statusQuery =
    QStringLiteral("status --porcelain -z --untracked-files=normal --ignore-submodules=dirty");

// Names each ended by a NUL, as Git writes them with -z.
QByteArray zeroEnded(std::initializer_list<QByteArray> names)
{
    QByteArray bytes;
    for (const QByteArray &name : names)
        bytes += name + '\0';
    return bytes;
}

// Joins the pieces with NUL and ends them with one more, like -z porcelain output; for example {"R
// new.txt", "old.txt"} gives "R  new.txt\0old.txt\0".
QByteArray nul(QStringList pieces)
{
    return (pieces.join(QChar(0)) + QChar(0)).toUtf8();
}

// Answers each command by its words after the folder; records every full argument list.
struct ScriptedGit
{
    // Keyed by the words after the folder; a call with no key here fails.
    QHash<QString, QByteArray> answers;
    // Each full argument list in call order, including the leading "-c" overrides.
    QList<QStringList> calls;
    int missingCode = 128; // the exit status of a command without an answer

    GitRunner runner()
    {
        return [this](const QStringList &arguments) -> Core::Result<QByteArray> {
            calls << arguments;
            // For "... -C /r/sub status ..." the key is "status ..."; if there is no "-C", indexOf
            // gives -1 and only the first argument is skipped.
            const qsizetype at = arguments.indexOf(QStringLiteral("-C"));
            const QString command = arguments.mid(at + 2).join(QLatin1Char(' '));
            // An unanswered command fails with missingCode, so tests can choose between a hard
            // failure (128) and a "not set" answer (1).
            if (!answers.contains(command))
                return Core::fail(QStringLiteral("fatal"), missingCode);
            return answers.value(command);
        };
    }
};

} // namespace

class TestGitStatus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void porcelain_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<Badges>("badges");
        QTest::addColumn<Paths>("staged");
        QTest::addColumn<Paths>("dirty");

        const QString a = QStringLiteral("/r/a.txt");
        const Paths top{repoRoot};
        // The piece after a rename entry is its source: it is consumed and gets no badge. The
        // index column makes the new name staged, and any change marks the root dirty.
        QTest::newRow("rename consumes its source")
            << nul({QStringLiteral("R  new.txt"), QStringLiteral("old.txt")})
            << Badges{{QStringLiteral("/r/new.txt"), GitBadge::Renamed}}
            << Paths{QStringLiteral("/r/new.txt")} << top;
        // The piece after a copy entry is taken as its source, even though it looks like an entry
        // of its own; the next piece, " M b.txt", is read normally.
        QTest::newRow("copy consumes its source")
            << nul({QStringLiteral("C  copy.txt"), QStringLiteral("M  old.txt"),
                    QStringLiteral(" M b.txt")})
            << Badges{{QStringLiteral("/r/copy.txt"), GitBadge::Modified},
                      {QStringLiteral("/r/b.txt"), GitBadge::Modified}}
            << Paths{QStringLiteral("/r/copy.txt")} << top;
        // A copy in the work-tree column also consumes the next piece, here one shaped like an
        // untracked entry, and the copy is not staged.
        QTest::newRow("work-tree copy consumes its source")
            << nul({QStringLiteral(" C c.txt"), QStringLiteral("?? src.txt")})
            << Badges{{QStringLiteral("/r/c.txt"), GitBadge::Modified}} << Paths{} << top;
        // The trailing slash of an untracked folder is removed from its path.
        QTest::newRow("untracked folder loses its slash")
            << nul({QStringLiteral("?? build/")})
            << Badges{{QStringLiteral("/r/build"), GitBadge::Untracked}} << Paths{} << top;
        // Every ancestor of a changed file up to the root is marked dirty: for a/b/c.txt that is
        // /r, /r/a and /r/a/b.
        QTest::newRow("deep change marks every parent")
            << nul({QStringLiteral(" M a/b/c.txt")})
            << Badges{{QStringLiteral("/r/a/b/c.txt"), GitBadge::Modified}} << Paths{}
            << Paths{repoRoot, QStringLiteral("/r/a"), QStringLiteral("/r/a/b")};
        // Entries are split at NUL and not trimmed, so a folder name ending in a space keeps that
        // space.
        QTest::newRow("folder name ending in a space")
            << nul({QStringLiteral(" M dir /f.txt")})
            << Badges{{QStringLiteral("/r/dir /f.txt"), GitBadge::Modified}} << Paths{}
            << Paths{repoRoot, QStringLiteral("/r/dir ")};
        // "M " has no room for a name after the two codes and the space, so it is skipped; the
        // valid entry after it is still read.
        QTest::newRow("short pieces skipped")
            << nul({QStringLiteral("M "), QStringLiteral("?? x")})
            << Badges{{QStringLiteral("/r/x"), GitBadge::Untracked}} << Paths{} << top;
        // The same path listed twice takes the later entry's badge, and its staged state too.
        QTest::newRow("later entry wins") << nul({QStringLiteral(" M "
                                                                 "a.txt"),
                                                  QStringLiteral("A  a.txt")})
                                          << Badges{{a, GitBadge::Added}} << Paths{a} << top;
        // Empty output marks nothing, not even the root, as dirty.
        QTest::newRow("empty output") << QByteArray() << Badges{} << Paths{} << Paths{};
    }
    void porcelain()
    {
        QFETCH(QByteArray, output);
        QFETCH(Badges, badges);
        QFETCH(Paths, staged);
        QFETCH(Paths, dirty);
        const GitChanges changes = GitParse::porcelainStatus(output, repoRoot);
        QCOMPARE(changes.fileBadges, badges);
        QCOMPARE(changes.stagedPaths, staged);
        QCOMPARE(changes.dirtyDirs, dirty);
    }

    void badgeCodes_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<GitBadge>("badge");
        QTest::addColumn<bool>("staged");
        // The codes double as the row name; each row is read as a single entry for file "f".
        const auto row = [](const char *codes, GitBadge badge, bool staged) {
            QTest::newRow(codes) << QString::fromLatin1(codes) << badge << staged;
        };
        // Each of these conflict pairs gives the conflict badge and counts as staged.
        for (const char *codes : {"UU", "AA", "DD", "AU", "UD"})
            row(codes, GitBadge::Conflicted, true);
        row("AD", GitBadge::Deleted, true);
        row("AM", GitBadge::Added, true);
        row("MM", GitBadge::Modified, true);
        // A blank index column means the change is not staged.
        row(" M", GitBadge::Modified, false);
        row(" D", GitBadge::Deleted, false);
        row("??", GitBadge::Untracked, false);
    }
    void badgeCodes()
    {
        QFETCH(QString, codes);
        QFETCH(GitBadge, badge);
        QFETCH(bool, staged);
        const GitChanges changes =
            GitParse::porcelainStatus(nul({codes + QStringLiteral(" f")}), repoRoot);
        QCOMPARE(changes.fileBadges.value(QStringLiteral("/r/f")), badge);
        QCOMPARE(changes.stagedPaths.contains(QStringLiteral("/r/f")), staged);
    }

    // A rename that is also modified in the work tree still consumes its source piece.
    void renameMinusCodeConsumesSource()
    {
        const GitChanges changes = GitParse::porcelainStatus(
            nul({QStringLiteral("RM new.txt"), QStringLiteral("old.txt")}), repoRoot);
        QCOMPARE(changes.fileBadges, (Badges{{QStringLiteral("/r/new.txt"), GitBadge::Renamed}}));
    }

    void aheadBehind_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<qint64>("ahead");
        QTest::addColumn<qint64>("behind");
        // The output must be exactly two whitespace-separated integers, the first read as ahead
        // and the second as behind.
        QTest::newRow("tab and line feed") << QStringLiteral("3\t0\n") << true << 3ll << 0ll;
        QTest::newRow("runs of blanks") << QStringLiteral(" 1  \t 2 ") << true << 1ll << 2ll;
        // Signs are accepted, even one that makes behind negative.
        QTest::newRow("signs") << QStringLiteral("+4\t-1") << true << 4ll << -1ll;
        QTest::newRow("one number") << QStringLiteral("3\n") << false << 0ll << 0ll;
        QTest::newRow("three numbers") << QStringLiteral("1 2 3") << false << 0ll << 0ll;
        QTest::newRow("not a number") << QStringLiteral("1 x") << false << 0ll << 0ll;
        // A sign with no digits after it is not a number.
        QTest::newRow("bare sign") << QStringLiteral("+ 1") << false << 0ll << 0ll;
        // 99999999999999999999 is larger than the largest qint64, about 9.22e18, so the pair is
        // rejected.
        QTest::newRow("too large")
            << QStringLiteral("99999999999999999999 1") << false << 0ll << 0ll;
    }
    void aheadBehind()
    {
        QFETCH(QString, output);
        QFETCH(bool, parsed);
        QFETCH(qint64, ahead);
        QFETCH(qint64, behind);
        const auto pair = GitParse::aheadBehind(output);
        QCOMPARE(pair.has_value(), parsed);
        if (parsed)
            QCOMPARE(*pair, std::pair(ahead, behind));
    }

    void topLevelKeepsSpaces_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");
        // Exactly one trailing line feed is removed; the spaces around the path stay part of it.
        QTest::newRow("line feed dropped") << QStringLiteral("/r\n") << QStringLiteral("/r");
        QTest::newRow("trailing space kept")
            << QStringLiteral("/w/repo \n") << QStringLiteral("/w/repo ");
        QTest::newRow("leading space kept") << QStringLiteral(" /x\n") << QStringLiteral(" /x");
        QTest::newRow("only one line feed") << QStringLiteral("/r\n\n") << QStringLiteral("/r\n");
        // The expected empty string is compared through value_or, so this row holds whether
        // topLevel returns an empty path or none.
        QTest::newRow("empty") << QStringLiteral("\n") << QString();
    }
    void topLevelKeepsSpaces()
    {
        QFETCH(QString, output);
        QFETCH(QString, expected);
        QCOMPARE(GitParse::topLevel(output.toUtf8()).value_or(QString()), expected);
    }

    void localBranchesInOrder()
    {
        // Each line is trimmed and blank lines are dropped, while the order is kept.
        QCOMPARE(
            GitParse::localBranches(QStringLiteral("main\n  topic \n\n \nfix\n")),
            (QStringList{QStringLiteral("main"), QStringLiteral("topic"), QStringLiteral("fix")}));
    }

    void invalidUtf8IsNoText()
    {
        // Bytes that are not valid UTF-8 give no text, while an embedded NUL is valid and kept, so
        // "a\0b" has size 3.
        QVERIFY(!GitParse::text(QByteArray("a\xff b")).has_value());
        QCOMPARE(GitParse::text(QByteArray("a\0b", 3))->size(), 3);
    }

    void safetySettings_data()
    {
        QTest::addColumn<QByteArray>("names");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("usable");
        // For each driver, four overrides empty its clean, smudge and process commands and set it
        // as not required.
        const auto filter = [](const QString &driver) {
            QStringList settings;
            for (const char *key : {".clean=", ".smudge=", ".process=", ".required=false"})
                settings << QStringLiteral("-c")
                         << QStringLiteral("filter.") + driver + QLatin1String(key);
            return settings;
        };
        QTest::newRow("nothing configured") << QByteArray() << QStringList() << true;
        // A driver named by several keys gets one set of overrides.
        QTest::newRow("one driver, several keys")
            << zeroEnded({"filter.lfs.clean", "filter.lfs.process", "filter.lfs.required"})
            << filter(QStringLiteral("lfs")) << true;
        QTest::newRow("driver names keep dots, spaces and case")
            << zeroEnded({"filter.My pre.v2.smudge"}) << filter(QStringLiteral("My pre.v2"))
            << true;
        // Only transport-specific allow keys are set back to never; protocol.version and
        // protocol.allow get no override of their own.
        QTest::newRow("allowed protocols are forbidden again")
            << zeroEnded({"protocol.ssh.allow", "protocol.version", "protocol.allow"})
            << QStringList{QStringLiteral("-c"), QStringLiteral("protocol.ssh.allow=never")}
            << true;
        // A name containing "=" cannot be written as a single "-c key=value" argument, so the
        // whole result is refused.
        QTest::newRow("a name with = cannot be passed")
            << zeroEnded({"filter.a=b.clean"}) << QStringList() << false;
        QTest::newRow("a name that is not UTF-8 cannot be passed")
            << zeroEnded({"filter.caf\xe9.clean"}) << QStringList() << false;
    }
    void safetySettings()
    {
        QFETCH(QByteArray, names);
        QFETCH(QStringList, settings);
        QFETCH(bool, usable);
        const auto made = GitParse::safetySettings(names);
        QCOMPARE(made.has_value(), usable);
        if (usable)
            QCOMPARE(*made, settings);
    }

    // Every automatic query switches off the monitor, transports and optional locks,
    // and the ones after the configuration is read also every filter it names.
    void automaticQueriesCarryTheSafetySettings()
    {
        ScriptedGit git;
        git.answers.insert(QStringLiteral("rev-parse --show-toplevel"), "/r\n");
        git.answers.insert(configQuery, zeroEnded({"filter.x.clean"}));
        git.answers.insert(statusQuery, "");
        (void)fetchGitStatus(git.runner(), QStringLiteral("/r/sub")).status;
        // Six calls happen, though only the top-level, configuration and status queries are
        // answered.
        QCOMPARE(git.calls.size(), 6);
        const QStringList base{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
                               QStringLiteral("-c"), QStringLiteral("protocol.allow=never")};
        for (qsizetype i = 0; i < git.calls.size(); ++i) {
            const QStringList &call = git.calls[i];
            // Every call opens with the two fixed overrides, in this order.
            QCOMPARE(call.mid(0, 4), base);
            QVERIFY(isAutomaticGitCall(call));
            // Each call runs in the folder that was asked for, not in the repository root.
            QCOMPARE(call.value(call.indexOf(QStringLiteral("-C")) + 1), QStringLiteral("/r/sub"));
            // The first two calls, the top-level query and the configuration read, come before the
            // filters are known; every later call carries the filter override.
            QCOMPARE(call.contains(QStringLiteral("filter.x.clean=")), i >= 2);
        }
        // A call made as an Action is not an automatic one.
        QVERIFY(!isAutomaticGitCall(
            gitArguments(QStringLiteral("/r"), {QStringLiteral("status")}, GitCall::Action)));
    }

    // Without knowing the filters no query runs; "no such setting" (exit 1) is no filter.
    void unreadableConfigurationStopsTheFetch()
    {
        ScriptedGit git;
        git.answers.insert(QStringLiteral("rev-parse --show-toplevel"), "/r\n");
        // The configuration read has no answer, so it fails with 128.
        git.answers.insert(statusQuery, QByteArray(" M a\0", 5));
        QVERIFY(!fetchGitStatus(git.runner(), QStringLiteral("/r")).status);
        // The fetch stops after the top level and the failed configuration read; the status call
        // is never made.
        QCOMPARE(git.calls.size(), 2);
        // With exit 1 the unanswered configuration read counts as no filters, and the fetch gives
        // a status.
        git.missingCode = 1;
        QVERIFY(fetchGitStatus(git.runner(), QStringLiteral("/r")).status);
    }

    void fetchKeepsBadgesWhenBranchQueriesFail()
    {
        ScriptedGit git;
        git.answers.insert(QStringLiteral("rev-parse --show-toplevel"), "/w/repo \n");
        git.answers.insert(configQuery, "");
        git.answers.insert(statusQuery, QByteArray("?? n.txt\0", 9));
        const auto status = fetchGitStatus(git.runner(), QStringLiteral("/w/repo ")).status;
        QVERIFY(status);
        // The root keeps its trailing space from the top-level output.
        QCOMPARE(status->root, QStringLiteral("/w/repo "));
        QCOMPARE(status->branch, QString());
        // The branch and ahead/behind queries are unanswered, so those fields stay empty, while
        // the file badges are still given.
        QVERIFY(!status->ahead && !status->behind);
        QCOMPARE(status->fileBadges.value(QStringLiteral("/w/repo /n.txt")), GitBadge::Untracked);
        QVERIFY(status->localBranches.isEmpty());
    }

    void fetchStopsOutsideAWorkingTree()
    {
        ScriptedGit git;
        // An unanswered top-level query ends the fetch after one call.
        QVERIFY(!fetchGitStatus(git.runner(), QStringLiteral("/tmp")).status);
        QCOMPARE(git.calls.size(), 1);
        git.answers.insert(QStringLiteral("rev-parse --show-toplevel"), "/r\n");
        git.answers.insert(configQuery, "");
        git.calls.clear();
        QVERIFY(!fetchGitStatus(git.runner(), QStringLiteral("/r")).status);
        // With the top level and the configuration answered but no status answer, four calls are
        // made and no status is given.
        QCOMPARE(git.calls.size(), 4);
    }

    // Git that cannot be started is an answer of its own, given only for a folder of a
    // working tree (a ".git" folder, or a linked tree's ".git" file, in it or above it).
    void gitThatCannotStartIsMissingOnlyInAWorkingTree()
    {
        QTemporaryDir dir;
        const QString top = dir.path() + QStringLiteral("/repo");
        QVERIFY(QDir().mkpath(top + QStringLiteral("/.git")));
        QVERIFY(QDir().mkpath(top + QStringLiteral("/a/b")));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/linked/sub")));
        writeFile(dir.path() + QStringLiteral("/linked/.git"), "gitdir: /elsewhere\n");
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/plain")));
        // Points the runner at a program path that does not exist, so no call can start.
        const GitRunner missing = processGitRunner({}, dir.path() + QStringLiteral("/no-git"));
        QCOMPARE(missing({}).error().code, gitNotStarted);
        for (const QString &folder : QStringList{top, top + QStringLiteral("/a/b"),
                                                 dir.path() + QStringLiteral("/linked/sub")})
            QCOMPARE(fetchGitStatus(missing, folder), (GitAnswer{std::nullopt, true}));
        // Outside any working tree a missing Git gives the default answer.
        QCOMPARE(fetchGitStatus(missing, dir.path() + QStringLiteral("/plain")), GitAnswer{});
        // Git that starts and says "not a repository" is no missing Git.
        ScriptedGit git;
        // Every scripted call fails with 128, which is a "not a repository" answer, not a missing
        // Git.
        QCOMPARE(fetchGitStatus(git.runner(), top), GitAnswer{});
    }

    // Git installed outside /usr/bin (a folder of the user's, /usr/local/bin) is found on
    // PATH; a relative PATH entry, which would name a folder of wherever the program runs,
    // is never searched.
    void gitIsFoundOnPath()
    {
        QTemporaryDir dir;
        const QString git = dir.path() + QStringLiteral("/bin/git");
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/bin")));
        writeFile(git, "#!/bin/sh\necho from-path\n");
        QVERIFY(QFile::setPermissions(git, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray savedPath = qgetenv("PATH");
        const QString savedFolder = QDir::currentPath();
        // PATH and the current folder are restored even when a comparison below fails and returns
        // early.
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", savedPath);
            QDir::setCurrent(savedFolder);
        });
        QDir::setCurrent(dir.path());
        // The relative "bin" entry comes first and the missing folder second; the program must
        // still be found through the absolute bin entry, as its full path.
        qputenv("PATH", "bin:" + QFile::encodeName(dir.path()) +
                            "/none:" + QFile::encodeName(dir.path()) + "/bin");
        QCOMPARE(findGitProgram(), git);
        QCOMPARE(processGitRunner()({QStringLiteral("version")}).value(),
                 QByteArray("from-path\n"));
        // With only relative entries, nothing is found and the runner cannot start Git.
        qputenv("PATH", "bin:./bin");
        QCOMPARE(findGitProgram(), QString());
        QCOMPARE(processGitRunner()({QStringLiteral("version")}).error().code, gitNotStarted);
    }

    void realRepository()
    {
        if (findGitProgram().isEmpty())
            QSKIP("git is not installed");
        QTemporaryDir dir;
        // The trailing space in the folder name checks that the root keeps it all the way through
        // a real fetch.
        const QString top = dir.path() + QStringLiteral("/repo ");
        QVERIFY(QDir().mkpath(top + QStringLiteral("/sub")));
        const GitRunner run = processGitRunner();
        const auto git = [&](const QStringList &command) {
            return run(gitArguments(top, command, GitCall::Action)).has_value();
        };
        const QString self = QStringLiteral("user.name=t");
        QVERIFY(git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
                     QStringLiteral("main")}));
        writeFile(top + QStringLiteral("/a.txt"), "one\n");
        QVERIFY(git({QStringLiteral("add"), QStringLiteral("a.txt")}));
        // The identity is passed with "-c" for this commit only, so the repository's configuration
        // stays without one.
        QVERIFY(git({QStringLiteral("-c"), self, QStringLiteral("-c"),
                     QStringLiteral("user.email=t@t"), QStringLiteral("commit"),
                     QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("first")}));
        QVERIFY(git({QStringLiteral("branch"), QStringLiteral("topic")}));
        // Moving the committed file gives a staged rename.
        QVERIFY(git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        // A new file in a folder that is otherwise untracked shows as the untracked folder, not as
        // the file.
        writeFile(top + QStringLiteral("/sub/new.txt"), "two\n");

        const auto status = fetchGitStatus(run, top + QStringLiteral("/sub")).status;
        QVERIFY(status);
        // The root is compared with the canonical path of the tree.
        QCOMPARE(status->root, QDir(top).canonicalPath());
        QCOMPARE(status->branch, QStringLiteral("main"));
        QCOMPARE(status->localBranches,
                 (QStringList{QStringLiteral("main"), QStringLiteral("topic")}));
        const QString root = status->root;
        QCOMPARE(status->fileBadges,
                 (Badges{{root + QStringLiteral("/b.txt"), GitBadge::Renamed},
                         {root + QStringLiteral("/sub"), GitBadge::Untracked}}));
        QCOMPARE(status->stagedPaths, Paths{root + QStringLiteral("/b.txt")});
        // A branch with no upstream gives no ahead count.
        QVERIFY(!status->ahead.has_value());
        // The temporary folder above the repository is not in a working tree, so no status is
        // given.
        QVERIFY(!fetchGitStatus(run, dir.path()).status);
    }

private:
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

VEL_TEST_MAIN_CORE(TestGitStatus)
#include "test_git_status.moc"
