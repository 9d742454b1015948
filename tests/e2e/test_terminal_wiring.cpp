// The terminals in the assembled windows: commands reach one window's terminal, a
// notification of an unshown session marks it and its click brings it back, and the
// sessions of closed tabs end unless they still have work.
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "platform/fake_desktop_notifications.h"
#include "platform/fake_pseudo_terminal.h"
#include "platform/launcher_badge.h"
#include "terminal/shell_session.h"
#include "terminal/ui/bell_terminal_view.h"
#include "terminal/ui/terminal_pane.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using Platform::FakePseudoTerminal;
using TestSupport::WindowFixture;
using Window::Ui::MainWindow;

class TestTerminalWiring : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void sendingAndClearingActInTheKeyWindowOnly();
    void activatingASessionGoesToTheWindowHoldingIt();
    void anUnshownSessionNotifiesAndItsClickBringsItBack();
    void aSessionInACoveredWindowNotifies();
    void closingATabEndsItsIdleShellOnly();

private:
    static Terminal::Ui::TerminalPane *paneOf(MainWindow *window)
    {
        return window->findChild<Terminal::Ui::TerminalPane *>();
    }
    // The fake pseudo-terminal of the session the window's pane shows.
    static FakePseudoTerminal *shownTerminal(MainWindow *window)
    {
        Terminal::Ui::BellTerminalView *view = paneOf(window)->currentView();
        return view ? static_cast<FakePseudoTerminal *>(&view->session().terminal()) : nullptr;
    }

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestTerminalWiring::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->defaults->setValue(QStringLiteral("terminalEnabled"), true);
}

void TestTerminalWiring::cleanup()
{
    m_fixture.reset();
}

void TestTerminalWiring::sendingAndClearingActInTheKeyWindowOnly()
{
    auto first = m_fixture->windowOn(m_fixture->tree.folder(QStringLiteral("one")));
    auto second = m_fixture->windowOn(m_fixture->tree.folder(QStringLiteral("two")));
    QVERIFY(WindowFixture::activate(second.get()));
    FakePseudoTerminal *firstShell = shownTerminal(first.get());
    FakePseudoTerminal *secondShell = shownTerminal(second.get());
    QVERIFY(firstShell && secondShell);
    firstShell->clearWritten();
    secondShell->clearWritten();

    m_fixture->post(Core::Names::tessalineSendTextToTerminal, QStringLiteral("ls "));
    QCOMPARE(secondShell->written(), QByteArray("ls "));
    QVERIFY(firstShell->written().isEmpty());

    // At the prompt the shell redraws on Ctrl-L; the other window hears nothing.
    secondShell->clearWritten();
    m_fixture->post(Core::Names::tessalineClearTerminal);
    QCOMPARE(secondShell->written(), QByteArray("\x0c"));
    QVERIFY(firstShell->written().isEmpty());

    // Named with a window, the command goes there even when another one is in front.
    m_fixture->post(Core::Names::tessalineSendTextToTerminal,
                    QVariant::fromValue<QObject *>(first.get()));
    QVERIFY(firstShell->written().isEmpty());
}

void TestTerminalWiring::activatingASessionGoesToTheWindowHoldingIt()
{
    const QString held = m_fixture->tree.folder(QStringLiteral("held"));
    auto first = m_fixture->windowOn(held);
    auto second = m_fixture->windowOn(m_fixture->tree.folder(QStringLiteral("front")));
    QVERIFY(WindowFixture::activate(second.get()));
    App::BrowserTabsModel &secondTabs = WindowFixture::tabsOf(second.get());
    const QString secondFolder = *secondTabs.activeTab()->terminalFolder();

    m_fixture->post(Core::Names::tessalineActivateTerminalSession,
                    QVariant::fromValue(Core::TerminalSessionRef{held}));
    QCOMPARE(*secondTabs.activeTab()->terminalFolder(), secondFolder);
    VEL_TRY_COMPARE(QApplication::activeWindow(), first.get());

    // A folder no window has a terminal for opens in the front window, and only there.
    const QString elsewhere = m_fixture->tree.folder(QStringLiteral("elsewhere"));
    m_fixture->post(Core::Names::tessalineActivateTerminalSession,
                    QVariant::fromValue(Core::TerminalSessionRef{elsewhere}));
    App::BrowserTabsModel &firstTabs = WindowFixture::tabsOf(first.get());
    // The folder opens once the disk, asked off the main thread, has answered.
    VEL_TRY_COMPARE(*firstTabs.activeTab()->terminalFolder(), elsewhere);
    QCOMPARE(firstTabs.tabs().size(), 1);
    QCOMPARE(*secondTabs.activeTab()->terminalFolder(), secondFolder);
}

void TestTerminalWiring::anUnshownSessionNotifiesAndItsClickBringsItBack()
{
    const QString waiting = m_fixture->tree.folder(QStringLiteral("waiting"));
    auto window = m_fixture->windowOn(waiting);
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), TestSupport::hangGuardMs));
    App::BrowserTabsModel &tabs = WindowFixture::tabsOf(window.get());
    const QUuid waitingTab = *tabs.activeTabId();
    FakePseudoTerminal *waitingShell = shownTerminal(window.get());
    QVERIFY(waitingShell);
    tabs.newTab({}, m_fixture->tree.folder(QStringLiteral("other")));
    QCoreApplication::processEvents();
    QVERIFY(tabs.activeTabId() != waitingTab);

    // A program in the unshown session says it is done.
    waitingShell->pushOutput("\x1b]777;notify;tool;All tests <passed>\x07");
    auto &desktop =
        static_cast<Platform::FakeDesktopNotifications &>(*m_fixture->fakeServices.notifications);
    VEL_TRY_COMPARE(desktop.notices().size(), 1);
    QVERIFY(desktop.notices().first().title.startsWith(QStringLiteral("waiting")));
    QCOMPARE(desktop.notices().first().body, QStringLiteral("All tests &lt;passed&gt;"));
    const QList<Terminal::TerminalSessionInfo> others = paneOf(window.get())->otherSessions();
    QCOMPARE(others.size(), 1);
    QVERIFY(others.first().unread);
    auto &launcher =
        static_cast<Platform::FakeLauncherBadge &>(*m_fixture->fakeServices.launcherBadge);
    VEL_TRY_COMPARE(launcher.count(), 1);

    desktop.click(1);
    QCoreApplication::processEvents();
    QCOMPARE(tabs.activeTabId(), waitingTab);
    QCOMPARE(shownTerminal(window.get()), waitingShell);
}

// The session is shown in its window, but another window of the application is in
// front: the user does not see it.
void TestTerminalWiring::aSessionInACoveredWindowNotifies()
{
    auto covered = m_fixture->windowOn(m_fixture->tree.folder(QStringLiteral("covered")));
    auto front = m_fixture->windowOn(m_fixture->tree.folder(QStringLiteral("front")));
    QVERIFY(WindowFixture::activate(front.get()));
    FakePseudoTerminal *coveredShell = shownTerminal(covered.get());
    QVERIFY(coveredShell);

    coveredShell->pushOutput("\x1b]777;notify;tool;Build finished\x07");
    auto &desktop =
        static_cast<Platform::FakeDesktopNotifications &>(*m_fixture->fakeServices.notifications);
    VEL_TRY_COMPARE(desktop.notices().size(), 1);
    QCOMPARE(desktop.notices().first().body, QStringLiteral("Build finished"));
    auto &launcher =
        static_cast<Platform::FakeLauncherBadge &>(*m_fixture->fakeServices.launcherBadge);
    VEL_TRY_COMPARE(launcher.count(), 1);

    // Bringing the covered window to the front shows the session: its mark goes.
    QVERIFY(WindowFixture::activate(covered.get()));
    VEL_TRY_COMPARE(launcher.count(), 0);
}

void TestTerminalWiring::closingATabEndsItsIdleShellOnly()
{
    auto window = m_fixture->windowOn(m_fixture->tree.folder(QStringLiteral("idle")));
    App::BrowserTabsModel &tabs = WindowFixture::tabsOf(window.get());
    const QUuid idleTab = *tabs.activeTabId();
    FakePseudoTerminal *idleShell = shownTerminal(window.get());
    tabs.newTab({}, m_fixture->tree.folder(QStringLiteral("busy")));
    QCoreApplication::processEvents();
    const QUuid busyTab = *tabs.activeTabId();
    FakePseudoTerminal *busyShell = shownTerminal(window.get());
    QVERIFY(idleShell && busyShell && idleShell != busyShell);
    busyShell->setForegroundProcessGroup(777);
    tabs.newTab({}, m_fixture->tree.folder(QStringLiteral("third")));
    QCoreApplication::processEvents();

    // The idle shell ends (and goes) once the process table, read off the main thread,
    // shows that nothing else runs in its session.
    QSignalSpy idleEnded(idleShell, &Platform::PseudoTerminal::exited);
    tabs.closeTab(idleTab);
    VEL_TRY_COMPARE(idleEnded.count(), 1);
    tabs.closeTab(busyTab);
    QCoreApplication::processEvents();
    QVERIFY(!busyShell->closeGrace().has_value());
    QCOMPARE(paneOf(window.get())->otherSessions().size(), 1);
}

VEL_TEST_MAIN(TestTerminalWiring)
#include "test_terminal_wiring.moc"
