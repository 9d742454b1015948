/*
 * Checks how a terminal session store captures resume work, meaning the foreground job's command
 * line and its screen, and how ResumeWorkSaver saves the captures of every window. In the
 * fake-shell cases, runJob puts a process group in a session's foreground and a poll captures it.
 * Real shells in a temporary folder check quoting, replaying the old screen, and typing a command
 * only while the shell holds the foreground. Other cases check that saved work stays out of logs
 * and out of group or other permissions. They also check that a session waiting for its shell
 * survives tab closes and that the capture at quit reads no process table.
 */
#include "terminal/resume_work_saver.h"
#include "terminal/session_store.h"

#include "core/user_defaults.h"
#include "platform/fake_process_table.h"
#include "platform/fake_pseudo_terminal.h"
#include "platform/process_table.h"
#include "terminal/shell_session.h"

#include "fake_shell_store.h"
#include "real_shell.h"

#include "testsupport/fake_clock.h"
#include "testsupport/hang_guard.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <optional>

using namespace Terminal;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString captureFolderA = u"/home/me/projects/app"_s;
const QString captureFolderB = u"/home/me/notes"_s;

struct FakeStore : TestShells::FakeShellStore
{
    FakeStore() : FakeShellStore(QSize(40, 5)) {}
};

// Real shells in a temporary folder.
struct RealStore
{
    QTemporaryDir root;
    std::shared_ptr<Platform::ProcProcessTable> processes =
        std::make_shared<Platform::ProcProcessTable>();
    // Declared after root and processes, which the shell starter and the store's constructor use,
    // so both exist first.
    TerminalSessionStore store{{
        [this](const QString &folder) { return TestShells::startPlainShell(folder, root.path()); },
        processes,
    }};

    // The destructor body runs before any member is destroyed, and root is destroyed last, so the
    // shells end before their temporary folder goes.
    ~RealStore() { store.terminateAll(); }

    QString folder(const QString &name) const
    {
        // The folder is created so a shell can start in it.
        QDir(root.path()).mkpath(name);
        return root.path() + u'/' + name;
    }
    ShellSession &readyShell(const QString &name)
    {
        ShellSession &session = store.session(folder(name));
        // qFatal ends the run, since every later step assumes the shell is at its prompt.
        if (!TestSupport::waitFor([&] { return TestShells::showsLine(session, u"$ "_s); }))
            qFatal("the shell showed no prompt");
        return session;
    }
};

// Collects every message logged while it lives, every category switched on.
struct LogCapture
{
    // Static, so the captureless handler, a plain function pointer, can append to it.
    static inline QStringList s_messages;
    QtMessageHandler previous;

    LogCapture()
    {
        s_messages.clear();
        // Debug output of every category is switched on, so text reaching a log at any level is
        // caught.
        QLoggingCategory::setFilterRules(u"*.debug=true"_s);
        previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                      const QString &message) { s_messages.append(message); });
    }
    ~LogCapture()
    {
        // Handler and filter rules are restored when the capture goes out of scope, even after a
        // check returned early.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    bool mentions(const QString &text) const
    {
        return std::any_of(s_messages.cbegin(), s_messages.cend(),
                           [&](const QString &message) { return message.contains(text); });
    }
};

} // namespace

class TestResumeCapture : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aJobKeepsItsEntryForThirtySeconds();
    void whatIsNotCaptured_data();
    void whatIsNotCaptured();
    void savedWorkStaysInTheOwnerOnlyFileAndOutOfLogs();
    void everyWindowsWorkIsSavedTogether();
    void aSessionWaitingForResumeSurvivesTabChanges();
    void replayRunsAPlainCommandAfterTheOldScreen();
    void aQuotedCommandWaitsForReturn();
    void typedOnlyWhileTheShellHoldsTheForeground();
    void capturesARealJobWithQuoting();
    void aPassedDeadlineDoesNothing();
    void theCaptureAtQuitReadsNoTable();
};

void TestResumeCapture::aJobKeepsItsEntryForThirtySeconds()
{
    FakeStore f;
    ShellSession &session = f.store.session(captureFolderA);
    // The screen line and the job both come before the poll, so the first capture holds both.
    f.terminals.value(captureFolderA)->pushOutput("editing\r\n");
    f.runJob(captureFolderA, 77, {u"/usr/bin/vim"_s, u"my notes.txt"_s});
    f.store.poll();
    const QDateTime first = f.wallNow;
    // The argument with a space is quoted. The entry keeps the screen line, the poll's wall time
    // and the job's process group, 77.
    QCOMPARE(f.store.resumeWork().value(captureFolderA),
             (ResumeWorkEntry{
                 captureFolderA, u"/usr/bin/vim 'my notes.txt'"_s, {u"editing"_s}, first, 77}));

    // Ten seconds on, a poll keeps the old capture: same time, same screen, though "more" is now
    // on screen.
    session.emulator().feed("more\r\n");
    f.later(10s);
    f.store.poll();
    QCOMPARE(f.store.resumeWork().value(captureFolderA).at, first);
    QCOMPARE(f.store.resumeWork().value(captureFolderA).screen, QStringList{u"editing"_s});

    // At 31 seconds, past the thirty-second age, the poll takes a fresh capture with both lines
    // and the new time.
    f.later(21s);
    f.store.poll();
    QCOMPARE(f.store.resumeWork().value(captureFolderA).at, f.wallNow);
    QCOMPARE(f.store.resumeWork().value(captureFolderA).screen,
             (QStringList{u"editing"_s, u"more"_s}));

    // At quit a capture five seconds old is taken again.
    f.later(5s);
    // Unlike a poll, the final capture retakes an entry only five seconds old.
    f.store.captureFinalResumeWork();
    QCOMPARE(f.store.resumeWork().value(captureFolderA).at, f.wallNow);

    // Back at the prompt the entry goes.
    f.terminals.value(captureFolderA)
        ->setForegroundProcessGroup(Platform::FakePseudoTerminal::shellProcessId);
    f.store.poll();
    QVERIFY(f.store.resumeWork().isEmpty());
}

void TestResumeCapture::whatIsNotCaptured_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("captured");

    QTest::newRow("vim") << QStringList{u"vim"_s, u"notes.txt"_s} << true;
    QTest::newRow("git log") << QStringList{u"git"_s, u"log"_s} << false;
    QTest::newRow("less") << QStringList{u"less"_s, u"file.txt"_s} << false;
    // An escape or a line feed in any argument drops the whole job, as git and less are dropped.
    QTest::newRow("an escape in an argument") << QStringList{u"vim"_s, u"a\u001b[2Jb"_s} << false;
    QTest::newRow("a line feed in an argument") << QStringList{u"vim"_s, u"x\nrm -rf ~"_s} << false;
    // Launcher words such as env and its assignment stay in the captured command as typed.
    QTest::newRow("launchers kept as given")
        << QStringList{u"env"_s, u"FOO=1"_s, u"claude"_s} << true;
}

void TestResumeCapture::whatIsNotCaptured()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, captured);
    FakeStore f;
    f.store.session(captureFolderA);
    f.runJob(captureFolderA, 90, arguments);
    f.store.poll();
    QCOMPARE(f.store.resumeWork().contains(captureFolderA), captured);
    if (captured)
        QCOMPARE(f.store.resumeWork().value(captureFolderA).command, arguments.join(u' '));
}

void TestResumeCapture::savedWorkStaysInTheOwnerOnlyFileAndOutOfLogs()
{
    // Made first, so its handler is in place before the store and saver log anything, and removed
    // last.
    LogCapture logs;
    FakeStore f;
    TestSupport::TempSettings settings;
    f.store.session(captureFolderA);
    f.terminals.value(captureFolderA)->pushOutput("secret-screen-text\r\n");
    f.runJob(captureFolderA, 77, {u"vim"_s, u"plan.txt"_s});
    f.store.poll();
    ResumeWorkSaver saver(settings.defaults);
    saver.add(&f.store);
    // Deactivating the application makes the saver write the captured work to the settings.
    saver.applicationDeactivated();
    // Flushing and waiting for the background writes puts the saved key on disk before the file is
    // read.
    QVERIFY(settings.defaults.flush());
    QVERIFY(Core::BackgroundSaver::waitForWrites(settings.defaults.filePath()));

    QFile file(settings.defaults.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("terminalResumeWork"));
    // No group or other permission bit may be set, leaving the file readable and writable by its
    // owner only.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QCOMPARE(file.permissions() & others, QFileDevice::Permissions());
    std::optional<QList<ResumeWorkEntry>> loaded;
    ResumeWork::loadAll(settings.defaults, {}, this,
                        [&loaded](QList<ResumeWorkEntry> given) { loaded = std::move(given); });
    VEL_TRY_VERIFY(loaded);
    QCOMPARE(loaded->size(), 0); // the folder is not real
    // Neither the screen text nor the edited file's name may reach any log.
    QVERIFY(!logs.mentions(u"secret-screen-text"_s));
    QVERIFY(!logs.mentions(u"plan.txt"_s));
}

void TestResumeCapture::everyWindowsWorkIsSavedTogether()
{
    TestSupport::TempSettings settings;
    ResumeWorkSaver saver(settings.defaults);
    // Reads back the saved paths in stored order; a value that doesn't decode gives an empty list.
    const auto stored = [&settings] {
        QStringList paths;
        const auto entries = ResumeWork::decode(settings.defaults.data(ResumeWork::settingsKey));
        for (const ResumeWorkEntry &entry : entries.value_or(QList<ResumeWorkEntry>()))
            paths.append(entry.path);
        return paths;
    };
    FakeStore first;
    auto second = std::make_unique<FakeStore>();
    // One saver serves both windows' stores.
    for (FakeStore *window : {&first, second.get()})
        saver.add(&window->store);
    first.store.session(captureFolderA);
    first.runJob(captureFolderA, 70, {u"vim"_s, u"a"_s});
    second->store.session(captureFolderB);
    second->runJob(captureFolderB, 80, {u"vim"_s, u"b"_s});
    // Quitting reads no process table: the jobs are known from the windows' polls.
    first.store.poll();
    second->store.poll();
    saver.applicationQuitting();
    // Both windows' jobs land in one saved list, ordered by folder path, so the notes folder comes
    // before the projects one.
    QCOMPARE(stored(), (QStringList{captureFolderB, captureFolderA}));

    // A window closed while quitting keeps its jobs for the save at quit...
    saver.storeClosing(second->store);
    second.reset();
    saver.applicationQuitting();
    QCOMPARE(stored(), (QStringList{captureFolderB, captureFolderA}));
    // ...but not once the application has lived on.
    saver.applicationDeactivated();
    QCOMPARE(stored(), QStringList{captureFolderA});
}

void TestResumeCapture::aSessionWaitingForResumeSurvivesTabChanges()
{
    FakeStore f;
    const QUuid tab = QUuid::createUuid();
    f.store.session(captureFolderB);
    bool ran = false;
    // The callback is to run once the shell shows its prompt, with a deadline 20 s ahead on the
    // fake clock.
    f.store.whenShellReady(captureFolderB, f.clock.now() + 20s,
                           [&](ShellSession &) { ran = true; });
    f.store.activate(tab, captureFolderA);
    // Closing tabs closes idle sessions, but the pending callback keeps folderB's session open.
    f.store.closeTabs({});
    QVERIFY(f.store.existingSession(captureFolderB));

    // The prompt runs the callback. Once it has run, nothing holds the session, and the next
    // closeTabs closes it.
    f.terminals.value(captureFolderB)->pushOutput("$ ");
    VEL_TRY_VERIFY(ran);
    f.store.closeTabs({});
    QVERIFY(!f.store.existingSession(captureFolderB));
}

void TestResumeCapture::replayRunsAPlainCommandAfterTheOldScreen()
{
    RealStore r;
    ShellSession &session = r.store.session(r.folder(u"a"_s));
    std::optional<bool> typed;
    // A real store runs on the steady clock, so the deadline is taken from it.
    r.store.whenShellReady(r.folder(u"a"_s), std::chrono::steady_clock::now() + 10s,
                           [&](ShellSession &ready) {
                               typed = TerminalSessionStore::replayResumeWork(
                                   ready, {u"old output"_s}, u"echo resumed-ok"_s);
                           });
    VEL_TRY_VERIFY(typed.has_value());
    // replayResumeWork returns whether it typed the command.
    QVERIFY(*typed);
    VEL_TRY_VERIFY(TestShells::showsLine(session, u"resumed-ok"_s));
    const QStringList lines = session.liveLines();
    const qsizetype old = lines.indexOf(u"old output"_s);
    QVERIFY(old >= 0);
    // The old screen is written first, followed by a marker line, and its text is drawn dim.
    QCOMPARE(lines.at(old + 1), u"[Previous screen (up to here)]"_s);
    QCOMPARE(session.emulator().screen().line(int(old)).cell(0).attributes.has(CellStyle::Dim),
             true);
}

void TestResumeCapture::aQuotedCommandWaitsForReturn()
{
    RealStore r;
    ShellSession &session = r.readyShell(u"a"_s);
    // A quoted command needs review, so it is typed but not run, and Return is left to the user.
    QVERIFY(TerminalSessionStore::replayResumeWork(session, {}, u"echo 'x  y'"_s));
    VEL_TRY_VERIFY(session.liveLines().join(u'\n').contains(u"echo 'x  y'"_s));
    // What the user types next joins the same line, and their Return runs it whole: a
    // command run on its own would have printed "x  y" and left "more" a command of its own.
    session.bridge().send(" more\r");
    VEL_TRY_VERIFY(TestShells::showsLine(session, u"x  y more"_s));
    QVERIFY(!TestShells::showsLine(session, u"x  y"_s));
}

void TestResumeCapture::typedOnlyWhileTheShellHoldsTheForeground()
{
    RealStore r;
    ShellSession &session = r.readyShell(u"a"_s);
    QVERIFY(session.isShellInForeground());
    // While sleep holds the foreground, replay refuses and types nothing.
    session.bridge().send("sleep 2; echo slept\r");
    VEL_TRY_VERIFY(!session.isShellInForeground());
    QVERIFY(!TerminalSessionStore::replayResumeWork(session, {}, u"echo never-typed"_s));
    VEL_TRY_VERIFY(TestShells::showsLine(session, u"slept"_s));
    VEL_TRY_VERIFY(session.isShellInForeground());
    // After sleep ends, the refused command is still absent: it was not held back to be typed
    // later.
    QVERIFY(!session.liveLines().join(u'\n').contains(u"never-typed"_s));
    // A command holding a control character is never typed.
    QVERIFY(!TerminalSessionStore::replayResumeWork(session, {}, u"echo a\u0003b"_s));
}

void TestResumeCapture::capturesARealJobWithQuoting()
{
    RealStore r;
    ShellSession &session = r.readyShell(u"a"_s);
    // The argument holding a space and a semicolon must be captured quoted exactly as typed.
    session.bridge().send("sh -c 'sleep 5; true'\r");
    VEL_TRY_VERIFY(!session.isShellInForeground());
    VEL_TRY_VERIFY(session.liveLines().join(u'\n').contains(u"sh -c"_s));
    // Polls until the system's process table shows the job and one entry is captured.
    VEL_TRY_VERIFY((r.store.poll(), r.store.resumeWork().size() == 1));
    const ResumeWorkEntry entry = r.store.resumeWork().value(r.folder(u"a"_s));
    QCOMPARE(entry.command, u"sh -c 'sleep 5; true'"_s);
    QVERIFY(entry.screen.join(u'\n').contains(u"sh -c"_s));
    // 0x03 is Ctrl-C, which ends the job. Once the shell holds the foreground again, the next poll
    // drops the entry.
    session.bridge().send("\x03");
    VEL_TRY_VERIFY(session.isShellInForeground());
    r.store.poll();
    QVERIFY(r.store.resumeWork().isEmpty());
}

void TestResumeCapture::aPassedDeadlineDoesNothing()
{
    FakeStore f;
    f.store.session(captureFolderA);
    bool ran = false;
    // The deadline has already passed by a second when it is registered.
    f.store.whenShellReady(captureFolderA, f.clock.now() - 1s, [&](ShellSession &) { ran = true; });
    // Clears earlier writes, so the check below sees only writes caused by the prompt.
    f.terminals.value(captureFolderA)->clearWritten();
    // The prompt comes after the deadline: nothing waits for it any more, so the session
    // closes as any idle one does (one still waiting for its shell would be kept).
    f.terminals.value(captureFolderA)->pushOutput("$ ");
    QCoreApplication::processEvents();
    QVERIFY(!ran);
    QVERIFY(f.terminals.value(captureFolderA)->written().isEmpty());
    f.store.closeTabs({});
    QVERIFY(!f.store.existingSession(captureFolderA));
}

// Closing and quitting wait for nothing outside the process: the capture uses what the
// polls and the question whether to quit read, and reads the process table no more.
void TestResumeCapture::theCaptureAtQuitReadsNoTable()
{
    FakeStore f;
    f.store.session(captureFolderA);
    f.store.session(captureFolderB);
    f.runJob(captureFolderA, 77, {u"vim"_s, u"a.txt"_s});
    f.store.poll();
    // A job no poll has seen: only the question whether to quit reads about it.
    f.runJob(captureFolderB, 88, {u"vim"_s, u"b.txt"_s});
    QCOMPARE(f.store.runningPrograms().size(), 2);
    // The reads so far are the baseline; the final capture must add none and still record both
    // jobs.
    const int reads = f.processes->reads();
    f.store.captureFinalResumeWork();
    QCOMPARE(f.processes->reads(), reads);
    QCOMPARE(f.store.resumeWork().value(captureFolderA).command, u"vim a.txt"_s);
    QCOMPARE(f.store.resumeWork().value(captureFolderB).command, u"vim b.txt"_s);
}

VEL_TEST_MAIN_CORE(TestResumeCapture)
#include "test_resume_capture.moc"
