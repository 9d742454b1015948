/*
 * Checks how RemoteSessionSource exposes a terminal session store to a remote viewer. It lists the
 * store's live sessions with their size, busy, visible and activity fields. It resizes a session
 * only within bounds and remembers the window's size so it can be put back. It passes remote input
 * to the session's send path without logging the typed text. It draws the live screen as escape
 * sequences. Most cases use the fixture's fake shells; the last starts a real shell in a temporary
 * home folder.
 */
#include "terminal/remote_session_source.h"

#include "platform/fake_process_table.h"
#include "platform/fake_pseudo_terminal.h"
#include "platform/process_table.h"
#include "terminal/emulator.h"
#include "terminal/screen_snapshot.h"
#include "terminal/session_store.h"
#include "terminal/shell_session.h"

#include "fake_shell_store.h"
#include "real_shell.h"

#include "testsupport/test_main.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

using namespace Terminal;
using namespace Qt::StringLiterals;

namespace {

const QString folderA = u"/home/me/projects/app"_s;
const QString folderB = u"/home/me/notes"_s;

// A store of fake shells of 80 by 24 and its remote source.
struct Fixture : TestShells::FakeShellStore
{
    // The source is built from the inherited store, which the base class constructs first, so it
    // sees every session the fixture opens.
    Terminal::RemoteSessionSource source{store};
};

// Written by the message handler in the input test. A handler passed as a plain function pointer
// can't capture a local, so the list lives at namespace scope.
QStringList s_logged;

} // namespace

class TestRemoteSessionSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsLiveSessionsWithSizesAndWords();
    void resizeBounds_data();
    void resizeBounds();
    void restoreGivesBackTheWindowsSize();
    void inputGoesThroughTheSendPathAndIsNotLogged();
    void snapshotOfARealColouredShell();
};

void TestRemoteSessionSource::listsLiveSessionsWithSizesAndWords()
{
    Fixture f;
    const QUuid tab = QUuid::createUuid();
    // folderB is opened directly and folderA through a tab, so only folderA is expected to be
    // visible; the listing is expected with folderB first.
    f.store.session(folderB);
    f.store.activate(tab, folderA);
    // A foreground process group other than the shell's makes folderB count as busy. The poll lets
    // the store read it before the listing.
    f.terminals.value(folderB)->setForegroundProcessGroup(77);
    f.store.poll();
    const QList<Core::RemoteTerminalInfo> sessions = f.source.remoteSessions();
    QCOMPARE(sessions.size(), 2);
    QCOMPARE(sessions[0].path, folderB);
    QCOMPARE(sessions[0].busy, true);
    QCOMPARE(sessions[0].visible, false);
    // Busy and still "idle": the busy flag and the activity word are separate fields.
    QCOMPARE(sessions[0].activity, u"idle"_s);
    QCOMPARE(sessions[1].path, folderA);
    QCOMPARE(sessions[1].visible, true);
    QCOMPARE(sessions[1].cols, 80);
    QCOMPARE(sessions[1].rows, 24);

    // Only these three words are checked here; the idle word is checked through the listing above.
    QCOMPARE(RemoteSessionSource::activityWord(TerminalActivity::Running), u"working"_s);
    QCOMPARE(RemoteSessionSource::activityWord(TerminalActivity::AwaitingUser), u"waiting"_s);
    QCOMPARE(RemoteSessionSource::activityWord(TerminalActivity::Finished), u"done"_s);

    // A closed session is neither listed nor drawn.
    f.store.closeSession(folderB);
    QCOMPARE(f.source.remoteSessions().size(), 1);
    QVERIFY(f.source.remoteSnapshot(folderB).isEmpty());
}

void TestRemoteSessionSource::resizeBounds_data()
{
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("applied");

    // Accepted sizes run from 20 by 5 up to 1000 by 500, both ends included; one step past either
    // limit on either axis is refused.
    QTest::newRow("too small") << 10 << 3 << false;
    QTest::newRow("columns too few") << 19 << 30 << false;
    QTest::newRow("smallest") << 20 << 5 << true;
    QTest::newRow("largest") << 1000 << 500 << true;
    QTest::newRow("too many columns") << 1001 << 30 << false;
    QTest::newRow("too many rows") << 100 << 501 << false;
    // Values near the int limit are refused like any other size past the bounds.
    QTest::newRow("absurd") << 2000000000 << 2000000000 << false;
    // Asking for the size the session already has counts as not applied, so no original size is
    // remembered.
    QTest::newRow("the current size") << 80 << 24 << false;
}

void TestRemoteSessionSource::resizeBounds()
{
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(bool, applied);
    Fixture f;
    f.store.session(folderA);
    f.source.remoteResize(folderA, cols, rows);
    // A refused size leaves the fixture's 80 by 24. An applied one changes the session's size, and
    // the source records the earlier size.
    QCOMPARE(f.size(folderA), applied ? QSize(cols, rows) : QSize(80, 24));
    QCOMPARE(f.source.originalSize(folderA).has_value(), applied);
    if (applied)
        QCOMPARE(f.terminals.value(folderA)->resizes().last(), QSize(cols, rows));
}

void TestRemoteSessionSource::restoreGivesBackTheWindowsSize()
{
    Fixture f;
    f.store.session(folderA);
    // Restoring with nothing remembered leaves 80 by 24 as it is.
    f.source.remoteRestoreSize(folderA);
    QCOMPARE(f.size(folderA), QSize(80, 24));

    // Two resizes in a row keep the first remembered size, 80 by 24, not the 50 by 20 in between,
    // so restore returns to the window's size.
    f.source.remoteResize(folderA, 50, 20);
    f.source.remoteResize(folderA, 60, 25);
    QCOMPARE(f.size(folderA), QSize(60, 25));
    f.source.remoteRestoreSize(folderA);
    QCOMPARE(f.size(folderA), QSize(80, 24));
    // A restore also clears the remembered size.
    QVERIFY(!f.source.originalSize(folderA));

    // Closing forgets the remembered size; the folder's next session starts afresh.
    f.source.remoteResize(folderA, 50, 20);
    f.store.closeSession(folderA);
    QVERIFY(!f.source.originalSize(folderA));
    f.store.session(folderA);
    f.source.remoteRestoreSize(folderA);
    QCOMPARE(f.size(folderA), QSize(80, 24));
}

void TestRemoteSessionSource::inputGoesThroughTheSendPathAndIsNotLogged()
{
    Fixture f;
    f.store.session(folderA);
    // Switches on the application's logging categories, so that any log line holding the typed
    // bytes would reach the handler.
    QLoggingCategory::setFilterRules(u"com.tessaline.app.*=true"_s);
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            s_logged.append(message);
        });
    // The log is expected to carry the carriage return as ctl=[0d] while the printable text stays
    // out of it.
    f.source.remoteInput(folderA, "hunter2-typed\r");
    // folderB has no session, so this checks that remote input never opens one.
    f.source.remoteInput(folderB, "elsewhere\r");
    // The handler and filter rules are put back before any check, so a failing check can't leave
    // logging redirected for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QCOMPARE(f.terminals.value(folderA)->written(), QByteArray("hunter2-typed\r"));
    QVERIFY(!f.store.existingSession(folderB));
    const QString all = s_logged.join(u'\n');
    QVERIFY(!all.contains(u"hunter2"_s));
    QVERIFY(all.contains(u"send ctl=[0d]"_s));
}

void TestRemoteSessionSource::snapshotOfARealColouredShell()
{
    // A 40 by 8 shell started in a temporary home with the system's process table, so the
    // foreground checks read real process state.
    QTemporaryDir home;
    std::shared_ptr<Platform::ProcProcessTable> processes =
        std::make_shared<Platform::ProcProcessTable>();
    TerminalSessionStore store{{
        [&](const QString &folder) {
            return TestShells::startPlainShell(folder, home.path(), 40, 8);
        },
        processes,
    }};
    RemoteSessionSource source(store);
    ShellSession &session = store.session(home.path());
    // Typed before the shell has set up its terminal, the line could be flushed away.
    VEL_TRY_VERIFY(TestShells::showsLine(session, u"$ "_s));
    // printf emits bold red text and a 256-colour background. The check below waits for the output
    // line, not for the echoed command.
    session.bridge().send("printf '\\033[1;31mred\\033[0m \\033[48;5;208mbg\\033[0m\\n'\r");
    VEL_TRY_VERIFY(TestShells::showsLine(session, u"red bg"_s));
    // The shell holding the foreground again means printf has finished before the snapshot is
    // taken.
    VEL_TRY_VERIFY(session.isShellInForeground());
    // Scroll-back and a view's scroll position play no part: the live screen is sent.
    const QByteArray snapshot = source.remoteSnapshot(home.path());
    // Each styled run starts with a reset, 0;, before its own attributes.
    QVERIFY(snapshot.contains("\x1b[0;1;31mred\x1b[0m \x1b[0;48;5;208mbg"));

    // A fresh emulator of the same size fed only the snapshot must show the same lines and cursor,
    // so the snapshot alone redraws the screen.
    Emulator redrawn(40, 8);
    redrawn.feed(snapshot);
    QCOMPARE(redrawn.visibleLines(), session.liveLines());
    QCOMPARE(redrawn.cursorRow(), session.emulator().cursorRow());
    QCOMPARE(redrawn.cursorColumn(), session.emulator().cursorColumn());
    store.terminateAll();
}

VEL_TEST_MAIN_CORE(TestRemoteSessionSource)
#include "test_remote_session_source.moc"
