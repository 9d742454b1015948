/*
 * Tests the keyboard handling of BellTerminalView over a ShellSession. Return and keypad Enter map
 * to bytes by the terminalSendKey setting and the kitty keyboard protocol, Return during
 * composition is swallowed, and input-mode keys switch sources without reaching the program.
 * Focusing at the prompt switches to an ASCII layout, governed by terminalAutoASCII.
 * KeyboardFixture wires a fake pseudo terminal, fake input sources and user defaults in a
 * temporary folder into a shown, active view. Keyboard services are handed in last, so each test's
 * focus() decides when a switch may happen; the tests then read back written bytes and source
 * selections.
 */
#include "terminal/ui/bell_terminal_view.h"

#include "core/user_defaults.h"
#include "platform/fake_input_sources.h"
#include "platform/fake_pseudo_terminal.h"
#include "platform/fake_sound.h"
#include "terminal/shell_session.h"

#include "testsupport/test_main.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using namespace Terminal;
using Platform::InputSource;
using Platform::InputSourceKind;

namespace {

// A shell at its prompt in a focused view, with mozc active among three sources.
struct KeyboardFixture
{
    QTemporaryDir folder;
    // Settings live in a fresh temporary folder, so no test sees another's values.
    Core::UserDefaults defaults{folder.filePath(QStringLiteral("settings.json"))};
    Platform::FakeInputSources sources;
    // The session takes ownership through the unique_ptr below; this raw pointer only lets the
    // test drive the fake.
    Platform::FakePseudoTerminal *terminal = new Platform::FakePseudoTerminal;
    ShellSession session{std::unique_ptr<Platform::PseudoTerminal>(terminal), 30, 4};
    Platform::FakeSound sound;
    // Members are built in declaration order, so session and sound exist before the view takes
    // them.
    Ui::BellTerminalView view{session, sound};

    KeyboardFixture()
    {
        (void)session.start({});
        // mozc is the one input mode; the focus tests expect keyboard-us, the last entry, to be
        // chosen as ASCII rather than keyboard-de.
        sources.setSources(
            {{QStringLiteral("keyboard-de"), InputSourceKind::KeyboardLayout, true, true, {}},
             {QStringLiteral("mozc"),
              InputSourceKind::InputMode,
              true,
              false,
              {QStringLiteral("ja")}},
             {QStringLiteral("keyboard-us"), InputSourceKind::KeyboardLayout, true, true, {}}});
        sources.setCurrent(QStringLiteral("mozc"));
        view.resize(300, 100);
        view.show();
        QApplication::setActiveWindow(&view);
        // Handed in after the window took the focus, so each test decides when the
        // view gains it.
        view.setKeyboardServices({&sources, &defaults});
    }

    void focus()
    {
        // Clearing first makes setFocus deliver a fresh focus-in even when the view already had
        // focus.
        view.clearFocus();
        view.setFocus();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {})
    {
        // The text defaults to empty; the Return tests pass "\r" as a real key event would carry
        // it.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&view, &event);
    }
};

} // namespace

class TestUiTerminalKeyboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void returnFollowsTheSendKeySetting_data();
    void returnFollowsTheSendKeySetting();
    void returnDuringCompositionSendsNothing();
    void inputModeKeysSwitchAndNeverReachTheProgram();
    void focusAtThePromptSwitchesToASCII();
    void focusWhileAProgramRunsWaitsForThePrompt();
    void aMethodRestoredRightAfterTheFocusIsSwitchedToo();
    void noSwitchWhenTurnedOffOrWithoutBackend();
};

void TestUiTerminalKeyboard::returnFollowsTheSendKeySetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QByteArray>("programMode");
    QTest::addColumn<QByteArray>("expected");
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // Pushing this flag turns on the kitty protocol's disambiguation, under which modified Return
    // is sent as CSI 13;2u.
    const QByteArray kitty = "\x1b[>1u";
    QTest::newRow("enterSends return")
        << "enterSends" << int(Qt::Key_Return) << none << QByteArray() << QByteArray("\r");
    QTest::newRow("enterSends shift-return")
        << "enterSends" << int(Qt::Key_Return) << shift << QByteArray() << QByteArray("\n");
    QTest::newRow("enterSends shift-return, kitty")
        << "enterSends" << int(Qt::Key_Return) << shift << kitty << QByteArray("\x1b[13;2u");
    // Under shiftEnterSends plain Return and shift-Return swap: plain gives "\n", shifted gives
    // "\r".
    QTest::newRow("shiftEnterSends return")
        << "shiftEnterSends" << int(Qt::Key_Return) << none << QByteArray() << QByteArray("\n");
    QTest::newRow("shiftEnterSends keypad enter")
        << "shiftEnterSends" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
        << QByteArray() << QByteArray("\n");
    QTest::newRow("shiftEnterSends shift-return")
        << "shiftEnterSends" << int(Qt::Key_Return) << shift << QByteArray() << QByteArray("\r");
    // With kitty on, the swap shows as the modifier instead: plain Return is encoded as
    // shift-Return and shift-Return as plain "\r".
    QTest::newRow("shiftEnterSends return, kitty: arrives as shift-return")
        << "shiftEnterSends" << int(Qt::Key_Return) << none << kitty << QByteArray("\x1b[13;2u");
    QTest::newRow("shiftEnterSends shift-return, kitty: arrives as return")
        << "shiftEnterSends" << int(Qt::Key_Return) << shift << kitty << QByteArray("\r");
    QTest::newRow("unknown setting acts as enterSends")
        << "sendOnReturn" << int(Qt::Key_Return) << none << QByteArray() << QByteArray("\r");
}

void TestUiTerminalKeyboard::returnFollowsTheSendKeySetting()
{
    QFETCH(QString, setting);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArray, programMode);
    QFETCH(QByteArray, expected);
    KeyboardFixture fixture;
    fixture.defaults.setValue(QStringLiteral("terminalSendKey"), setting);
    if (!programMode.isEmpty())
        fixture.terminal->pushOutput(programMode);
    // The mode sequence is pushed first and the written bytes cleared, so only the key's bytes are
    // compared.
    fixture.terminal->clearWritten();
    fixture.press(key, modifiers, QStringLiteral("\r"));
    QCOMPARE(fixture.terminal->written(), expected);
}

void TestUiTerminalKeyboard::returnDuringCompositionSendsNothing()
{
    KeyboardFixture fixture;
    fixture.defaults.setValue(QStringLiteral("terminalSendKey"), QStringLiteral("shiftEnterSends"));
    QInputMethodEvent preedit(QStringLiteral("にほん"), {});
    QApplication::sendEvent(&fixture.view, &preedit);
    fixture.terminal->clearWritten();
    // Neither Return form is sent while marked text is open, whichever key sends under the
    // setting.
    fixture.press(Qt::Key_Return, {}, QStringLiteral("\r"));
    fixture.press(Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    QCOMPARE(fixture.terminal->written(), QByteArray());
    // What the input method then commits is typed once, without a line feed.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QApplication::sendEvent(&fixture.view, &commit);
    QCOMPARE(fixture.terminal->written(), QStringLiteral("日本").toUtf8());
}

void TestUiTerminalKeyboard::inputModeKeysSwitchAndNeverReachTheProgram()
{
    KeyboardFixture fixture;
    // A program that asks for every key as an escape code still gets none of these.
    fixture.terminal->pushOutput("\x1b[>31u");
    fixture.terminal->clearWritten();
    QSignalSpy inputs(&fixture.session.bridge(), &PtyBridge::inputSent);

    // Eisu toggle leaves mozc for keyboard-us; Hiragana_Katakana goes back to mozc.
    fixture.press(Qt::Key_Eisu_toggle);
    VEL_TRY_COMPARE(fixture.sources.current(), QStringLiteral("keyboard-us"));
    fixture.press(Qt::Key_Hiragana_Katakana);
    VEL_TRY_COMPARE(fixture.sources.current(), QStringLiteral("mozc"));
    // Kana with the Japanese mode already on changes nothing.
    fixture.press(Qt::Key_Henkan);
    QCoreApplication::processEvents();
    // Henkan adds no selection, so only the two switches are recorded.
    QCOMPARE(fixture.sources.selections(),
             QStringList({QStringLiteral("keyboard-us"), QStringLiteral("mozc")}));
    QCOMPARE(fixture.terminal->written(), QByteArray());
    QCOMPARE(inputs.count(), 0);
    // The switches must not leave the bridge discarding input.
    QVERIFY(!fixture.session.bridge().isDiscardingInput());
}

void TestUiTerminalKeyboard::focusAtThePromptSwitchesToASCII()
{
    KeyboardFixture fixture;
    fixture.focus();
    QCOMPARE(fixture.sources.current(), QStringLiteral("keyboard-us"));
    // The source active before the switch is recorded as previous.
    QCOMPARE(fixture.sources.previousSourceID(), QStringLiteral("mozc"));
}

void TestUiTerminalKeyboard::aMethodRestoredRightAfterTheFocusIsSwitchedToo()
{
    KeyboardFixture fixture;
    // The framework first answers with the state of the widget that had the focus ...
    fixture.sources.setCurrent(QStringLiteral("keyboard-us"));
    fixture.focus();
    // Focusing while keyboard-us is already current selects nothing.
    QVERIFY(fixture.sources.selections().isEmpty());
    // ... and then restores the method it remembers for the terminal.
    fixture.sources.setCurrent(QStringLiteral("mozc"));
    // When the framework puts mozc back after focusing, the view switches to keyboard-us once
    // more.
    VEL_TRY_COMPARE(fixture.sources.current(), QStringLiteral("keyboard-us"));
    QCOMPARE(fixture.sources.selections(), QStringList{QStringLiteral("keyboard-us")});
}

void TestUiTerminalKeyboard::focusWhileAProgramRunsWaitsForThePrompt()
{
    KeyboardFixture fixture;
    // Any process group but the shell's makes a program appear to run in the foreground, so
    // focusing does not switch.
    const qint64 editor = Platform::FakePseudoTerminal::shellProcessId + 1;
    fixture.terminal->setForegroundProcessGroup(editor);
    fixture.focus();
    QCOMPARE(fixture.sources.current(), QStringLiteral("mozc"));
    // The program ends within the two seconds: the switch still happens.
    fixture.terminal->setForegroundProcessGroup(Platform::FakePseudoTerminal::shellProcessId);
    VEL_TRY_COMPARE(fixture.sources.current(), QStringLiteral("keyboard-us"));

    // Focus leaving stops the retries.
    fixture.sources.setCurrent(QStringLiteral("mozc"));
    fixture.terminal->setForegroundProcessGroup(editor);
    fixture.focus();
    // Focus leaves before the shell returns, which must cancel the pending retry.
    fixture.view.clearFocus();
    fixture.terminal->setForegroundProcessGroup(Platform::FakePseudoTerminal::shellProcessId);
    QSignalSpy never(&fixture.session.bridge(), &PtyBridge::inputSent);
    QCoreApplication::processEvents();
    // The view's retry timers have names starting with "ascii"; none may still be running.
    const auto timers = fixture.view.findChildren<QTimer *>();
    QVERIFY(std::none_of(timers.cbegin(), timers.cend(), [](const QTimer *timer) {
        return timer->objectName().startsWith(u"ascii") && timer->isActive();
    }));
    QCOMPARE(never.count(), 0);
    QCOMPARE(fixture.sources.current(), QStringLiteral("mozc"));
}

void TestUiTerminalKeyboard::noSwitchWhenTurnedOffOrWithoutBackend()
{
    KeyboardFixture fixture;
    // A stored false turns the switch off on focus.
    fixture.defaults.setValue(QStringLiteral("terminalAutoASCII"), false);
    fixture.focus();
    QCOMPARE(fixture.sources.current(), QStringLiteral("mozc"));

    // A stored text is not a Boolean: the default (on) applies.
    fixture.defaults.setValue(QStringLiteral("terminalAutoASCII"), QStringLiteral("false"));
    fixture.focus();
    QCOMPARE(fixture.sources.current(), QStringLiteral("keyboard-us"));

    // Without any backend the keys are still swallowed and nothing breaks.
    Platform::NullInputSources none;
    // NullInputSources and no defaults stand for a platform with no input-source support.
    fixture.view.setKeyboardServices({&none, nullptr});
    fixture.terminal->clearWritten();
    fixture.focus();
    fixture.press(Qt::Key_Eisu_toggle);
    fixture.press(Qt::Key_Kana_Lock);
    QCoreApplication::processEvents();
    // The input-mode keys are swallowed even with no backend to switch.
    QCOMPARE(fixture.terminal->written(), QByteArray());
}

VEL_TEST_MAIN(TestUiTerminalKeyboard)
#include "test_ui_terminal_keyboard.moc"
