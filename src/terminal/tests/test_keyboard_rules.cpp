/*
 * Tests the keyboard policy helpers: how Return is rewritten under the send-key setting and the
 * keyboard flags, which input-mode keys map to Eisu or Kana, whether an automatic switch to ASCII
 * input goes ahead, waits or stops, how the send-key setting is named and stored in UserDefaults,
 * and how IME marked text is split into terminal rows by cell width. Each *_data slot feeds the
 * slot of the same name, which calls one function and compares its result. storedSettings writes
 * to a settings file in a QTemporaryDir, so no real settings are touched.
 */
#include "core/user_defaults.h"
#include "terminal/ime_overlay_wrap.h"
#include "terminal/keyboard_rules.h"

#include "testsupport/test_main.h"

#include <QTemporaryDir>

using namespace Terminal;
using namespace Qt::StringLiterals;
using Row = IMEOverlayWrap::Row;

// QtTest pairs each *_data slot with the slot of the same name and runs every row through it.
class TestKeyboardRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void returnKey_data();
    void returnKey();
    void inputModeKeys();
    void asciiSwitchSteps_data();
    void asciiSwitchSteps();
    void sendKeyNames();
    void storedSettings();
    void markedTextWraps_data();
    void markedTextWraps();
    void wideCharacters();
};

void TestKeyboardRules::returnKey_data()
{
    QTest::addColumn<bool>("composing");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<TerminalSendKey>("sendKey");
    // A flags value of 1 marks the rows named kitty; 0 is the legacy encoding.
    QTest::addColumn<int>("flags");
    QTest::addColumn<ReturnKeyAction>("expected");
    const auto enter = TerminalSendKey::EnterSends;
    const auto shiftEnter = TerminalSendKey::ShiftEnterSends;
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    QTest::newRow("enterSends return") << false << none << enter << 0 << ReturnKeyAction::Unchanged;
    // Under EnterSends, Shift-Return becomes a line feed in legacy mode but is left alone with
    // flag 1, where the key encoder can report Shift itself.
    QTest::newRow("enterSends shift-return, legacy")
        << false << shift << enter << 0 << ReturnKeyAction::SendLineFeed;
    QTest::newRow("enterSends shift-return, kitty")
        << false << shift << enter << 1 << ReturnKeyAction::Unchanged;
    // Under ShiftEnterSends, plain Return sends a line feed in legacy mode; with flag 1 both plain
    // and shifted Return get FlipShift instead.
    QTest::newRow("shiftEnterSends return, legacy")
        << false << none << shiftEnter << 0 << ReturnKeyAction::SendLineFeed;
    QTest::newRow("shiftEnterSends return, kitty")
        << false << none << shiftEnter << 1 << ReturnKeyAction::FlipShift;
    QTest::newRow("shiftEnterSends shift-return, legacy")
        << false << shift << shiftEnter << 0 << ReturnKeyAction::Unchanged;
    QTest::newRow("shiftEnterSends shift-return, kitty")
        << false << shift << shiftEnter << 1 << ReturnKeyAction::FlipShift;
    // Control or Alt on Return leaves it untouched whatever the setting and flags.
    QTest::newRow("control-return never changed")
        << false << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << enter << 0
        << ReturnKeyAction::Unchanged;
    QTest::newRow("alt-return never changed") << false << Qt::KeyboardModifiers(Qt::AltModifier)
                                              << shiftEnter << 0 << ReturnKeyAction::Unchanged;
    // Composing comes first: Return commits the marked text even when Shift would otherwise change
    // it.
    QTest::newRow("marked text commits, even shift-return")
        << true << shift << enter << 0 << ReturnKeyAction::CommitComposition;
}

void TestKeyboardRules::returnKey()
{
    QFETCH(bool, composing);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(TerminalSendKey, sendKey);
    QFETCH(int, flags);
    QFETCH(ReturnKeyAction, expected);
    QCOMPARE(returnKeyAction(composing, modifiers, sendKey, flags), expected);
}

void TestKeyboardRules::inputModeKeys()
{
    // Muhenkan joins the Eisu group; every Kana, Henkan and Hiragana/Katakana key below maps to
    // Kana.
    for (const int key : {Qt::Key_Eisu_toggle, Qt::Key_Eisu_Shift, Qt::Key_Muhenkan})
        QCOMPARE(inputModeKey(key), InputModeKey::Eisu);
    for (const int key : {Qt::Key_Kana_Lock, Qt::Key_Kana_Shift, Qt::Key_Henkan, Qt::Key_Hiragana,
                          Qt::Key_Katakana, Qt::Key_Hiragana_Katakana})
        QCOMPARE(inputModeKey(key), InputModeKey::Kana);
    // Zenkaku_Hankaku is an input-mode key by name but maps to None here.
    for (const int key : {Qt::Key_A, Qt::Key_Return, Qt::Key_Zenkaku_Hankaku})
        QCOMPARE(inputModeKey(key), InputModeKey::None);
}

void TestKeyboardRules::asciiSwitchSteps_data()
{
    QTest::addColumn<ASCIISwitchFacts>("facts");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<ASCIISwitchStep>("expected");
    // By the row names, the four facts are the setting, focus, composing and being at the prompt;
    // the first two false or composing true stop at once.
    const ASCIISwitchFacts atPrompt{true, true, false, true};
    const ASCIISwitchFacts programRuns{true, true, false, false};
    QTest::newRow("focus at the prompt") << atPrompt << 20 << ASCIISwitchStep::SwitchNow;
    // At the prompt the switch happens even with no attempts left, while a running program with
    // none left stops rather than retrying.
    QTest::newRow("last attempt at the prompt") << atPrompt << 0 << ASCIISwitchStep::SwitchNow;
    QTest::newRow("program runs: wait") << programRuns << 20 << ASCIISwitchStep::RetryLater;
    QTest::newRow("program still runs after the last attempt")
        << programRuns << 0 << ASCIISwitchStep::Stop;
    QTest::newRow("setting off") << ASCIISwitchFacts{false, true, false, true} << 20
                                 << ASCIISwitchStep::Stop;
    QTest::newRow("focus gone") << ASCIISwitchFacts{true, false, false, true} << 20
                                << ASCIISwitchStep::Stop;
    QTest::newRow("composing") << ASCIISwitchFacts{true, true, true, true} << 20
                               << ASCIISwitchStep::Stop;
}

void TestKeyboardRules::asciiSwitchSteps()
{
    QFETCH(ASCIISwitchFacts, facts);
    QFETCH(int, attempts);
    QFETCH(ASCIISwitchStep, expected);
    QCOMPARE(asciiSwitchStep(facts, attempts), expected);
}

void TestKeyboardRules::sendKeyNames()
{
    // Each value survives a round trip through its name.
    for (const auto sendKey : {TerminalSendKey::EnterSends, TerminalSendKey::ShiftEnterSends})
        QCOMPARE(sendKeyFromName(sendKeyName(sendKey)), sendKey);
    QCOMPARE(sendKeyName(TerminalSendKey::ShiftEnterSends), QStringLiteral("shiftEnterSends"));
    // Parsing is case-sensitive, so the capitalised spelling gives nullopt.
    QCOMPARE(sendKeyFromName(QStringLiteral("ShiftEnterSends")), std::nullopt);
}

void TestKeyboardRules::storedSettings()
{
    // The temporary folder is removed when it goes out of scope; a fresh file gives EnterSends and
    // auto-ASCII on.
    QTemporaryDir folder;
    Core::UserDefaults defaults(folder.filePath(QStringLiteral("settings.json")));
    QCOMPARE(terminalSendKey(defaults), TerminalSendKey::EnterSends);
    QVERIFY(terminalAutoASCIIEnabled(defaults));

    setTerminalSendKey(defaults, TerminalSendKey::ShiftEnterSends);
    // The setting is stored as its name string, not as a number.
    QCOMPARE(defaults.value(QStringLiteral("terminalSendKey")), QVariant(u"shiftEnterSends"_s));
    QCOMPARE(terminalSendKey(defaults), TerminalSendKey::ShiftEnterSends);
    setTerminalAutoASCIIEnabled(defaults, false);
    QVERIFY(!terminalAutoASCIIEnabled(defaults));

    // Values of another kind or spelling fall back to the defaults.
    defaults.setValue(QStringLiteral("terminalSendKey"), u"ShiftEnterSends"_s);
    QCOMPARE(terminalSendKey(defaults), TerminalSendKey::EnterSends);
    defaults.setValue(QStringLiteral("terminalSendKey"), 1);
    QCOMPARE(terminalSendKey(defaults), TerminalSendKey::EnterSends);
    defaults.setValue(QStringLiteral("terminalAutoASCII"), u"false"_s);
    QVERIFY(terminalAutoASCIIEnabled(defaults));
    defaults.setValue(QStringLiteral("terminalAutoASCII"), 0);
    QVERIFY(terminalAutoASCIIEnabled(defaults));
}

void TestKeyboardRules::markedTextWraps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<Row>>("expected");
    // Each Row reads as start column, text and cells used; empty text gives no rows at all.
    QTest::newRow("empty") << QString() << 3 << 80 << QList<Row>{};
    QTest::newRow("fits at the cursor")
        << QStringLiteral("にほん") << 2 << 80 << QList<Row>{{2, QStringLiteral("にほん"), 6}};
    // 日 takes columns 77 and 78 of 80; only one cell is left for 本, so the rest starts a new row
    // at column 0.
    QTest::newRow("five wide characters from column 77 of 80")
        << QStringLiteral("日本語入力") << 77 << 80
        << QList<Row>{{77, QStringLiteral("日"), 2}, {0, QStringLiteral("本語入力"), 8}};
    // a takes column 8; 日 would need columns 9 and 10 of 10, only one is free, so it moves down.
    QTest::newRow("wide character at the last free cell moves down")
        << QStringLiteral("a日") << 8 << 10
        << QList<Row>{{8, QStringLiteral("a"), 1}, {0, QStringLiteral("日"), 2}};
    // A start at the last column leaves nothing on the cursor row, and no empty row is emitted for
    // it.
    QTest::newRow("nothing fits on the cursor row")
        << QStringLiteral("日") << 10 << 10 << QList<Row>{{0, QStringLiteral("日"), 2}};
    // A start past the width is treated like a full row, so the text begins at column 0 on the
    // next row.
    QTest::newRow("start beyond the width is limited")
        << QStringLiteral("ab") << 50 << 10 << QList<Row>{{0, QStringLiteral("ab"), 2}};
    // With one column, a two-cell character still goes out whole on a row of its own.
    QTest::newRow("character wider than the row stands alone")
        << QStringLiteral("日本") << 0 << 1
        << QList<Row>{{0, QStringLiteral("日"), 2}, {0, QStringLiteral("本"), 2}};
    // The combining accent adds no cell and stays in the same row as its e.
    QTest::newRow("combining mark stays with its letter")
        << QStringLiteral("e\u0301x") << 0 << 1
        << QList<Row>{{0, QStringLiteral("e\u0301"), 1}, {0, QStringLiteral("x"), 1}};
    // U+1F600 is a surrogate pair in QString yet counts as one wide character of two cells.
    QTest::newRow("emoji takes two cells")
        << QStringLiteral("\U0001F600a") << 0 << 2
        << QList<Row>{{0, QStringLiteral("\U0001F600"), 2}, {0, QStringLiteral("a"), 1}};
}

void TestKeyboardRules::markedTextWraps()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, columns);
    QFETCH(QList<Row>, expected);
    QCOMPARE(IMEOverlayWrap::rows(text, start, columns), expected);
}

void TestKeyboardRules::wideCharacters()
{
    // The failure message prints the code point in hex; 1F650 follows the wide 1F64F, so the edge
    // of that range is checked.
    for (const char32_t wide : {0x3042U, 0x4E00U, 0xFF21U, 0x1F300U, 0x1F64FU, 0x20000U})
        QVERIFY2(IMEOverlayWrap::isWide(wide), qPrintable(QString::number(wide, 16)));
    for (const char32_t narrow : {0x41U, 0xFF61U, 0xFF9FU, 0x1F650U, 0x303FU})
        QVERIFY2(!IMEOverlayWrap::isWide(narrow), qPrintable(QString::number(narrow, 16)));
}

// The Q_OBJECT class lives in this .cpp, so its .moc file is included here.
VEL_TEST_MAIN(TestKeyboardRules)
#include "test_keyboard_rules.moc"
