// The terminal pane with real shells: a window's pane shows a login shell in the tab's
// folder, terminal commands reach one window's shell only, and quitting asks before it
// ends a program that runs in one.
#include "app/app_settings.h"
#include "core/notification_names.h"
#include "terminal/ui/bell_terminal_view.h"
#include "terminal/ui/terminal_pane.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/terminal_part.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>

using Terminal::Ui::BellTerminalView;
using Terminal::Ui::TerminalPane;
using TestSupport::WindowFixture;
using Window::Ui::MainWindow;

namespace {

// /etc/profile sets the prompt by user: "# " for root, else "$ ".
bool shellAtPrompt(BellTerminalView *view)
{
    if (!view)
        return false;
    const QStringList lines = view->visibleLines();
    return std::any_of(lines.begin(), lines.end(), [](const QString &l) {
        const QString line = l.trimmed();
        return line == QLatin1String("$") || line == QLatin1String("#");
    });
}

bool shows(BellTerminalView *view, const QString &text)
{
    return view && view->visibleLines().join(QLatin1Char('\n')).contains(text);
}

// A line of output that only the command echoed back gives: the command line itself
// holds the quotes.
bool printed(BellTerminalView *view, const QString &line)
{
    if (!view)
        return false;
    const QStringList lines = view->visibleLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString &l) { return l.trimmed() == line; });
}

// Answers the quit question once it shows: remembers its text and presses the button
// with the given text, ticking "Don't ask again" first when asked to.
class QuestionAnswer : public QObject
{
public:
    QuestionAnswer(QString button, bool dontAskAgain)
        : m_button(std::move(button)), m_dontAskAgain(dontAskAgain)
    {
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, &QuestionAnswer::answer);
        m_poll.start();
    }

    bool asked = false;
    QString text;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("quitQuestion"))
            return;
        m_poll.stop();
        asked = true;
        text = box->informativeText();
        if (m_dontAskAgain)
            box->checkBox()->setChecked(true);
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == m_button)
                button->click();
        }
    }

    QString m_button;
    bool m_dontAskAgain;
    QTimer m_poll;
};

} // namespace

class TestTerminalShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void paneShowsTheShellOfTheTabsFolder();
    void sentTextReachesOneWindowOnly();
    void clearWipesTheScreenWhileAProgramRuns();
    void aSessionIsBroughtForwardInTheWindowHoldingIt();
    void quittingAsksWhileAProgramRuns();

private:
    static TerminalPane *paneOf(MainWindow *window)
    {
        return window->findChild<TerminalPane *>(QStringLiteral("terminalPane"));
    }
    static BellTerminalView *viewOf(MainWindow *window)
    {
        TerminalPane *pane = paneOf(window);
        return pane ? pane->currentView() : nullptr;
    }

    // The text sent on the user's behalf stops short of Return; the user presses it.
    static void pressReturn(MainWindow *window) { viewOf(window)->session().bridge().send("\r"); }

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestTerminalShell::initTestCase()
{
    // A plain shell that reads no start-up file of the user's.
    qputenv("SHELL", "/bin/sh");
    qputenv("ENV", "");
}

void TestTerminalShell::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    const QString home = m_fixture->tree.folder(QStringLiteral("home"));
    qputenv("HOME", home.toUtf8());
    qputenv("ZDOTDIR", home.toUtf8());
    Window::plugInTerminals(m_fixture->services.parts, m_fixture->services);
    m_fixture->defaults->setValue(QStringLiteral("terminalEnabled"), true);
}

void TestTerminalShell::cleanup()
{
    m_fixture.reset();
}

void TestTerminalShell::paneShowsTheShellOfTheTabsFolder()
{
    const QString folder = m_fixture->tree.folder(QStringLiteral("work"));
    auto window = m_fixture->windowOn(folder);
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), TestSupport::hangGuardMs));
    VEL_TRY_VERIFY(shellAtPrompt(viewOf(window.get())));

    // The shell works in the tab's folder.
    m_fixture->post(Core::Names::tessalineSendTextToTerminal,
                    QStringLiteral("pwd; echo \"h\"\"i\""));
    pressReturn(window.get());
    VEL_TRY_VERIFY(printed(viewOf(window.get()), QStringLiteral("hi")));
    QVERIFY(printed(viewOf(window.get()), folder));
}

void TestTerminalShell::sentTextReachesOneWindowOnly()
{
    auto first = m_fixture->windowOn(m_fixture->tree.folder(QStringLiteral("one")));
    auto second = m_fixture->windowOn(m_fixture->tree.folder(QStringLiteral("two")));
    for (MainWindow *w : {first.get(), second.get()})
        VEL_TRY_VERIFY(shellAtPrompt(viewOf(w)));
    // The text is the object, so the key window types it.
    QVERIFY(WindowFixture::activate(first.get()));
    m_fixture->post(Core::Names::tessalineSendTextToTerminal, QStringLiteral("echo \"fi\"\"rst\""));
    pressReturn(first.get());
    QVERIFY(WindowFixture::activate(second.get()));
    m_fixture->post(Core::Names::tessalineSendTextToTerminal,
                    QStringLiteral("echo \"se\"\"cond\""));
    pressReturn(second.get());
    VEL_TRY_VERIFY(printed(viewOf(first.get()), QStringLiteral("first")));
    VEL_TRY_VERIFY(printed(viewOf(second.get()), QStringLiteral("second")));
    QVERIFY(!printed(viewOf(first.get()), QStringLiteral("second")));
    QVERIFY(!printed(viewOf(second.get()), QStringLiteral("first")));
}

// /bin/sh has no line editor to redraw on Ctrl-L, so the screen is wiped here while a
// program holds the terminal: the display is cleared and the program gets nothing.
void TestTerminalShell::clearWipesTheScreenWhileAProgramRuns()
{
    auto window = m_fixture->windowOn(m_fixture->tree.folder(QStringLiteral("work")));
    QVERIFY(WindowFixture::activate(window.get()));
    VEL_TRY_VERIFY(shellAtPrompt(viewOf(window.get())));
    m_fixture->post(Core::Names::tessalineSendTextToTerminal,
                    QStringLiteral("echo \"ma\"\"rk\"; cat"));
    pressReturn(window.get());
    VEL_TRY_VERIFY(printed(viewOf(window.get()), QStringLiteral("mark")));
    VEL_TRY_VERIFY(!viewOf(window.get())->isShellInForeground());

    m_fixture->post(Core::Names::tessalineClearTerminal);
    QVERIFY(!shows(viewOf(window.get()), QStringLiteral("ma")));
}

void TestTerminalShell::aSessionIsBroughtForwardInTheWindowHoldingIt()
{
    const QString one = m_fixture->tree.folder(QStringLiteral("one"));
    const QString two = m_fixture->tree.folder(QStringLiteral("two"));
    auto first = m_fixture->windowOn(one);
    auto second = m_fixture->windowOn(two);
    for (MainWindow *w : {first.get(), second.get()})
        VEL_TRY_VERIFY(shellAtPrompt(viewOf(w)));
    QVERIFY(WindowFixture::activate(first.get()));

    // The key window does not open the folder whose shell lives in the other window.
    m_fixture->post(Core::Names::tessalineActivateTerminalSession,
                    QVariant::fromValue(Core::TerminalSessionRef{two}));
    QCOMPARE(WindowFixture::tabsOf(first.get()).activeTab()->terminalFolder(), one);
    QCOMPARE(WindowFixture::tabsOf(second.get()).activeTab()->terminalFolder(), two);

    // A folder no window has a shell for opens in the key window (the holding window
    // came to the front above).
    QVERIFY(WindowFixture::activate(first.get()));
    const QString three = m_fixture->tree.folder(QStringLiteral("three"));
    m_fixture->post(Core::Names::tessalineActivateTerminalSession,
                    QVariant::fromValue(Core::TerminalSessionRef{three}));
    // The folder opens once the disk, asked off the main thread, has answered.
    VEL_TRY_COMPARE(WindowFixture::tabsOf(first.get()).activeTab()->terminalFolder(), three);
    QCOMPARE(WindowFixture::tabsOf(second.get()).activeTab()->terminalFolder(), two);
}

// Quit and closing the last window ask first while a program runs, naming it; Cancel
// keeps the window and the program, and "Don't ask again" counts only with Quit.
void TestTerminalShell::quittingAsksWhileAProgramRuns()
{
    Window::Application &app = m_fixture->startApplication();
    QPointer<MainWindow> window = app.windows().first();
    WindowFixture::tabsOf(window).showUnregisteredFolder(
        m_fixture->tree.folder(QStringLiteral("notes")));
    VEL_TRY_VERIFY(shellAtPrompt(viewOf(window)));
    // A program that reads the terminal, as an editor does.
    viewOf(window)->session().bridge().send("cat\r");
    VEL_TRY_VERIFY(!viewOf(window)->isShellInForeground());
    // The process table is read off the main thread, and a quit asked before that reading
    // is in names the job only as a program: under load the reading can take a while.
    const auto quitNamesCat = [&app] {
        QuestionAnswer cancel(QStringLiteral("Cancel"), true);
        app.windowController().quit(nullptr);
        return cancel.asked && cancel.text.contains(QStringLiteral("cat in “notes”"));
    };
    // Asked until one question names it: each try quits anew, so it is not tried again
    // once it held.
    QVERIFY(TestSupport::waitFor(quitNamesCat));
    QVERIFY(window && window->isVisible());
    QVERIFY(!viewOf(window)->isShellInForeground());
    QVERIFY(!App::Settings::suppressQuitConfirmation.read(*m_fixture->defaults));
    {
        QuestionAnswer cancel(QStringLiteral("Cancel"), false);
        window->close();
        QVERIFY(cancel.asked);
    }
    QVERIFY(window && window->isVisible());
    {
        QuestionAnswer quit(QStringLiteral("Quit"), true);
        app.windowController().quit(nullptr);
        QVERIFY(quit.asked);
    }
    VEL_TRY_VERIFY(!window || !window->isVisible());
    QVERIFY(App::Settings::suppressQuitConfirmation.read(*m_fixture->defaults));
}

VEL_TEST_MAIN(TestTerminalShell)
#include "test_terminal_shell.moc"
