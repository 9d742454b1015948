#include "terminal/session_store.h"

#include "platform/fake_desktop_notifications.h"
#include "platform/fake_process_table.h"
#include "platform/fake_pseudo_terminal.h"
#include "platform/process_table.h"
#include "platform/pseudo_terminal.h"
#include "terminal/shell_session.h"
#include "terminal/terminal_notifier.h"

#include "fake_shells.h"

#include "testsupport/fake_clock.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

using namespace Terminal;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A process table whose readings wait until the test lets them go on, as a read of /proc
// does behind a process stuck in the kernel.
class HeldProcessTable final : public Platform::ProcessTable
{
public:
    QList<Platform::ProcessRecord> processes() const override
    {
        m_entered.release();
        m_release.acquire();
        return m_table.processes();
    }
    std::optional<QStringList> arguments(qint64 pid) const override
    {
        return m_table.arguments(pid);
    }
    std::optional<qint64> foregroundProcessGroup(int terminalDescriptor) const override
    {
        return m_table.foregroundProcessGroup(terminalDescriptor);
    }

    Platform::FakeProcessTable &table() { return m_table; }
    bool waitForReading() { return m_entered.tryAcquire(1, TestSupport::hangGuardMs); }
    void letReadingsGoOn() { m_release.release(1000); }

private:
    Platform::FakeProcessTable m_table;
    mutable QSemaphore m_entered;
    mutable QSemaphore m_release;
};

// A store whose shells are real /bin/sh processes on pseudo-terminals, reading no
// start-up files, with the real process table.
struct RealSessionStore
{
    QTemporaryDir root;
    std::shared_ptr<Platform::ProcProcessTable> processes =
        std::make_shared<Platform::ProcProcessTable>();
    TerminalSessionStore store{{shells(), processes}};

    TerminalSessionStore::SessionFactory shells()
    {
        return [this](const QString &folder) {
            auto session = std::make_unique<ShellSession>(Platform::makePseudoTerminal());
            Platform::PseudoTerminalStart start;
            start.program = u"/bin/sh"_s;
            // Not a login shell: the system's profile would run commands of its own.
            start.argumentZero = u"sh"_s;
            start.workingDirectory = folder;
            start.environment = {u"ENV="_s, u"PS1=$ "_s, u"HOME="_s + root.path()};
            if (session->start(start) != 0)
                qFatal("the shell did not start");
            return session;
        };
    }
    const QUuid tab = QUuid::createUuid();

    ~RealSessionStore() { store.terminateAll(); }

    QString folder(const QString &name) const
    {
        QDir(root.path()).mkpath(name);
        return root.path() + u'/' + name;
    }
    static void type(ShellSession &session, const char *line)
    {
        session.bridge().send(QByteArrayView(line));
    }
    bool runs(const ShellSession &session, const QString &command) const
    {
        const qint64 shell = session.terminal().childProcessId();
        const QList<Platform::ProcessRecord> records = processes->processes();
        return std::any_of(records.cbegin(), records.cend(), [&](const auto &record) {
            return record.session == shell && record.command == command;
        });
    }
    // The shell has started and waits at its prompt.
    static bool isAtPrompt(const ShellSession &session)
    {
        return session.isShellInForeground() && session.liveLines().join(u'\n').contains(u"$ ");
    }

    // Starts the folder's shell in the store and runs the command in its foreground;
    // null when the shell never got that far.
    ShellSession *runInForeground(TerminalSessionStore &target, const QString &folder,
                                  const char *command) const
    {
        ShellSession &shell = target.activate(tab, folder);
        if (!TestSupport::waitFor([&shell] { return isAtPrompt(shell); }))
            return nullptr;
        type(shell, command);
        if (!TestSupport::waitFor([&] { return target.isBusy(folder); }))
            return nullptr;
        return &shell;
    }
};

// A store of fake shells and a fake process table, told the time by a fake clock.
struct FakeSessionStore
{
    std::shared_ptr<Platform::FakeProcessTable> processes =
        std::make_shared<Platform::FakeProcessTable>();
    TestSupport::FakeClock clock;
    bool active = true;
    Testing::FakeShells shells;
    QHash<QString, Platform::FakePseudoTerminal *> &terminals = shells.terminals;
    TerminalSessionStore store{{
        shells.factory(),
        processes,
        nullptr,
        [this] { return clock.now(); },
        [this] { return active; },
        [] { return QDateTime::currentDateTimeUtc(); },
        &Testing::runAtOnce,
    }};

    // Puts a job of the given process group (and name) in the folder's foreground.
    void runJob(const QString &folder, qint64 group, const QString &name)
    {
        terminals.value(folder)->setForegroundProcessGroup(group);
        processes->add({group, group, Platform::FakePseudoTerminal::shellProcessId, name});
    }
};

} // namespace

class TestSessionStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keysNameOneSessionPerFolder();
    void aTabMoveClosesAnIdleShellAndKeepsABusyOne();
    void backgroundJobsKeepASession();
    void closingASessionEndsItsJob();
    void quittingHangsUpEveryShellAndWaitsForNone();
    void aClosedWindowsShellsGetTheirGraceWithoutWaiting();
    void pollPublishesActivityAndAITools();
    void runningProgramsAreWhatQuittingWouldEnd();
    void sortsPathsAsPeopleDo();
    void aBellBecomesOneNotificationAndAnUnreadCount();
    void unreadCountsAreKeptPerStore();
    void theProcessTableIsReadOffTheMainThread();
    void aReadingOutlivingItsStoreKeepsTheTable();
    void aShellStillStartingIsNoJobToKeep();
};

void TestSessionStore::keysNameOneSessionPerFolder()
{
    FakeSessionStore fake;
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    ShellSession &a = fake.store.activate(first, u"/home/user/a/"_s);
    QCOMPARE(&fake.store.activate(second, u"/home/user/b/../a"_s), &a);
    QCOMPARE(fake.store.liveSessions().size(), 1);
    QCOMPARE(fake.store.liveSessions().first().path, u"/home/user/a"_s);

    // The other tab still shows /home/user/a: moving one of them closes nothing.
    fake.store.activate(second, u"/home/user/b"_s);
    QVERIFY(fake.store.existingSession(u"/home/user/a"_s));
    QCOMPARE(fake.store.visiblePath(), u"/home/user/b"_s);
}

void TestSessionStore::aTabMoveClosesAnIdleShellAndKeepsABusyOne()
{
    RealSessionStore real;
    QSignalSpy closed(&real.store, &TerminalSessionStore::sessionClosed);
    const QString a = real.folder(u"a"_s), b = real.folder(u"b"_s), c = real.folder(u"c"_s);

    ShellSession &first = real.store.activate(real.tab, a);
    VEL_TRY_VERIFY(RealSessionStore::isAtPrompt(first));
    ShellSession &second = real.store.activate(real.tab, b);
    VEL_TRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toString(), TerminalSessionStore::sessionKey(a));
    QVERIFY(!real.store.existingSession(TerminalSessionStore::sessionKey(a)));

    VEL_TRY_VERIFY(RealSessionStore::isAtPrompt(second));
    RealSessionStore::type(second, "sleep 30\n");
    VEL_TRY_VERIFY(real.store.isBusy(b));
    ShellSession &third = real.store.activate(real.tab, c);
    QCOMPARE(closed.size(), 1);
    VEL_TRY_VERIFY(RealSessionStore::isAtPrompt(third));
    QVERIFY(real.store.existingSession(TerminalSessionStore::sessionKey(b)));

    // Closing every tab leaves the busy session listed.
    real.store.closeTabs({});
    VEL_TRY_COMPARE(real.store.liveSessions().size(), 1);
    QCOMPARE(real.store.liveSessions().first().path, TerminalSessionStore::sessionKey(b));
    QVERIFY(real.store.liveSessions().first().busy);
}

void TestSessionStore::backgroundJobsKeepASession()
{
    RealSessionStore real;
    const QString a = real.folder(u"a"_s), b = real.folder(u"b"_s);
    ShellSession &shell = real.store.activate(real.tab, a);
    VEL_TRY_VERIFY(RealSessionStore::isAtPrompt(shell));
    RealSessionStore::type(shell, "sleep 30 &\n");
    VEL_TRY_VERIFY(real.runs(shell, u"sleep"_s));
    VEL_TRY_VERIFY(shell.isShellInForeground());
    QVERIFY(!real.store.isBusy(a));

    // The idle shell of b is closed by the same reading that keeps a.
    ShellSession &other = real.store.activate(real.tab, b);
    VEL_TRY_VERIFY(RealSessionStore::isAtPrompt(other));
    real.store.closeTabs({});
    VEL_TRY_VERIFY(!real.store.existingSession(TerminalSessionStore::sessionKey(b)));
    QVERIFY(real.store.existingSession(TerminalSessionStore::sessionKey(a)));
}

void TestSessionStore::closingASessionEndsItsJob()
{
    RealSessionStore real;
    const QString a = real.folder(u"a"_s);
    ShellSession *shell = real.runInForeground(real.store, a, "sleep 30\n");
    QVERIFY(shell);
    QSignalSpy exited(&shell->terminal(), &Platform::PseudoTerminal::exited);

    real.store.closeSession(TerminalSessionStore::sessionKey(a));
    QVERIFY(real.store.liveSessions().isEmpty());
    QVERIFY(exited.wait(TestSupport::hangGuardMs));
}

// Ended: no process, or one that only waits to be reaped.
static bool processGone(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    const qsizetype afterName = fields.lastIndexOf(')');
    return afterName >= 0 && fields.mid(afterName + 2, 1) == "Z";
}

void TestSessionStore::quittingHangsUpEveryShellAndWaitsForNone()
{
    RealSessionStore real;
    // A job that ignores the hang-up keeps its shell waiting for it.
    ShellSession *shell =
        real.runInForeground(real.store, real.folder(u"a"_s), "trap '' HUP; sleep 30\n");
    QVERIFY(shell);
    const qint64 shellPid = shell->terminal().childProcessId();
    const qint64 job = *shell->terminal().foregroundProcessGroup();
    real.store.terminateAll();
    // Had quitting waited out the grace period, the shell would be gone by now; it is
    // killed once the grace is over, with nothing of the store left to do it.
    QVERIFY(!processGone(shellPid));
    QVERIFY(!real.store.existingSession(TerminalSessionStore::sessionKey(real.folder(u"a"_s))));
    VEL_TRY_VERIFY(processGone(shellPid) && processGone(job));
}

void TestSessionStore::aClosedWindowsShellsGetTheirGraceWithoutWaiting()
{
    RealSessionStore real;
    auto store = std::make_unique<TerminalSessionStore>(
        TerminalSessionStore::Services{real.shells(), real.processes});
    ShellSession *shell =
        real.runInForeground(*store, real.folder(u"a"_s), "trap '' HUP; sleep 30\n");
    QVERIFY(shell);
    const qint64 shellPid = shell->terminal().childProcessId();
    const qint64 job = *shell->terminal().foregroundProcessGroup();
    QElapsedTimer clock;
    clock.start();
    store.reset();
    // Had the store waited out the grace period, the shell would be gone by now.
    QVERIFY(!processGone(shellPid));
    VEL_TRY_VERIFY(processGone(shellPid) && processGone(job));
    QVERIFY(clock.elapsed() >= 1900);
}

void TestSessionStore::pollPublishesActivityAndAITools()
{
    FakeSessionStore fake;
    QSignalSpy changed(&fake.store, &TerminalSessionStore::liveSessionsChanged);
    fake.store.activate(QUuid::createUuid(), u"/p/tool"_s);
    fake.store.activate(QUuid::createUuid(), u"/p/build"_s);
    fake.store.activate(QUuid::createUuid(), u"/p/prompt"_s);
    fake.runJob(u"/p/tool"_s, 500, u"claude"_s);
    fake.runJob(u"/p/build"_s, 600, u"make"_s);
    fake.terminals.value(u"/p/build"_s)->pushOutput("compiling\r\n");
    fake.store.poll();

    using A = TerminalActivity;
    const QList<TerminalSessionInfo> expected{
        {u"/p/build"_s, true, false, false, A::Running},
        {u"/p/prompt"_s, false, false, false, A::Idle},
        {u"/p/tool"_s, true, true, false, A::Idle},
    };
    QCOMPARE(fake.store.liveSessions(), expected);
    QCOMPARE(fake.store.runningLLMCount(), 1);

    // A quiet poll announces nothing; silence turns the build idle.
    const qsizetype announcements = changed.size();
    fake.store.poll();
    QCOMPARE(changed.size(), announcements);
    fake.clock.advance(3s);
    fake.store.poll();
    QCOMPARE(fake.store.liveSessions().first().activity, A::Idle);
    QVERIFY(fake.store.liveSessions().first().busy);
}

// Quitting asks about these: every program in a shell's foreground, named by its command
// line (through a launcher to the AI tool it starts), or by the process's own name when
// its arguments cannot be read. A shell at its prompt runs nothing, and neither does one
// whose job has just ended.
void TestSessionStore::runningProgramsAreWhatQuittingWouldEnd()
{
    FakeSessionStore fake;
    for (const QString &folder :
         {u"/p/notes"_s, u"/p/site"_s, u"/p/ai"_s, u"/p/prompt"_s, u"/p/ended"_s})
        fake.store.activate(QUuid::createUuid(), folder);
    QCOMPARE(fake.store.runningPrograms(), QList<RunningProgram>());
    const qint64 shell = Platform::FakePseudoTerminal::shellProcessId;
    fake.terminals.value(u"/p/notes"_s)->setForegroundProcessGroup(700);
    fake.processes->add({700, 700, shell, u"vim"_s}, QStringList{u"/usr/bin/vim"_s, u"a.txt"_s});
    fake.runJob(u"/p/site"_s, 800, u"node"_s);
    fake.terminals.value(u"/p/ai"_s)->setForegroundProcessGroup(900);
    fake.processes->add({900, 900, shell, u"env"_s},
                        QStringList{u"env"_s, u"FOO=1"_s, u"claude"_s, u"-c"_s});
    fake.terminals.value(u"/p/ended"_s)->setForegroundProcessGroup(1000);
    QCOMPARE(fake.store.runningPrograms(), (QList<RunningProgram>{
                                               {u"/p/ai"_s, u"claude"_s},
                                               {u"/p/notes"_s, u"vim"_s},
                                               {u"/p/site"_s, u"node"_s},
                                           }));
}

void TestSessionStore::sortsPathsAsPeopleDo()
{
    FakeSessionStore fake;
    for (const QString &folder : {u"/w/project 10"_s, u"/w/Project 2"_s, u"/w/alpha"_s})
        fake.store.activate(QUuid::createUuid(), folder);
    QStringList paths;
    for (const TerminalSessionInfo &info : fake.store.liveSessions())
        paths.append(info.path);
    QCOMPARE(paths, (QStringList{u"/w/alpha"_s, u"/w/Project 2"_s, u"/w/project 10"_s}));
}

void TestSessionStore::aBellBecomesOneNotificationAndAnUnreadCount()
{
    FakeSessionStore fake;
    TestSupport::TempSettings settings;
    Platform::FakeDesktopNotifications desktop;
    TerminalNotifier notifier(desktop, settings.defaults);
    connectToNotifier(fake.store, notifier);
    QSignalSpy due(&fake.store, &TerminalSessionStore::notificationDue);
    QSignalSpy badge(&fake.store, &TerminalSessionStore::badgeChanged);
    const QUuid tab = QUuid::createUuid(), other = QUuid::createUuid();
    fake.store.activate(tab, u"/"_s);
    fake.store.userInput(u"/"_s);
    // The user looks at another folder's terminal in a second tab.
    fake.store.activate(other, u"/elsewhere"_s);

    fake.terminals.value(u"/"_s)->pushOutput("done\r\n\a");
    QCOMPARE(fake.store.unreadCount(), 1);
    QCOMPARE(fake.store.liveSessions().first().activity, TerminalActivity::AwaitingUser);
    QCOMPARE(badge.size(), 1);
    QCOMPARE(badge.first(), (QVariantList{1, 0}));

    fake.clock.advance(500ms);
    fake.store.fireDueNotifications();
    QCOMPARE(due.size(), 1);
    QCOMPARE(due.first().at(1).toString(), u"/"_s);
    QCOMPARE(desktop.notices().size(), 1);
    QCOMPARE(desktop.notices().first().body, u"done"_s);

    // Looking at it clears the mark and the badge.
    fake.store.activate(other, u"/"_s);
    QCOMPARE(fake.store.unreadCount(), 0);
    QCOMPARE(badge.last(), (QVariantList{0, 0}));
    // The notice went with the mark: clicking it now does nothing.
    QSignalSpy activated(&notifier, &TerminalNotifier::sessionActivated);
    desktop.click(1);
    QCOMPARE(activated.size(), 0);
}

void TestSessionStore::unreadCountsAreKeptPerStore()
{
    FakeSessionStore first, second;
    for (FakeSessionStore *fake : {&first, &second}) {
        fake->active = false;
        fake->store.activate(QUuid::createUuid(), u"/w"_s);
        fake->store.userInput(u"/w"_s);
    }
    first.terminals.value(u"/w"_s)->pushOutput("\a");
    QCOMPARE(first.store.unreadCount(), 1);
    QCOMPARE(second.store.unreadCount(), 0);
    second.terminals.value(u"/w"_s)->pushOutput("\a");
    QCOMPARE(first.store.unreadCount() + second.store.unreadCount(), 2);
}

// /proc can keep a reader waiting on the process it reads; the window never is: the
// poll publishes what it knows and again when the reading comes, and a tab moving away
// closes the idle shell it left once a reading shows that nothing else runs there.
void TestSessionStore::theProcessTableIsReadOffTheMainThread()
{
    std::shared_ptr<Platform::FakeProcessTable> processes =
        std::make_shared<Platform::FakeProcessTable>();
    Testing::FakeShells shells;
    TerminalSessionStore store({shells.factory(), processes});
    QSignalSpy closed(&store, &TerminalSessionStore::sessionClosed);
    const QUuid tab = QUuid::createUuid();
    store.activate(tab, u"/p/tool"_s);
    store.activate(QUuid::createUuid(), u"/p/idle"_s);
    // Every fake shell has the same process id; the tool's session is told apart so that
    // it keeps no other shell busy.
    shells.terminals.value(u"/p/tool"_s)->setForegroundProcessGroup(500);
    processes->add({500, 500, 501, u"claude"_s}, QStringList{u"claude"_s});
    store.poll();
    VEL_TRY_COMPARE(store.runningLLMCount(), 1);
    QCOMPARE(store.runningPrograms(), (QList<RunningProgram>{{u"/p/tool"_s, u"claude"_s}}));

    store.activate(tab, u"/p/other"_s);
    QVERIFY(store.existingSession(u"/p/tool"_s)); // busy: no reading needed to keep it
    store.closeTabs({tab});
    VEL_TRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toString(), u"/p/idle"_s);

    QVERIFY(processes->reads() > 0);
    QVERIFY(!processes->readers().contains(QThread::currentThread()));
}

// A shell the system has not started yet has nothing running: moving or closing its tab
// closes it without asking the process table, and it counts as no busy terminal.
// The store waits for a reading under way only a moment before it goes: the table that
// reading uses must stay until the reading ends.
void TestSessionStore::aReadingOutlivingItsStoreKeepsTheTable()
{
    auto table = std::make_shared<HeldProcessTable>();
    const std::weak_ptr<HeldProcessTable> watched = table;
    {
        Testing::FakeShells shells;
        TerminalSessionStore store({shells.factory(), table});
        store.activate(QUuid::createUuid(), u"/p/tool"_s);
        shells.terminals.value(u"/p/tool"_s)->setForegroundProcessGroup(500);
        table->table().add({500, 500, 501, u"make"_s}, QStringList{u"make"_s});
        store.poll();
        QVERIFY(table->waitForReading());
    }
    table.reset();
    QVERIFY(!watched.expired());
    watched.lock()->letReadingsGoOn();
    VEL_TRY_VERIFY(watched.expired());
}

void TestSessionStore::aShellStillStartingIsNoJobToKeep()
{
    FakeSessionStore fake;
    const QUuid tab = QUuid::createUuid();
    fake.store.activate(tab, u"/p/new"_s);
    Platform::FakePseudoTerminal *starting = fake.terminals.value(u"/p/new"_s);
    starting->setStarting(true);
    starting->setForegroundProcessGroup(std::nullopt);
    QVERIFY(!fake.store.isBusy(u"/p/new"_s));
    fake.store.poll();
    QVERIFY(!fake.store.liveSessions().first().busy);

    fake.store.activate(tab, u"/p/moved"_s);
    QVERIFY(!fake.store.existingSession(u"/p/new"_s));
    QCOMPARE(fake.processes->reads(), 0);
}

VEL_TEST_MAIN_CORE(TestSessionStore)
#include "test_session_store.moc"
