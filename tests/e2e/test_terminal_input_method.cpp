// Japanese input in the terminal pane of an assembled window with a real shell: the
// input source follows the focus and the Eisu and Kana keys, marked text stays out of
// the shell until it is committed, and committed text reaches the shell as typed.
#include "platform/fake_input_sources.h"
#include "terminal/ui/bell_terminal_view.h"
#include "terminal/ui/terminal_pane.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/terminal_part.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>

using Platform::InputSourceKind;
using Terminal::Ui::BellTerminalView;
using Terminal::Ui::TerminalPane;
using TestSupport::WindowFixture;

namespace {

bool hasLine(BellTerminalView *view, const QString &wanted)
{
    const QStringList lines = view->visibleLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString &line) { return line.trimmed() == wanted; });
}

// /etc/profile sets the prompt by user: "# " for root, else "$ ".
bool atPrompt(BellTerminalView *view)
{
    return view && (hasLine(view, QStringLiteral("$")) || hasLine(view, QStringLiteral("#")));
}

void sendInputMethodEvent(QWidget *view, const QString &preedit, const QString &commit = {})
{
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QApplication::sendEvent(view, &event);
}

} // namespace

class TestTerminalInputMethod : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void japaneseReachesTheShellAndTheSourceFollowsTheKeys();
};

void TestTerminalInputMethod::initTestCase()
{
    // A plain shell that reads no start-up file of the user's.
    qputenv("SHELL", "/bin/sh");
    qputenv("ENV", "");
}

void TestTerminalInputMethod::japaneseReachesTheShellAndTheSourceFollowsTheKeys()
{
    WindowFixture fixture;
    const QString home = fixture.tree.folder(QStringLiteral("home"));
    qputenv("HOME", home.toUtf8());
    Platform::FakeInputSources sources;
    sources.setSources(
        {{QStringLiteral("mozc"), InputSourceKind::InputMode, true, false, {QStringLiteral("ja")}},
         {QStringLiteral("keyboard-us"), InputSourceKind::KeyboardLayout, true, true, {}}});
    sources.setCurrent(QStringLiteral("mozc"));
    fixture.services.inputSources = &sources;
    Window::plugInTerminals(fixture.services.parts, fixture.services);
    fixture.defaults->setValue(QStringLiteral("terminalEnabled"), true);

    auto window = fixture.makeWindow(App::BrowserTabsModel::Restore::Nothing);
    WindowFixture::tabsOf(window.get())
        .showUnregisteredFolder(fixture.tree.folder(QStringLiteral("work")));
    window->resize(1200, 700);
    if (!WindowFixture::activate(window.get()))
        QSKIP("the platform never activates the window");
    auto *pane = window->findChild<TerminalPane *>(QStringLiteral("terminalPane"));
    QVERIFY(pane);
    VEL_TRY_VERIFY(atPrompt(pane->currentView()));
    BellTerminalView *view = pane->currentView();

    // Focus at the prompt brings the ASCII layout.
    view->setFocus(Qt::MouseFocusReason);
    VEL_TRY_COMPARE(sources.current(), QStringLiteral("keyboard-us"));
    // Kana goes back to the Japanese mode, and the key itself types nothing.
    // (QTest's key clicks know no Kana key; the event is sent as the platform sends it.)
    QKeyEvent kana(QEvent::KeyPress, Qt::Key_Hiragana_Katakana, Qt::NoModifier);
    QApplication::sendEvent(view, &kana);
    VEL_TRY_COMPARE(sources.current(), QStringLiteral("mozc"));

    sendInputMethodEvent(view, QStringLiteral("えこー"));
    QVERIFY(view->isComposing());
    sendInputMethodEvent(view, {}, QStringLiteral("echo 日本語"));
    sendInputMethodEvent(view, QStringLiteral("ぷりんと"));
    // Return while composing sends no line: the command has not run.
    QTest::keyClick(view, Qt::Key_Return);
    sendInputMethodEvent(view, {});
    QVERIFY(!hasLine(view, QStringLiteral("日本語")));
    QTest::keyClick(view, Qt::Key_Return);
    VEL_TRY_VERIFY(hasLine(view, QStringLiteral("日本語")));
}

VEL_TEST_MAIN(TestTerminalInputMethod)
#include "test_terminal_input_method.moc"
