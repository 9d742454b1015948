// The windows' terminals as remote access and the next launch see them: a companion
// lists and drives the shells of every window, and work saved at quit is offered and
// typed again in its folder.
#include "platform/fake_host_name.h"
#include "remote_protocol/remote_client.h"
#include "remote_server/remote_access_server.h"
#include "terminal/resume_work.h"
#include "terminal/ui/bell_terminal_view.h"
#include "terminal/ui/resume_work_panel.h"
#include "terminal/ui/terminal_pane.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/terminal_part.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Terminal::Ui::BellTerminalView;
using Terminal::Ui::TerminalPane;
using TestSupport::WindowFixture;
using Window::Ui::MainWindow;
using namespace Qt::StringLiterals;

namespace {

// Returns null while the pane or its current view does not exist yet, so the helpers below read
// that as "not yet" instead of failing.
BellTerminalView *viewOf(MainWindow *window)
{
    auto *pane = window->findChild<TerminalPane *>(u"terminalPane"_s);
    return pane ? pane->currentView() : nullptr;
}

// Matches a whole visible line exactly, not a part of one, and is false while there is no view.
bool printed(MainWindow *window, const QString &line)
{
    BellTerminalView *view = viewOf(window);
    return view && view->visibleLines().contains(line);
}

// /etc/profile sets the prompt by user: "# " for root, else "$ ".
bool atPrompt(MainWindow *window)
{
    BellTerminalView *view = viewOf(window);
    if (!view)
        return false;
    const QStringList lines = view->visibleLines();
    return std::any_of(lines.begin(), lines.end(), [](const QString &l) {
        // trimmed() removes the space after the sign, so "$ " and "# " both match here.
        return l.trimmed() == u"$"_s || l.trimmed() == u"#"_s;
    });
}

// Returns the first session whose path equals the folder. Returning std::nullopt lets the test
// wait for a session to appear and also to disappear.
std::optional<Remote::Protocol::RemoteSessionMeta>
sessionOf(const Remote::Protocol::RemoteClient &c, const QString &path)
{
    for (const auto &meta : c.sessions()) {
        if (meta.path == path)
            return meta;
    }
    return std::nullopt;
}

// Searches the top-level widgets, so the panel is found as a window of its own; the first visible
// one is returned.
Terminal::Ui::ResumeWorkPanel *shownPanel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *panel = qobject_cast<Terminal::Ui::ResumeWorkPanel *>(widget);
            panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

} // namespace

class TestRemoteTerminals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all the tests, so every shell that any window starts sees these variables.
    void initTestCase();
    void init();
    void cleanup();
    void aCompanionDrivesTheShellsOfEveryWindow();
    void savedWorkIsOfferedAndTypedAgain();

private:
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<Platform::FakeHostName> m_names;
    std::unique_ptr<Remote::Server::RemoteAccessServer> m_server;
};

void TestRemoteTerminals::initTestCase()
{
    // A plain shell that reads no start-up file of the user's, with a known prompt.
    qputenv("SHELL", "/bin/sh");
    qputenv("ENV", "");
}

void TestRemoteTerminals::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    const QString home = m_fixture->tree.folder(u"home"_s);
    // Each test's HOME is a folder inside its own fixture tree.
    qputenv("HOME", home.toUtf8());
    m_names = std::make_unique<Platform::FakeHostName>();
    Remote::Server::RemoteServerSetup setup;
    setup.folder = m_fixture->tree.path(u"Velmora"_s);
    setup.hostName = m_names.get();
    // Together with the host set on the pairing below, this keeps the connection on the loopback
    // interface.
    setup.listenAddress = QHostAddress::LocalHost;
    setup.interfaces = [] { return QList<Remote::Server::NetworkInterfaceRecord>{}; };
    setup.relayEndpoint = [] { return QString(); };
    m_server = std::make_unique<Remote::Server::RemoteAccessServer>(setup);
    VEL_TRY_VERIFY(m_server->isRead());
    m_fixture->services.remoteServer = m_server.get();
    Window::plugInTerminals(m_fixture->services.parts, m_fixture->services);
    m_fixture->defaults->setValue(u"terminalEnabled"_s, true);
}

void TestRemoteTerminals::cleanup()
{
    m_fixture.reset();
    m_server.reset();
}

void TestRemoteTerminals::aCompanionDrivesTheShellsOfEveryWindow()
{
    m_server->setEnabled(true);
    const QString one = m_fixture->tree.folder(u"one"_s);
    const QString two = m_fixture->tree.folder(u"two"_s);
    auto first = m_fixture->windowOn(one);
    auto second = m_fixture->windowOn(two);
    for (MainWindow *w : {first.get(), second.get()})
        VEL_TRY_VERIFY(atPrompt(w));
    // The fake host name answers only when it is told to; the test then waits for the server to
    // report that it is running.
    m_names->answer();
    VEL_TRY_VERIFY(m_server->isRunning());

    Remote::Protocol::RemoteClient client;
    // A copy of the server's pairing is made, with its host replaced by the loopback address the
    // server listens on.
    Remote::Protocol::RemotePairing pairing = *m_server->pairing();
    pairing.host = u"127.0.0.1"_s;
    client.connectTo(pairing);
    VEL_TRY_VERIFY(sessionOf(client, one) && sessionOf(client, two));

    // The second window's shell answers the companion, and its output comes back.
    QByteArray output;
    // Of the two callbacks, only the second is used: it collects the data the session sends to the
    // companion.
    client.watch(
        sessionOf(client, two)->id, [](const QByteArray &) {},
        [&](const QByteArray &d) { output += d; });
    VEL_TRY_VERIFY(client.isWatched(sessionOf(client, two)->id));
    // The split quotes mean the echoed command line reads echo "via""-phone", so only the shell's
    // output holds the plain text via-phone. The \r ends the line as the Enter key does.
    client.sendInput(sessionOf(client, two)->id, "echo \"via\"\"-phone\"\r");
    VEL_TRY_VERIFY(printed(second.get(), u"via-phone"_s));
    VEL_TRY_VERIFY(output.contains("via-phone\r\n"));
    // Input sent to one session does not reach the other window's shell.
    QVERIFY(!printed(first.get(), u"via-phone"_s));

    // A window that closes ends its sessions for the companion.
    QSignalSpy exited(&client, &Remote::Protocol::RemoteClient::exited);
    // The id is read now because sessionOf returns std::nullopt once the window is gone.
    const qint64 closing = sessionOf(client, two)->id;
    second.reset();
    VEL_TRY_VERIFY(!sessionOf(client, two));
    VEL_TRY_COMPARE(exited.size(), 1);
    // The first argument of the exited signal is the id of the session that ended.
    QCOMPARE(exited.first().first().value<qint64>(), closing);
    QVERIFY(sessionOf(client, one));
    client.disconnectFromMac();
}

void TestRemoteTerminals::savedWorkIsOfferedAndTypedAgain()
{
    const QString work = m_fixture->tree.folder(u"work"_s);
    // One saved entry for the work folder holds the command to type again and one line of the old
    // screen.
    Terminal::ResumeWork::saveAll({Terminal::ResumeWorkEntry{work,
                                                             u"echo resumed-work"_s,
                                                             {u"before the quit"_s},
                                                             QDateTime::currentDateTimeUtc(),
                                                             99}},
                                  *m_fixture->defaults);
    auto window = m_fixture->windowOn(m_fixture->tree.folder(u"start"_s));
    VEL_TRY_VERIFY(shownPanel());
    Terminal::Ui::ResumeWorkPanel *panel = shownPanel();
    QCOMPARE(panel->resumeButton()->text(), u"Resume All"_s);
    // The saved work is already gone from the defaults while the panel is still showing, before
    // Resume All is pressed.
    QVERIFY(!m_fixture->defaults->hasStoredValue(Terminal::ResumeWork::settingsKey));
    panel->resumeButton()->click();
    VEL_TRY_VERIFY(!shownPanel());

    // The active tab's terminal moved to the folder, whose new shell ran the command
    // under the dimmed old screen.
    QCOMPARE(WindowFixture::tabsOf(window.get()).activeTab()->terminalFolder(), work);
    VEL_TRY_VERIFY(printed(window.get(), u"resumed-work"_s));
    QVERIFY(printed(window.get(), u"before the quit"_s));
    QVERIFY(printed(window.get(), u"[Previous screen (up to here)]"_s));
}

VEL_TEST_MAIN(TestRemoteTerminals)
#include "test_remote_terminals.moc"
