/*
 * Tests the parsing of /proc stat lines and NUL-separated command lines, then a ProcProcessTable
 * that reads either a temporary folder laid out like /proc or the real /proc. The data-driven
 * slots feed each row to parseProcessStat or parseCommandLine and compare the result with an
 * expected record or argument list. The folder tests show which entries the table lists and how
 * hasOtherSessionProcesses decides: it uses a shell's task children list when one exists, and
 * otherwise reads the whole table.
 */
#include "platform/process_table.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Platform;
using namespace Qt::StringLiterals;

// Lets QTest columns and QFETCH hold an optional record, so a row can expect either a record or a
// refusal.
Q_DECLARE_METATYPE(std::optional<Platform::ProcessRecord>)

class TestProcessTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statLines_data();
    void statLines();
    void commandLines_data();
    void commandLines();
    void readsAFolderLaidOutLikeProc();
    void readsThisProcessFromProc();
    void aShellsJobsAreItsChildren();
};

void TestProcessTable::statLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<std::optional<ProcessRecord>>("expected");

    // The fields used are pid, name in parentheses, state, parent, group and session: here pid
    // 812, group 812, session 812.
    QTest::newRow("plain") << "812 (zsh) S 800 812 812 34816 900 4194560"_ba
                           << std::optional(ProcessRecord{812, 812, 812, u"zsh"_s});
    // The name runs to the last ')', so "a) b (c)" is the name, followed by state R, parent 1,
    // group 70 and session 60.
    QTest::newRow("name with spaces and parentheses")
        << "77 (a) b (c)) R 1 70 60 0"_ba
        << std::optional(ProcessRecord{77, 70, 60, u"a) b (c)"_s});
    // Empty parentheses give a null name, not a refusal.
    QTest::newRow("empty name") << "5 () S 1 5 5 0"_ba
                                << std::optional(ProcessRecord{5, 5, 5, QString()});
    QTest::newRow("no closing parenthesis")
        << "5 (zsh S 1 5 5 0"_ba << std::optional<ProcessRecord>();
    // The line stops before the group and session fields, so no record can be built.
    QTest::newRow("cut after the name") << "5 (zsh) S 1"_ba << std::optional<ProcessRecord>();
    QTest::newRow("pid not a number") << "x (zsh) S 1 5 5 0"_ba << std::optional<ProcessRecord>();
    QTest::newRow("group not a number") << "5 (zsh) S 1 g 5 0"_ba << std::optional<ProcessRecord>();
    QTest::newRow("empty") << QByteArray() << std::optional<ProcessRecord>();
}

void TestProcessTable::statLines()
{
    QFETCH(QByteArray, line);
    QFETCH(std::optional<ProcessRecord>, expected);
    QCOMPARE(parseProcessStat(line), expected);
}

void TestProcessTable::commandLines_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QStringList>("expected");

    // The trailing NUL ends "NONE" and adds no empty argument after it.
    QTest::newRow("terminated") << QByteArray("vim\0-u\0NONE\0", 12)
                                << QStringList{u"vim"_s, u"-u"_s, u"NONE"_s};
    QTest::newRow("last without NUL")
        << QByteArray("node\0cli.js", 11) << QStringList{u"node"_s, u"cli.js"_s};
    // Two NULs in a row keep an empty argument between "echo" and "x".
    QTest::newRow("empty argument kept")
        << QByteArray("echo\0\0x\0", 8) << QStringList{u"echo"_s, QString(), u"x"_s};
    QTest::newRow("gone or kernel thread") << QByteArray() << QStringList();
    // A byte that is not UTF-8 becomes U+FFFD rather than failing the parse.
    QTest::newRow("not UTF-8") << QByteArray("a\xff\0", 3) << QStringList{u"a\uFFFD"_s};
}

void TestProcessTable::commandLines()
{
    QFETCH(QByteArray, block);
    QFETCH(QStringList, expected);
    QCOMPARE(parseCommandLine(block), expected);
}

void TestProcessTable::readsAFolderLaidOutLikeProc()
{
    TestSupport::TempTree proc;
    proc.file(u"10/stat"_s, "10 (sh) S 1 10 10 0");
    proc.file(u"10/cmdline"_s, QByteArray("-sh\0", 4));
    // A stat that does not parse drops pid 11 from the list.
    proc.file(u"11/stat"_s, "garbage");
    // "self" holds pid 10's line but is not listed a second time, and "meminfo" is a file, not a
    // process.
    proc.file(u"self/stat"_s, "10 (sh) S 1 10 10 0");
    proc.file(u"meminfo"_s, "MemTotal: 1 kB");

    const ProcProcessTable table(proc.root());
    QCOMPARE(table.processes(), (QList<ProcessRecord>{{10, 10, 10, u"sh"_s}}));
    QCOMPARE(table.arguments(10), QStringList{u"-sh"_s});
    // Pid 12 has no folder, which gives nullopt rather than an empty list.
    QCOMPARE(table.arguments(12), std::nullopt);
    QCOMPARE(table.foregroundProcessGroup(-1), std::nullopt);
}

void TestProcessTable::readsThisProcessFromProc()
{
    // Built with no root, the table reads the real /proc.
    const ProcProcessTable table;
    const qint64 self = getpid();
    const QList<ProcessRecord> records = table.processes();
    const auto found = std::find_if(records.cbegin(), records.cend(),
                                    [self](const ProcessRecord &r) { return r.pid == self; });
    QVERIFY(found != records.cend());
    QCOMPARE(found->processGroup, qint64(getpgrp()));
    QCOMPARE(found->session, qint64(getsid(0)));
    // The kernel keeps 15 bytes of the executable's name.
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCOMPARE(found->command, name.left(15));

    const std::optional<QStringList> arguments = table.arguments(self);
    QVERIFY(arguments);
    // The first argument may be a full path, so only its file name is compared.
    QCOMPARE(QFileInfo(arguments->value(0)).fileName(), name);
}

// The kernel's list of a shell's children answers whether jobs run in its session;
// without that list the whole table is read.
void TestProcessTable::aShellsJobsAreItsChildren()
{
    TestSupport::TempTree proc;
    proc.file(u"10/stat"_s, "10 (sh) S 1 10 10 0");
    proc.file(u"10/task/10/children"_s, "");
    // Sleep is in session 10, but sh's children list is empty, so it does not count for 10.
    proc.file(u"12/stat"_s, "12 (sleep) S 1 12 10 0");
    proc.file(u"20/stat"_s, "20 (zsh) S 1 20 20 0");
    // Listing 21 is enough, even with no stat for 21.
    proc.file(u"20/task/20/children"_s, "21 ");
    proc.file(u"30/stat"_s, "30 (sh) S 1 30 30 0");
    proc.file(u"31/stat"_s, "31 (vim) S 30 31 30 0");
    const ProcProcessTable table(proc.root());
    QVERIFY(!table.hasOtherSessionProcesses(10)); // an orphan of a subshell is no job
    QVERIFY(table.hasOtherSessionProcesses(20));
    QVERIFY(table.hasOtherSessionProcesses(30)); // no list of children: the table
    // Pid 12 has no children list, and no record in the table names 12 as its session.
    QVERIFY(!table.hasOtherSessionProcesses(12));

    // This process has a child while one runs.
    const ProcProcessTable live;
    const pid_t child = fork();
    if (child == 0) {
        // The child waits in pause() until it is killed. _exit skips the test framework's teardown
        // in the copy.
        pause();
        _exit(0);
    }
    QVERIFY(child > 0);
    // The result is kept, and checked only after the child is killed and reaped, so a failing
    // check leaves no child behind.
    const bool seen = live.hasOtherSessionProcesses(getpid());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    QVERIFY(seen);
}

VEL_TEST_MAIN_CORE(TestProcessTable)
#include "test_process_table.moc"
