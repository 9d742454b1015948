#include "platform/pseudo_terminal.h"

#include "testsupport/test_main.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A /bin/sh on a real pseudo-terminal with everything it printed so far.
struct ShellFixture
{
    std::unique_ptr<Platform::PseudoTerminal> terminal = Platform::makePseudoTerminal();
    QByteArray output;

    ShellFixture()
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
    void childKeepsNoInheritedDescriptor();
    void foregroundFollowsTheRunningCommand();
    void resizeReachesTheChild();
    void exitIsReportedWithItsCode();
    void missingProgramEndsWith127();
    void closeKillsWhatIgnoresTheHangUp();
    void theShellHoldsItsTerminalWhenStartReturns();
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
    QVERIFY(shell.terminal->masterDescriptor() >= 0);

    // The arithmetic shows that the shell ran the line, not that the terminal echoed it.
    shell.type("echo \"r=$((40+2)) z=$0 t=$TERM c=$COLORTERM d=$(pwd)\"\n");
    const QByteArray expected = "r=42 z=-sh t=xterm-256color c=truecolor d=" +
                                QFile::encodeName(QDir(folder.path()).canonicalPath());
    QTRY_VERIFY2(shell.output.contains(expected), shell.output.constData());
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
    QTRY_VERIFY2(shell.output.contains(" =42"), shell.output.constData());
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
    QTRY_VERIFY(shell.terminal->isShellInForeground());
    shell.type("sleep 2\n");
    QTRY_VERIFY(!shell.terminal->isShellInForeground());
    QVERIFY(shell.terminal->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(shell.terminal->isShellInForeground(), 15000);
}

void TestPseudoTerminal::resizeReachesTheChild()
{
    ShellFixture shell;
    QCOMPARE(shell.start(), 0);
    shell.terminal->resize(123, 37);
    shell.type("echo \"size=$(stty size)\"\n");
    QTRY_VERIFY2(shell.output.contains("size=37 123"), shell.output.constData());
}

void TestPseudoTerminal::exitIsReportedWithItsCode()
{
    ShellFixture shell;
    QSignalSpy exited(shell.terminal.get(), &Platform::PseudoTerminal::exited);
    QCOMPARE(shell.start(), 0);
    shell.type("echo goodbye; exit 3\n");
    QTRY_COMPARE_WITH_TIMEOUT(exited.count(), 1, 15000);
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
    QTRY_COMPARE_WITH_TIMEOUT(exited.count(), 1, 15000);
    QCOMPARE(exited.at(0).at(0).value<Platform::PseudoTerminalExit>().exitCode, 127);
}

void TestPseudoTerminal::closeKillsWhatIgnoresTheHangUp()
{
    ShellFixture shell;
    QSignalSpy exited(shell.terminal.get(), &Platform::PseudoTerminal::exited);
    QCOMPARE(shell.start(), 0);
    shell.type("trap '' HUP; echo armed; exec sleep 100\n");
    QTRY_VERIFY(shell.output.contains("armed\r\n"));

    shell.terminal->close(100ms);
    QTRY_COMPARE_WITH_TIMEOUT(exited.count(), 1, 15000);
    QCOMPARE(exited.at(0).at(0).value<Platform::PseudoTerminalExit>().signalNumber, SIGKILL);
}

// The child leads its own session with the terminal as its controlling terminal before
// start() returns: a tab's terminal that moves never sees a shell without its terminal,
// which would count as one running a program.
void TestPseudoTerminal::theShellHoldsItsTerminalWhenStartReturns()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        ShellFixture shell;
        QCOMPARE(shell.start(), 0);
        QCOMPARE(shell.terminal->foregroundProcessGroup(), shell.terminal->childProcessId());
        QCOMPARE(qint64(getsid(pid_t(shell.terminal->childProcessId()))),
                 shell.terminal->childProcessId());
    }
}

VEL_TEST_MAIN_CORE(TestPseudoTerminal)
#include "test_pseudo_terminal.moc"
