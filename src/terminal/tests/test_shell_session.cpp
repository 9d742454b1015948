/*
 * Tests how ShellSession turns pseudo-terminal output into hook calls, screen lines and notify
 * requests, and how it turns text and dropped paths into bytes written back to the terminal.
 * FakeSession hands a fake terminal to the session and keeps a raw pointer to it, so a test can
 * push output bytes and read back what was written. HookLog records every hook as a tagged string,
 * so one comparison checks both which hooks fired and in what order. RealShell runs /bin/sh on a
 * real pseudo-terminal to check login-shell start-up and foreground-job tracking.
 */
#include "terminal/shell_session.h"

#include "platform/fake_pseudo_terminal.h"
#include "platform/pseudo_terminal.h"
#include "terminal/screen_text.h"

#include "testsupport/test_main.h"

#include <QTemporaryDir>

using namespace Terminal;
using namespace Qt::StringLiterals;

namespace {

// Records the hooks in the order they are called.
struct HookLog
{
    // Each hook appends one tagged entry, so a whole sequence of hook calls can be compared in one
    // step.
    QStringList events;

    void attach(ShellSession &session)
    {
        session.onBell = [this] { events.append(u"bell"_s); };
        // Row 0 is read when the hook runs, so the entry shows what the emulator holds after
        // parsing the chunk, e.g. "output:hi".
        session.onOutput = [this, &session] {
            events.append(u"output:"_s + session.emulator().rowText(0));
        };
        session.onOutputBytes = [this](const QByteArray &bytes) {
            events.append(u"bytes:"_s + QString::fromUtf8(bytes));
        };
        // A missing title shows as "-", and the fields are joined by "|", giving e.g.
        // "notify:Claude|Task complete|done".
        session.onNotifyRequest = [this](const TerminalNotifyRequest &request) {
            events.append(u"notify:"_s + request.title.value_or(u"-"_s) + u"|"_s + request.body +
                          u"|"_s + rawValue(request.kind));
        };
        session.onUserInput = [this] { events.append(u"input"_s); };
    }
};

struct FakeSession
{
    // Members initialise in declaration order, so this pointer exists before the session on the
    // next line takes ownership of it; the test keeps using it to drive the fake.
    Platform::FakePseudoTerminal *terminal = new Platform::FakePseudoTerminal;
    // 40 columns and 5 rows: the notice-line test depends on wrapping at 40, and the live-line
    // test depends on 5 rows.
    ShellSession session{std::unique_ptr<Platform::PseudoTerminal>(terminal), 40, 5};
    HookLog log;

    // Hooks are attached before start, so nothing the session reports during start-up is lost.
    FakeSession()
    {
        log.attach(session);
        (void)session.start({});
    }
};

// A real /bin/sh on a pseudo-terminal, reading no start-up files of the user.
struct RealShell
{
    // The folder serves as both the working directory and HOME; an empty ENV keeps sh from
    // sourcing a start-up file, and PS1 is a fixed "$ ".
    QTemporaryDir folder;
    ShellSession session{Platform::makePseudoTerminal(), 80, 24};

    RealShell()
    {
        Platform::PseudoTerminalStart start;
        start.program = u"/bin/sh"_s;
        start.workingDirectory = folder.path();
        start.environment = {u"ENV="_s, u"PS1=$ "_s, u"HOME="_s + folder.path()};
        QCOMPARE(session.start(start), 0);
    }
    ~RealShell() { session.terminal().close(std::chrono::milliseconds(500)); }

    // Searches the joined live screen, not the scrolled view, so the text can be anywhere among
    // the current rows.
    bool screenContains(const QString &text) const
    {
        return session.liveLines().join(u'\n').contains(text);
    }
};

} // namespace

class TestShellSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hooksFollowTheScreen();
    void notifySequencesBecomeRequests_data();
    void notifySequencesBecomeRequests();
    void droppedPathsAreTypedOrRefused();
    void liveLinesIgnoreTheViewsScrollPosition();
    void noticeLinesKeepCommandsWholeAndLeaveOutThePrompt();
    void realShellRunsAsLoginShellInItsFolder();
    void foregroundFollowsTheRunningJob();
};

// One output chunk containing BEL yields bell first, then output, then the raw bytes with BEL
// still in them; sending text fires the input hook and writes the bytes unchanged.
void TestShellSession::hooksFollowTheScreen()
{
    FakeSession fixture;
    fixture.terminal->pushOutput("hi\a");
    fixture.session.bridge().sendText(u"ls"_s);
    QCOMPARE(fixture.log.events,
             QStringList({u"bell"_s, u"output:hi"_s, u"bytes:hi\a"_s, u"input"_s}));
    QCOMPARE(fixture.terminal->written(), QByteArray("ls"));
}

void TestShellSession::noticeLinesKeepCommandsWholeAndLeaveOutThePrompt()
{
    FakeSession fixture;
    // The command wraps at 40 columns; its output has no line end, so the next prompt
    // follows on the same row.
    fixture.terminal->pushOutput("root@vm:~/Documents# printf 'bell rings here\\a'\r\n"
                                 "bell rings here\aroot@vm:~/Documents# ");
    // The prompt is 21 characters and the printf command 26, so 47 characters wrap past 40
    // columns, yet noticeLines gives the command as a single entry.
    const QString command = u"root@vm:~/Documents# printf 'bell rings here\\a'"_s;
    QCOMPARE(fixture.session.noticeLines().mid(0, 2), QStringList({command, u"bell rings here"_s}));
    // The two notice lines come back joined by a single space.
    QCOMPARE(lastMeaningfulLine(fixture.session.noticeLines(), 2, 180),
             command + u" bell rings here"_s);
    // While a job runs, what follows the bell is the job's and stays.
    fixture.terminal->setForegroundProcessGroup(77);
    QCOMPARE(fixture.session.noticeLines().at(1), u"bell rings hereroot@vm:~/Documents# "_s);
}

// Rows: a well-formed notify sequence ended by BEL; a payload that is not valid UTF-8, which
// yields no request; a non-notify 777 sequence ended by ESC backslash, which yields none either.
// The sequences draw nothing, so row 0 stays empty in every row.
void TestShellSession::notifySequencesBecomeRequests_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("events");
    // The notify event comes before the output and byte hooks for the same chunk.
    QTest::newRow("done request") << QByteArray("\x1b]777;notify;Claude;Task complete;done\x07")
                                  << QStringList{
                                         u"notify:Claude|Task complete|done"_s, u"output:"_s,
                                         u"bytes:\x1b]777;notify;Claude;Task complete;done\x07"_s};
    QTest::newRow("not UTF-8") << QByteArray("\x1b]777;notify;T;\xff\xfe\x07")
                               << QStringList{u"output:"_s,
                                              u"bytes:"_s + QString::fromUtf8(
                                                                "\x1b]777;notify;T;\xff\xfe\x07")};
    QTest::newRow("rejected by the parser")
        << QByteArray("\x1b]777;other;T;B\x1b\\")
        << QStringList{u"output:"_s, u"bytes:\x1b]777;other;T;B\x1b\\"_s};
}

void TestShellSession::notifySequencesBecomeRequests()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, events);
    FakeSession fixture;
    fixture.terminal->pushOutput(output);
    QCOMPARE(fixture.log.events, events);
}

// Each path is wrapped in single quotes with a trailing space, and an embedded quote becomes '\''
// (e.g. /tmp/it's gives '/tmp/it'\''s').
void TestShellSession::droppedPathsAreTypedOrRefused()
{
    FakeSession fixture;
    QVERIFY(fixture.session.typeDroppedPaths({u"/tmp/a b"_s, u"/tmp/it's"_s}));
    QCOMPARE(fixture.terminal->written(), QByteArray("'/tmp/a b' '/tmp/it'\\''s' "));
    QCOMPARE(fixture.log.events, QStringList{u"input"_s});

    fixture.terminal->clearWritten();
    fixture.log.events.clear();
    // If any path holds CR, DEL or the C1 control U+009B, the whole list is refused: nothing is
    // written and no input hook fires, even though /tmp/ok was fine.
    for (const QString &name : {u"/tmp/x\ry"_s, u"/tmp/x\u007fy"_s, u"/tmp/x\u009by"_s}) {
        QVERIFY(!fixture.session.typeDroppedPaths({u"/tmp/ok"_s, name}));
        QVERIFY(fixture.terminal->written().isEmpty());
        QVERIFY(fixture.log.events.isEmpty());
    }

    // A program that asked for bracketed paste gets the paths inside its markers.
    fixture.terminal->pushOutput("\x1b[?2004h");
    QVERIFY(fixture.session.typeDroppedPaths({u"/tmp/a"_s}));
    // The markers enclose the quoted path together with its trailing space.
    QCOMPARE(fixture.terminal->written(), QByteArray("\x1b[200~'/tmp/a' \x1b[201~"));
}

// Twelve lines, each ending in CRLF, on 5 rows leave 8, 9, 10 and 11 plus an empty cursor row, so
// the live screen starts at "8"; visibleLines(3) starts three lines earlier, at "5".
void TestShellSession::liveLinesIgnoreTheViewsScrollPosition()
{
    FakeSession fixture;
    for (int line = 0; line < 12; ++line)
        fixture.terminal->pushOutput(QByteArray::number(line) + "\r\n");
    QCOMPARE(fixture.session.liveLines().first(), u"8"_s);
    QCOMPARE(fixture.session.emulator().visibleLines(3).first(), u"5"_s);
}

void TestShellSession::realShellRunsAsLoginShellInItsFolder()
{
    RealShell shell;
    VEL_TRY_VERIFY(shell.session.isShellInForeground());
    // tr turns the brackets into braces, so "{-sh}" can only come from the output and never from
    // the echoed command line; the leading dash in $0 marks a login shell.
    shell.session.bridge().sendText(u"echo \"[$0] [$(pwd)]\" | tr [] {}\r"_s);
    const QString expected = u"{-sh} {"_s + shell.folder.path() + u"}"_s;
    VEL_TRY_VERIFY(shell.screenContains(expected));
}

void TestShellSession::foregroundFollowsTheRunningJob()
{
    RealShell shell;
    // Waits until the shell holds the foreground before typing.
    VEL_TRY_VERIFY(shell.session.isShellInForeground());
    // sleep keeps a job in the foreground for about a second, long enough for the check on the
    // next line to see it; $((40 + 2)) makes "42slept" appear only in the output.
    shell.session.bridge().sendText(u"sleep 1; echo $((40 + 2))slept\r"_s);
    VEL_TRY_VERIFY(!shell.session.isShellInForeground());
    VEL_TRY_VERIFY(shell.screenContains(u"42slept"_s));
    VEL_TRY_VERIFY(shell.session.isShellInForeground());
}

VEL_TEST_MAIN_CORE(TestShellSession)
#include "test_shell_session.moc"
