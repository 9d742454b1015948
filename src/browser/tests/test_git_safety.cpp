// The automatic Git calls against real repositories whose configuration names programs:
// showing a folder must run none of them, and no call may outlast its time limit.

#include "browser/git_status.h"

#include "platform/path_codec.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Browser;
using namespace std::chrono_literals;

namespace {

using Settings = QList<QPair<QString, QString>>;

// A repository with one committed file, a.txt, in a folder of its own; `marker` is
// where the programs its configuration names leave a trace.
struct Repo
{
    // Removed by bytes: a test leaves a name that is not UTF-8 in it.
    TestSupport::TempTree dir;
    QString top = dir.path(QStringLiteral("repo"));
    QString marker = dir.path(QStringLiteral("ran"));

    Repo()
    {
        QDir().mkpath(top);
        git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
             QStringLiteral("main")});
        configure({{QStringLiteral("user.name"), QStringLiteral("t")},
                   {QStringLiteral("user.email"), QStringLiteral("t@t")}});
        write(QStringLiteral("a.txt"), lines(40));
        git({QStringLiteral("add"), QStringLiteral("a.txt")});
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
             QStringLiteral("first")});
    }

    static QByteArray lines(int count)
    {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += QByteArray::number(i) + '\n';
        return text;
    }

    bool git(const QStringList &arguments) const
    {
        QProcess process;
        process.start(findGitProgram(), QStringList{QStringLiteral("-C"), top} + arguments);
        return process.waitForFinished(TestSupport::hangGuardMs) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QByteArray output(const QStringList &arguments) const
    {
        QProcess process;
        process.start(findGitProgram(), QStringList{QStringLiteral("-C"), top} + arguments);
        process.waitForFinished(TestSupport::hangGuardMs);
        return process.readAllStandardOutput().trimmed();
    }
    void configure(const Settings &settings) const
    {
        for (const auto &[key, value] : settings)
            QVERIFY(git({QStringLiteral("config"), key, value}));
    }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(top + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A tracked file whose stat data no longer matches the index, as after unpacking an
    // archive: Git reads it again, through its filter.
    void makeStale(const QString &name) const
    {
        QFile file(top + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                 QFileDevice::FileModificationTime));
    }
    // a.txt renamed to a similar b.txt in the index while a.txt's own content is missing,
    // as in a partial clone: rename detection needs it from the promisor remote.
    void stageRenameOfMissingBlob() const
    {
        const QByteArray blob = output({QStringLiteral("rev-parse"), QStringLiteral("HEAD:a.txt")});
        QVERIFY(git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--cached"),
                     QStringLiteral("a.txt")}));
        write(QStringLiteral("b.txt"), lines(40) + "more\n");
        QVERIFY(git({QStringLiteral("add"), QStringLiteral("b.txt")}));
        const QString object = top + QStringLiteral("/.git/objects/") +
                               QString::fromLatin1(blob.left(2) + '/' + blob.mid(2));
        QVERIFY(QFile::remove(object));
    }

    QString touchMarker() const { return QStringLiteral("touch '%1'").arg(marker); }
};

} // namespace

class TestGitSafety : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (findGitProgram().isEmpty())
            QSKIP("git is not installed");
    }

    void automaticCallsRunNoRepositoryProgram_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("answers");
        QTest::newRow("clean filter") << QStringLiteral("clean") << true;
        QTest::newRow("required clean filter") << QStringLiteral("required") << true;
        QTest::newRow("filter process") << QStringLiteral("process") << true;
        // The missing object cannot be fetched: the status fails and shows nothing.
        QTest::newRow("promisor remote over ssh") << QStringLiteral("promisor") << false;
    }
    void automaticCallsRunNoRepositoryProgram()
    {
        QFETCH(QString, route);
        QFETCH(bool, answers);
        Repo repo;
        const QString command = repo.touchMarker() + QStringLiteral("; cat");
        if (route == QStringLiteral("promisor")) {
            repo.stageRenameOfMissingBlob();
            repo.configure(
                {{QStringLiteral("core.repositoryformatversion"), QStringLiteral("1")},
                 {QStringLiteral("extensions.partialClone"), QStringLiteral("origin")},
                 {QStringLiteral("remote.origin.url"), QStringLiteral("ssh://git.invalid/repo")},
                 {QStringLiteral("remote.origin.promisor"), QStringLiteral("true")},
                 // The repository may allow a transport by name.
                 {QStringLiteral("protocol.ssh.allow"), QStringLiteral("always")},
                 {QStringLiteral("core.sshCommand"), repo.touchMarker()}});
        } else {
            repo.write(QStringLiteral(".gitattributes"), "* filter=evil\n");
            const QString key = route == QStringLiteral("process") ? QStringLiteral("process")
                                                                   : QStringLiteral("clean");
            repo.configure({{QStringLiteral("filter.evil.") + key, command}});
            if (route == QStringLiteral("required"))
                repo.configure({{QStringLiteral("filter.evil.required"), QStringLiteral("true")}});
            repo.makeStale(QStringLiteral("a.txt"));
        }

        const auto status = fetchGitStatus(processGitRunner(), repo.top).status;
        QVERIFY2(!QFileInfo::exists(repo.marker), "a program of the repository ran");
        QCOMPARE(status.has_value(), answers);
        if (answers)
            QCOMPARE(status->fileBadges.value(status->root + QStringLiteral("/.gitattributes")),
                     GitBadge::Untracked);
    }

    // Reading a configuration that includes a FIFO blocks until a writer comes, which
    // never does: the call is killed at its limit and no status shows.
    void automaticCallPastItsLimitIsKilled()
    {
        Repo repo;
        const QString fifo = repo.dir.path(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        repo.configure({{QStringLiteral("include.path"), fifo}});
        QVERIFY(!fetchGitStatus(processGitRunner({300ms, 300ms}), repo.top).status);
    }

    // An action may run the repository's filters, but within its limit; a filter that
    // hangs goes down with Git.
    void actionPastItsLimitKillsWhatItStarted()
    {
        Repo repo;
        const QString pidFile = repo.dir.path(QStringLiteral("pid"));
        repo.write(QStringLiteral(".gitattributes"), "* filter=slow\n");
        repo.configure({{QStringLiteral("filter.slow.smudge"),
                         QStringLiteral("echo $$ > '%1'; exec sleep 30").arg(pidFile)}});
        repo.write(QStringLiteral("a.txt"), "changed\n");
        // Git must reach the filter within its limit, which a busy machine may not let it
        // do: the limit then doubles until it does. The filter never ends.
        const auto checkout = [&repo](std::chrono::milliseconds limit) {
            return processGitRunner({limit, limit})(gitArguments(
                repo.top,
                {QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("a.txt")},
                GitCall::Action));
        };
        auto result = checkout(3000ms);
        for (auto limit = 6000ms; !QFile::exists(pidFile) && limit < TestSupport::hangGuard;
             limit *= 2) {
            QFile::remove(repo.top + QStringLiteral("/.git/index.lock"));
            result = checkout(limit);
        }
        QVERIFY(!result);
        QCOMPARE(result.error().code, ETIMEDOUT);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t filter = pid_t(file.readAll().trimmed().toInt());
        QVERIFY(filter > 0);
        VEL_TRY_VERIFY(!isRunning(filter));
    }

    // One name that is not UTF-8 among changed files: every entry keeps its badge, that
    // one under the path the folder listing gives it.
    void nameThatIsNotUtf8KeepsEveryBadge()
    {
        Repo repo;
        QStringList changed;
        for (int i = 0; i < 13; ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i);
            repo.write(name, "x\n");
            changed << name;
        }
        QVERIFY(repo.git(QStringList{QStringLiteral("add")} + changed));
        QVERIFY(repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                          QStringLiteral("more")}));
        for (const QString &name : std::as_const(changed))
            repo.write(name, "changed\n");
        const QByteArray odd = QFile::encodeName(repo.top) + "/caf\xe9.txt";
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);

        const auto status = fetchGitStatus(processGitRunner(), repo.top).status;
        QVERIFY(status);
        QCOMPARE(status->fileBadges.size(), 14);
        for (const QString &name : std::as_const(changed))
            QCOMPARE(status->fileBadges.value(status->root + QLatin1Char('/') + name),
                     GitBadge::Modified);
        QCOMPARE(status->fileBadges.value(status->root + QLatin1Char('/') +
                                          Platform::PathCodec::decode("caf\xe9.txt")),
                 GitBadge::Untracked);
    }

    // Discarding the change of a file whose name is not UTF-8 reaches that file, not the
    // file whose name holds a real U+FFFD, which is what the name shows as.
    void anActionReachesTheNamedFileAndNotItsTwin()
    {
        Repo repo;
        const QByteArray top = QFile::encodeName(repo.top);
        const QByteArray named = top + "/caf\xe9.txt";
        const QByteArray twin = top + "/caf\xef\xbf\xbd.txt";
        for (const QByteArray &path : {named, twin})
            writeRaw(path, "committed\n");
        QVERIFY(repo.git({QStringLiteral("add"), QStringLiteral("-A")}));
        QVERIFY(repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                          QStringLiteral("both")}));
        for (const QByteArray &path : {named, twin})
            writeRaw(path, "changed\n");

        const auto done = processGitRunner()(gitArguments(
            repo.top,
            {QStringLiteral("checkout"), QStringLiteral("--"),
             QStringLiteral(":(literal)") + Platform::PathCodec::decode("caf\xe9.txt")},
            GitCall::Action));
        QVERIFY2(done, qPrintable(done ? QString() : done.error().message));
        QCOMPARE(readRaw(named), QByteArray("committed\n"));
        QCOMPARE(readRaw(twin), QByteArray("changed\n"));
    }

private:
    static void writeRaw(const QByteArray &path, const QByteArray &bytes)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    static QByteArray readRaw(const QByteArray &path)
    {
        QByteArray bytes(256, '\0');
        const int fd = ::open(path.constData(), O_RDONLY);
        const ssize_t got = fd >= 0 ? ::read(fd, bytes.data(), size_t(bytes.size())) : -1;
        if (fd >= 0)
            ::close(fd);
        bytes.truncate(std::max<ssize_t>(got, 0));
        return bytes;
    }

    // Alive and not merely waiting to be reaped.
    static bool isRunning(pid_t pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close > 0 && line.mid(close + 2, 1) != "Z";
    }
};

VEL_TEST_MAIN_CORE(TestGitSafety)
#include "test_git_safety.moc"
