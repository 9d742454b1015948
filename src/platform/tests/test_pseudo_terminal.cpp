#include "platform/child_reaper.h"
#include "platform/path_codec.h"
#include "platform/pseudo_terminal.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Starts children as the system does, but only once the test lets it: the system's
// start of a child waits a second and more under load. Keeps which thread started the
// child and which process it became.
class HeldStarter
{
public:
    Platform::ChildStarter starter()
    {
        return [this](const Platform::PseudoTerminalStart &start) {
            m_thread = QThread::currentThread();
            m_entered = true;
            {
                std::unique_lock lock(m_mutex);
                m_opened.wait(lock, [this] { return m_open; });
            }
            const Platform::StartedChild child = Platform::startOnPseudoTerminal(start);
            m_pid = child.pid;
            return child;
        };
    }
    void letGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }
    bool entered() const { return m_entered; }
    QThread *thread() const { return m_thread; }
    qint64 pid() const { return m_pid; }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    std::atomic<bool> m_entered{false};
    std::atomic<QThread *> m_thread{nullptr};
    std::atomic<qint64> m_pid{0};
};

bool processGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Gone, or only waiting for a parent to reap it.
bool hasEnded(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = file.readAll();
    const qsizetype afterName = fields.lastIndexOf(')');
    return afterName >= 0 && fields.mid(afterName + 2, 1) == "Z";
}

// A /bin/sh on a real pseudo-terminal with everything it printed so far.
// Whether the process runs sleep (none does before the child is known).
bool runsSleep(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    return pid > 0 && file.open(QIODevice::ReadOnly) && file.readAll() == "sleep\n";
}

struct ShellFixture
{
    std::unique_ptr<Platform::PseudoTerminal> terminal;
    QByteArray output;

    explicit ShellFixture(Platform::ChildStarter starter = Platform::startOnPseudoTerminal)
        : terminal(Platform::makePseudoTerminal(nullptr, std::move(starter)))
    {
        QObject::connect(terminal.get(), &Platform::PseudoTerminal::bytesReceived,
                         [this](const QByteArray &bytes) { output += bytes; });
    }

    int start(const QString &folder = QDir::tempPath())
    {
        Platform::PseudoTerminalStart start;
        start.program = QStringLiteral("/bin/sh");
        start.workingDirectory = folder;
        start.environment = {QStringLiteral("PS1=$ ")};
        return terminal->start(start);
    }

    void type(const char *line) { terminal->write(QByteArray(line)); }
};

} // namespace

class TestPseudoTerminal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loginShellChoice_data();
    void loginShellChoice();
    void shellRunsAsLoginShellWithTerminalEnvironment();
    void shellStartsInAFolderNamedWithBytesThatAreNotUtf8();
    void childKeepsNoInheritedDescriptor();
    void foregroundFollowsTheRunningCommand();
    void resizeReachesTheChild();
    void exitIsReportedWithItsCode();
    void missingProgramEndsWith127();
    void closeKillsWhatIgnoresTheHangUp();
    void aClosingShellLetGoOfIsKilledWhenItsGraceEnds_data();
    void aClosingShellLetGoOfIsKilledWhenItsGraceEnds();
    void aKilledChildIsReapedWithoutWaitingForIt();
    void theShellHoldsItsTerminalOnceItRuns();
    void theChildStartsOffTheOwningThread();
    void aTerminalClosedOrGoneWhileItsChildStartsEndsTheChild_data();
    void aTerminalClosedOrGoneWhileItsChildStartsEndsTheChild();
    void longOutputArrivesWholeInPiecesBetweenEvents();
};

void TestPseudoTerminal::loginShellChoice_data()
{
    QTest::addColumn<QString>("environmentShell");
    QTest::addColumn<QString>("accountShell");
    QTest::addColumn<QString>("expected");
    QTest::newRow("SHELL wins") << "/bin/zsh"
                                << "/bin/bash"
                                << "/bin/zsh";
    QTest::newRow("empty SHELL falls back to the account") << ""
                                                           << "/bin/bash"
                                                           << "/bin/bash";
    QTest::newRow("neither gives /bin/sh") << ""
                                           << ""
                                           << "/bin/sh";
}

void TestPseudoTerminal::loginShellChoice()
{
    QFETCH(QString, environmentShell);
    QFETCH(QString, accountShell);
    QFETCH(QString, expected);
    QCOMPARE(Platform::chooseLoginShell(environmentShell, accountShell), expected);
}

void TestPseudoTerminal::shellRunsAsLoginShellWithTerminalEnvironment()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ShellFixture shell;
    QCOMPARE(shell.start(folder.path()), 0);
    QVERIFY(shell.terminal->isRunning());
    VEL_TRY_VERIFY(shell.terminal->masterDescriptor() >= 0);

    // The arithmetic shows that the shell ran the line, not that the terminal echoed it.
    shell.type("echo \"r=$((40+2)) z=$0 t=$TERM c=$COLORTERM d=$(pwd)\"\n");
    const QByteArray expected = "r=42 z=-sh t=xterm-256color c=truecolor d=" +
                                QFile::encodeName(QDir(folder.path()).canonicalPath());
    VEL_TRY_VERIFY2(shell.output.contains(expected), shell.output.constData());
}

// Beside a folder whose name holds a real U+FFFD, which is what the name shows as.
void TestPseudoTerminal::shellStartsInAFolderNamedWithBytesThatAreNotUtf8()
{
    // Removed by bytes: the toolkit's own removal would leave these names behind.
    TestSupport::TempTree folder;
    QVERIFY(folder.isValid());
    const QByteArray root = QFile::encodeName(QDir(folder.root()).canonicalPath());
    QCOMPARE(::mkdir(QByteArray(root + "/caf\xe9").constData(), 0700), 0);
    QCOMPARE(::mkdir(QByteArray(root + "/caf\xef\xbf\xbd").constData(), 0700), 0);
    ShellFixture shell;
    QCOMPARE(shell.start(Platform::PathCodec::decode(QByteArray(root + "/caf\xe9"))), 0);

    shell.type("echo \"d=$(pwd)|\"\n");
    const QByteArray expected = "d=" + root + "/caf\xe9|";
    VEL_TRY_VERIFY2(shell.output.contains(expected), shell.output.constData());
}

void TestPseudoTerminal::childKeepsNoInheritedDescriptor()
{
    // A descriptor without close-on-exec, as a library might leave one.
    const int plain = open("/dev/null", O_RDONLY);
    QVERIFY(plain >= 0);
    const int high = fcntl(plain, F_DUPFD, 57);
    QCOMPARE(high, 57);

    ShellFixture shell;
    QCOMPARE(shell.start(), 0);
    // The shell names itself with a builtin and this process reads its descriptors: a
    // pipe or a listing run by the shell would hold descriptors of its own while it runs.
    shell.type("echo \"pid=$$ =$((6*7))\"\n");
    VEL_TRY_VERIFY2(shell.output.contains(" =42"), shell.output.constData());
    const qsizetype end = shell.output.lastIndexOf(" =42");
    const qsizetype begin = shell.output.lastIndexOf("pid=", end) + 4;
    const QByteArray pid = shell.output.mid(begin, end - begin);
    QVERIFY2(pid.toInt() > 0, pid.constData());
    const QStringList descriptors =
        QDir(QStringLiteral("/proc/%1/fd").arg(QString::fromLatin1(pid)))
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QVERIFY(descriptors.contains(QStringLiteral("0")));
    for (const QString &descriptor : descriptors)
        QVERIFY2(descriptor.toInt() <= 2 || descriptor.toInt() >= 10, qPrintable(descriptor));
    QVERIFY(!descriptors.contains(QStringLiteral("57")));
    ::close(plain);
    ::close(high);
}

void TestPseudoTerminal::foregroundFollowsTheRunningCommand()
{
    ShellFixture shell;
    QCOMPARE(shell.start(), 0);
    VEL_TRY_VERIFY(shell.terminal->isShellInForeground());
    shell.type("sleep 2\n");
    VEL_TRY_VERIFY(!shell.terminal->isShellInForeground());
    QVERIFY(shell.terminal->isRunning());
    VEL_TRY_VERIFY(shell.terminal->isShellInForeground());
}

void TestPseudoTerminal::resizeReachesTheChild()
{
    ShellFixture shell;
    QCOMPARE(shell.start(), 0);
    shell.terminal->resize(123, 37);
    shell.type("echo \"size=$(stty size)\"\n");
    VEL_TRY_VERIFY2(shell.output.contains("size=37 123"), shell.output.constData());
}

void TestPseudoTerminal::exitIsReportedWithItsCode()
{
    ShellFixture shell;
    QSignalSpy exited(shell.terminal.get(), &Platform::PseudoTerminal::exited);
    QCOMPARE(shell.start(), 0);
    shell.type("echo goodbye; exit 3\n");
    VEL_TRY_COMPARE(exited.count(), 1);
    const auto exit = exited.at(0).at(0).value<Platform::PseudoTerminalExit>();
    QCOMPARE(exit.exitCode, 3);
    QCOMPARE(exit.signalNumber, 0);
    QVERIFY(shell.output.contains("goodbye\r\n"));
    QVERIFY(!shell.terminal->isRunning());
    QCOMPARE(shell.terminal->masterDescriptor(), -1);
    QVERIFY(!shell.terminal->isShellInForeground());
}

void TestPseudoTerminal::missingProgramEndsWith127()
{
    auto terminal = Platform::makePseudoTerminal();
    QSignalSpy exited(terminal.get(), &Platform::PseudoTerminal::exited);
    Platform::PseudoTerminalStart start;
    start.program = QStringLiteral("/nonexistent/shell");
    QCOMPARE(terminal->start(start), 0);
    VEL_TRY_COMPARE(exited.count(), 1);
    QCOMPARE(exited.at(0).at(0).value<Platform::PseudoTerminalExit>().exitCode, 127);
}

void TestPseudoTerminal::closeKillsWhatIgnoresTheHangUp()
{
    ShellFixture shell;
    QSignalSpy exited(shell.terminal.get(), &Platform::PseudoTerminal::exited);
    QCOMPARE(shell.start(), 0);
    shell.type("trap '' HUP; echo armed; exec sleep 100\n");
    // Hung up before its exec, the shell would end on its own: it fails to give the
    // terminal back.
    VEL_TRY_VERIFY(runsSleep(shell.terminal->childProcessId()));

    shell.terminal->close(100ms);
    VEL_TRY_COMPARE(exited.count(), 1);
    QCOMPARE(exited.at(0).at(0).value<Platform::PseudoTerminalExit>().signalNumber, SIGKILL);
}

void TestPseudoTerminal::aClosingShellLetGoOfIsKilledWhenItsGraceEnds_data()
{
    QTest::addColumn<int>("graceMs");
    QTest::newRow("grace over") << 0;
    QTest::newRow("grace still running") << int(std::chrono::milliseconds(10min).count());
}

// Quitting hands a hung-up shell that ignores the hang-up to a watcher that outlives
// the terminal: nothing waits for its grace period, the shell and its job are killed
// once it is over and never before, and the shell is reaped.
void TestPseudoTerminal::aClosingShellLetGoOfIsKilledWhenItsGraceEnds()
{
    QFETCH(int, graceMs);
    const std::chrono::milliseconds grace(graceMs);
    ShellFixture shell;
    QCOMPARE(shell.start(), 0);
    shell.type("trap '' HUP; sleep 100\n");
    VEL_TRY_VERIFY(shell.terminal->foregroundProcessGroup().value_or(0) > 0 &&
                   !shell.terminal->isShellInForeground() &&
                   runsSleep(*shell.terminal->foregroundProcessGroup()));
    const qint64 pid = shell.terminal->childProcessId();
    const qint64 job = *shell.terminal->foregroundProcessGroup();

    shell.terminal->close(grace);
    const std::optional<Platform::ClosingChild> child = shell.terminal->letGoOfClosingChild();
    QVERIFY(child);
    QCOMPARE(child->pid, pid);
    QCOMPARE(child->foregroundGroup, job);
    Platform::killWhenGraceEnds({*child});
    shell.terminal.reset();

    if (grace > 1min) {
        QVERIFY(!processGone(pid));
        QVERIFY(runsSleep(job));
        ::kill(-pid_t(job), SIGKILL);
        ::kill(-pid_t(pid), SIGKILL);
    }
    VEL_TRY_VERIFY(processGone(pid));
    VEL_TRY_VERIFY(hasEnded(job));
}

// A child killed in a call that does not return (a mount that stopped answering) stays
// until the call ends: nothing may wait for it, and it is reaped once it goes.
void TestPseudoTerminal::aKilledChildIsReapedWithoutWaitingForIt()
{
    int held[2];
    QCOMPARE(::pipe(held), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(held[1]);
        char byte = 0;
        (void)!::read(held[0], &byte, 1);
        ::_exit(0);
    }
    ::close(held[0]);
    Platform::reapWhenEnded(child);
    QVERIFY(!processGone(child));

    ::close(held[1]);
    VEL_TRY_VERIFY(processGone(child));
}

// The child leads its own session with the terminal as its controlling terminal as soon
// as the terminal knows it: a tab's terminal that moves never sees a shell without its
// terminal, which would count as one running a program.
void TestPseudoTerminal::theShellHoldsItsTerminalOnceItRuns()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        ShellFixture shell;
        QCOMPARE(shell.start(), 0);
        VEL_TRY_VERIFY(!shell.terminal->isStarting());
        QCOMPARE(shell.terminal->foregroundProcessGroup(), shell.terminal->childProcessId());
        QCOMPARE(qint64(getsid(pid_t(shell.terminal->childProcessId()))),
                 shell.terminal->childProcessId());
    }
}

// A program printing without pause must not hold the event loop: its output comes in
// pieces small enough to parse within a frame, with the loop's timers running between
// them, and nothing is lost or reordered on the way, up to the end.
void TestPseudoTerminal::longOutputArrivesWholeInPiecesBetweenEvents()
{
    auto terminal = Platform::makePseudoTerminal();
    QByteArray output;
    qsizetype largest = 0;
    int turns = 0;
    int piecesAfterNoTurn = 0;
    int turnsAtLastPiece = -1;
    QObject::connect(terminal.get(), &Platform::PseudoTerminal::bytesReceived,
                     [&](const QByteArray &bytes) {
                         output += bytes;
                         largest = std::max(largest, bytes.size());
                         piecesAfterNoTurn += turns == turnsAtLastPiece ? 1 : 0;
                         turnsAtLastPiece = turns;
                     });
    QTimer everyTurn;
    QObject::connect(&everyTurn, &QTimer::timeout, [&] { ++turns; });
    everyTurn.start(0);
    QSignalSpy exited(terminal.get(), &Platform::PseudoTerminal::exited);
    // 40,000 lines of 100 bytes; the terminal turns each line feed into CR LF.
    const QByteArray text = QByteArray("0123456789").repeated(10).left(99);
    Platform::PseudoTerminalStart start;
    start.program = QStringLiteral("/bin/sh");
    start.arguments = {QStringLiteral("-c"),
                       QStringLiteral("i=0; while [ $i -lt 40 ]; do yes %1 | head -n 1000; "
                                      "i=$((i+1)); done; echo end")
                           .arg(QString::fromLatin1(text))};
    QCOMPARE(terminal->start(start), 0);
    VEL_TRY_COMPARE(exited.count(), 1);
    QCOMPARE(output.count(QByteArray(text + "\r\n")), 40 * 1000);
    QCOMPARE(output.size(), 40 * 1000 * (text.size() + 2) + 5);
    QVERIFY(output.endsWith("end\r\n"));
    QVERIFY2(largest <= 32 * 1024, QByteArray::number(largest).constData());
    // What is left when the program ends is read at once as it is reaped, which a busy
    // machine may put in the same turn as the piece before it: that one alone.
    QVERIFY2(piecesAfterNoTurn <= 1, QByteArray::number(piecesAfterNoTurn).constData());
}

// Starting a child waits for the system; the thread that owns the terminal goes on
// meanwhile, and what it wrote and the size it set reach the child once it runs.
void TestPseudoTerminal::theChildStartsOffTheOwningThread()
{
    HeldStarter held;
    ShellFixture shell(held.starter());
    QCOMPARE(shell.start(), 0);
    VEL_TRY_VERIFY(held.entered());
    QVERIFY(held.thread() != QThread::currentThread());
    QVERIFY(shell.terminal->isStarting());
    QVERIFY(shell.terminal->isRunning());
    QVERIFY(!shell.terminal->isShellInForeground());
    QCOMPARE(shell.terminal->childProcessId(), 0);
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    VEL_TRY_VERIFY(ticked);
    shell.terminal->resize(123, 37);
    shell.type("echo \"r=$((40+2)) size=$(stty size)\"\n");

    held.letGo();
    VEL_TRY_VERIFY2(shell.output.contains("r=42 size=37 123"), shell.output.constData());
    QVERIFY(!shell.terminal->isStarting());
    QCOMPARE(shell.terminal->childProcessId(), held.pid());
}

void TestPseudoTerminal::aTerminalClosedOrGoneWhileItsChildStartsEndsTheChild_data()
{
    QTest::addColumn<bool>("gone");
    QTest::newRow("a tab closed") << false;
    QTest::newRow("a session deleted") << true;
}

// Nothing waits for the start to end; a shell that comes after its terminal was closed
// or deleted is ended and reaped all the same, never left running unseen.
void TestPseudoTerminal::aTerminalClosedOrGoneWhileItsChildStartsEndsTheChild()
{
    QFETCH(bool, gone);
    HeldStarter held;
    ShellFixture shell(held.starter());
    QSignalSpy exited(shell.terminal.get(), &Platform::PseudoTerminal::exited);
    QCOMPARE(shell.start(), 0);
    VEL_TRY_VERIFY(held.entered());
    if (gone)
        shell.terminal.reset();
    else
        shell.terminal->close(2s);
    // A closed start is nothing to wait for at quitting.
    QVERIFY(gone || !shell.terminal->isRunning());

    held.letGo();
    VEL_TRY_VERIFY(held.pid() > 0);
    VEL_TRY_VERIFY(processGone(held.pid()));
    if (!gone)
        QCOMPARE(exited.count(), 1);
}

VEL_TEST_MAIN_CORE(TestPseudoTerminal)
#include "test_pseudo_terminal.moc"
