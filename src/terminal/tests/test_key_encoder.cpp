/*
 * Table-driven Qt tests fix the exact bytes the terminal sends for key presses, keypad keys,
 * pastes and wheel steps, and what the input log may show of them. Each *_data slot builds named
 * rows, and its partner slot fetches the same columns by name and type, builds a KeyPress and
 * InputModes or passes raw text, and compares the output of encodeKey, encodePaste or
 * describeInputForLog with the expected value. The wheel test instead drives an Emulator and a
 * Viewport together: it checks the scrollback offset while output keeps arriving, then the
 * cursor-key bytes sent once the alternate screen and application cursor mode are on.
 */
#include "terminal/input_log.h"
#include "terminal/key_encoder.h"
#include "terminal/viewport.h"

#include "testsupport/test_main.h"

using namespace Terminal;

// QtTest runs these private slots as test functions, and a slot named X_data supplies the rows for
// the slot named X.
class TestKeyEncoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void keypad_data();
    void keypad();
    void paste_data();
    void paste();
    void logShowsOnlyControls_data();
    void logShowsOnlyControls();
    void wheelScrollsBackOrSendsCursorKeys();
};

// keys() fetches these columns by name, so names and types here must match its QFETCH calls; key
// and modifiers are stored as plain int and cast back there.
void TestKeyEncoder::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("applicationCursor");
    QTest::addColumn<int>("keyboardFlags");
    QTest::addColumn<QByteArray>("expected");

    // The modifier constants are ints because the modifiers column is declared int.
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int control = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << false << 0 << QByteArray("a");
    // With Key_unknown the bytes come from the text alone: the single character é becomes its two
    // UTF-8 bytes C3 A9.
    QTest::newRow("non-ASCII text") << int(Qt::Key_unknown) << none << QStringLiteral("é") << false
                                    << 0 << QByteArray("\xc3\xa9");
    QTest::newRow("Return") << int(Qt::Key_Return) << none << "\r" << false << 0
                            << QByteArray("\r");
    // Keypad Enter with no application keypad mode sends the same CR as the main Return key.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << false
                                  << 0 << QByteArray("\r");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << "\t" << false << 0 << QByteArray("\t");
    // Backtab produces CSI Z even though Qt supplies no text for it.
    QTest::newRow("Shift-Tab") << int(Qt::Key_Backtab) << shift << "" << false << 0
                               << QByteArray("\x1b[Z");
    // Qt's text for Backspace is 0x08, yet the expected byte is DEL 0x7f; Control-Backspace is the
    // one that sends 0x08, so the two are swapped.
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "\x08" << false << 0
                               << QByteArray("\x7f");
    QTest::newRow("Control-Backspace")
        << int(Qt::Key_Backspace) << control << "" << false << 0 << QByteArray("\x08");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << "\x1b" << false << 0
                            << QByteArray("\x1b");
    QTest::newRow("Control-C") << int(Qt::Key_C) << control << "\x03" << false << 0
                               << QByteArray("\x03");
    // The expected value is built with a count because a QByteArray built from a string literal
    // stops at its first NUL and would come out empty.
    QTest::newRow("Control-Space")
        << int(Qt::Key_Space) << control << "" << false << 0 << QByteArray(1, '\0');
    QTest::newRow("Control-[") << int(Qt::Key_BracketLeft) << control << "" << false << 0
                               << QByteArray("\x1b");
    // The literal is split in two because "\x1bb" would be read as a single hex escape that
    // swallows the b; Alt prefixes ESC to the character.
    QTest::newRow("Alt-b") << int(Qt::Key_B) << alt << "b" << false << 0
                           << QByteArray("\x1b"
                                         "b");
    QTest::newRow("Alt-Backspace")
        << int(Qt::Key_Backspace) << alt << "" << false << 0 << QByteArray("\x1b\x7f");
    QTest::newRow("Up") << int(Qt::Key_Up) << none << "" << false << 0 << QByteArray("\x1b[A");
    // Application cursor mode turns CSI A into the SS3 form ESC O A.
    QTest::newRow("Up, application mode")
        << int(Qt::Key_Up) << none << "" << true << 0 << QByteArray("\x1bOA");
    // A modified cursor key uses the CSI 1;m form even in application mode; across these rows m is
    // 2 for Shift, 3 for Alt and 5 for Control.
    QTest::newRow("Control-Left") << int(Qt::Key_Left) << control << "" << true << 0
                                  << QByteArray("\x1b[1;5D");
    QTest::newRow("Shift-End") << int(Qt::Key_End) << shift << "" << false << 0
                               << QByteArray("\x1b[1;2F");
    QTest::newRow("Home") << int(Qt::Key_Home) << none << "" << false << 0 << QByteArray("\x1b[H");
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << "" << false << 0
                               << QByteArray("\x1b[6~");
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << "" << false << 0
                            << QByteArray("\x1b[2~");
    QTest::newRow("Shift-Delete") << int(Qt::Key_Delete) << shift << "" << false << 0
                                  << QByteArray("\x1b[3;2~");
    // F1 alone uses SS3 P, while Control-F4 moves to CSI 1;5 S, so a modifier switches F1 to F4 to
    // the CSI form.
    QTest::newRow("F1") << int(Qt::Key_F1) << none << "" << false << 0 << QByteArray("\x1bOP");
    QTest::newRow("Control-F4") << int(Qt::Key_F4) << control << "" << false << 0
                                << QByteArray("\x1b[1;5S");
    // F5 and above use tilde forms, here with codes 15 and 24.
    QTest::newRow("F5") << int(Qt::Key_F5) << none << "" << false << 0 << QByteArray("\x1b[15~");
    QTest::newRow("F12") << int(Qt::Key_F12) << none << "" << false << 0 << QByteArray("\x1b[24~");
    // A modifier key pressed alone yields an empty array, so nothing is written.
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << shift << "" << false << 0 << QByteArray();

    // The kitty protocol's first flag: ambiguous keys get CSI u forms.
    QTest::newRow("kitty: Return stays")
        << int(Qt::Key_Return) << none << "\r" << false << 1 << QByteArray("\r");
    // In the CSI u form the first number is the key's code point, 13 for CR, and the second the
    // modifier value, 2 for Shift.
    QTest::newRow("kitty: Shift-Return")
        << int(Qt::Key_Return) << shift << "\r" << false << 1 << QByteArray("\x1b[13;2u");
    QTest::newRow("kitty: Control-Return")
        << int(Qt::Key_Return) << control << "\r" << false << 1 << QByteArray("\x1b[13;5u");
    QTest::newRow("kitty: Tab stays")
        << int(Qt::Key_Tab) << none << "\t" << false << 1 << QByteArray("\t");
    // Shift-Tab is reported as Tab's code point 9 with Shift rather than as CSI Z.
    QTest::newRow("kitty: Shift-Tab")
        << int(Qt::Key_Backtab) << shift << "" << false << 1 << QByteArray("\x1b[9;2u");
    QTest::newRow("kitty: Backspace stays")
        << int(Qt::Key_Backspace) << none << "" << false << 1 << QByteArray("\x7f");
    QTest::newRow("kitty: Alt-Backspace")
        << int(Qt::Key_Backspace) << alt << "" << false << 1 << QByteArray("\x1b[127;3u");
    // Unmodified Escape takes the CSI u form with no modifier field, since a bare ESC is
    // ambiguous.
    QTest::newRow("kitty: Escape")
        << int(Qt::Key_Escape) << none << "\x1b" << false << 1 << QByteArray("\x1b[27u");
    // The key is reported by the lowercase letter's code point 99 with Control's 5, not by the
    // 0x03 text Qt supplies.
    QTest::newRow("kitty: Control-c")
        << int(Qt::Key_C) << control << "\x03" << false << 1 << QByteArray("\x1b[99;5u");
    // Alt-x gives 120 for x and 3 for Alt instead of the legacy ESC prefix.
    QTest::newRow("kitty: Alt-x") << int(Qt::Key_X) << alt << "x" << false << 1
                                  << QByteArray("\x1b[120;3u");
    // Shift with a printable result is not ambiguous, so the text A goes out unchanged even with
    // flag 1.
    QTest::newRow("kitty: plain letter stays")
        << int(Qt::Key_A) << shift << "A" << false << 1 << QByteArray("A");
    // Flag value 2 lacks bit 1, so Escape keeps its legacy single ESC.
    QTest::newRow("kitty: other flags alone change nothing")
        << int(Qt::Key_Escape) << none << "\x1b" << false << 2 << QByteArray("\x1b");
}

void TestKeyEncoder::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, applicationCursor);
    QFETCH(int, keyboardFlags);
    QFETCH(QByteArray, expected);

    // KeyPress is built from key, modifiers and text only; the keypad test adds Num Lock as a
    // fourth field.
    const KeyPress press{key, Qt::KeyboardModifiers(modifiers), text};
    // Only the application cursor flag and the keyboard flags vary; the middle field stays false
    // for every row.
    const InputModes modes{applicationCursor, false, keyboardFlags};
    QCOMPARE(encodeKey(press, modes), expected);
}

void TestKeyEncoder::keypad_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numLock");
    QTest::addColumn<QString>("modes");
    QTest::addColumn<QByteArray>("expected");

    // Every key here comes from the keypad, and Qt marks it so. The modes: application
    // "cursor" keys, application "keypad", and "vt100" for the application keypad with
    // Num Lock's precedence turned off (mode 1035). The bytes expected are xterm's, with
    // its default resources, for the same keys in the same modes.
    const int keypad = Qt::KeypadModifier;
    // Every modifier constant carries KeypadModifier as well, because Qt marks each keypad key so
    // even when Shift, Control or Alt is held.
    const int shift = Qt::ShiftModifier | Qt::KeypadModifier;
    const int control = Qt::ControlModifier | Qt::KeypadModifier;
    const int alt = Qt::AltModifier | Qt::KeypadModifier;
    // The lambda turns the Latin-1 text and modes into QString so each row reads as one call;
    // expected converts from a C string, so it cannot hold a NUL byte.
    const auto row = [](const char *name, int key, int modifiers, const char *text, bool numLock,
                        const char *modes, const QByteArray &expected) {
        QTest::newRow(name) << key << modifiers << QString::fromLatin1(text) << numLock
                            << QString::fromLatin1(modes) << expected;
    };
    // Num Lock on: the keys' characters, whatever the keypad mode, so that programs that
    // turn the application keypad on still read digits and signs.
    row("digit", Qt::Key_7, keypad, "7", true, "", "7");
    row("digit, application keypad", Qt::Key_7, keypad, "7", true, "cursor keypad", "7");
    row("plus, application keypad", Qt::Key_Plus, keypad, "+", true, "keypad", "+");
    row("Enter, application keypad", Qt::Key_Enter, keypad, "\r", true, "keypad", "\r");
    // Num Lock off: Enter and the signs send SS3 forms in application keypad mode.
    row("Enter", Qt::Key_Enter, keypad, "\r", false, "", "\r");
    row("plus", Qt::Key_Plus, keypad, "+", false, "cursor", "+");
    row("application: Enter", Qt::Key_Enter, keypad, "\r", false, "keypad", "\x1bOM");
    row("application: plus", Qt::Key_Plus, keypad, "+", false, "keypad", "\x1bOk");
    row("application: minus", Qt::Key_Minus, keypad, "-", false, "keypad", "\x1bOm");
    row("application: times", Qt::Key_Asterisk, keypad, "*", false, "keypad", "\x1bOj");
    row("application: divide", Qt::Key_Slash, keypad, "/", false, "keypad", "\x1bOo");
    // Without KeypadModifier the same key code stays plain text, so the encoder goes by the keypad
    // mark rather than by the key.
    row("application: main-block minus stays", Qt::Key_Minus, Qt::NoModifier, "-", false, "keypad",
        "-");
    row("application: main-block Return stays", Qt::Key_Return, Qt::NoModifier, "\r", false,
        "keypad", "\r");
    // A modifier is inserted between O and the final letter: Shift-Enter gives ESC O 2 M,
    // Control-Enter ESC O 5 M.
    row("application: Shift-Enter", Qt::Key_Enter, shift, "\r", false, "keypad", "\x1bO2M");
    row("application: Control-Enter", Qt::Key_Enter, control, "\r", false, "keypad", "\x1bO5M");
    row("application: Alt-plus", Qt::Key_Plus, alt, "+", false, "keypad", "\x1bO3k");
    // Without the application keypad, Control-Enter stays a plain CR.
    row("Control-Enter", Qt::Key_Enter, control, "\r", false, "", "\r");
    // With Num Lock on, Control held on a keypad digit still sends the digit, even in application
    // keypad mode.
    row("Control-digit", Qt::Key_7, control, "7", true, "keypad", "7");
    // Qt gives no text here, yet the digit 8 is expected rather than a DEL byte, so the byte comes
    // from the key code.
    row("Control-8, not DEL", Qt::Key_8, control, "", true, "", "8");
    // The VT100's keypad: every key sends its SS3 form.
    row("vt100: 0", Qt::Key_0, keypad, "0", true, "keypad vt100", "\x1bOp");
    row("vt100: 5", Qt::Key_5, keypad, "5", true, "keypad vt100", "\x1bOu");
    row("vt100: 9", Qt::Key_9, keypad, "9", true, "keypad vt100", "\x1bOy");
    row("vt100: Enter", Qt::Key_Enter, keypad, "\r", true, "keypad vt100", "\x1bOM");
    row("vt100: minus", Qt::Key_Minus, keypad, "-", true, "keypad vt100", "\x1bOm");
    row("vt100: decimal point", Qt::Key_Period, keypad, ".", true, "keypad vt100", "\x1bOn");
    row("vt100: decimal comma", Qt::Key_Comma, keypad, ",", true, "keypad vt100", "\x1bOl");
    row("vt100: equals", Qt::Key_Equal, keypad, "=", true, "keypad vt100", "\x1bOX");
    // The vt100 form takes modifiers the same way: Control-5 gives ESC O 5 u.
    row("vt100: Control-5", Qt::Key_5, control, "5", true, "keypad vt100", "\x1bO5u");
    // The vt100 mode alone changes nothing; it only takes effect together with the application
    // keypad.
    row("vt100 without the application keypad", Qt::Key_0, keypad, "0", true, "vt100", "0");
    row("vt100: main-block digit stays", Qt::Key_7, Qt::NoModifier, "7", true, "keypad vt100", "7");
    // Num Lock off, the digits are the main block's keys, and 5 is a cursor key of its own.
    row("5 without Num Lock", Qt::Key_Clear, keypad, "", false, "", "\x1b[E");
    row("5 without Num Lock, application cursor keys", Qt::Key_Clear, keypad, "", false, "cursor",
        "\x1bOE");
    row("5 without Num Lock, application keypad", Qt::Key_Clear, keypad, "", false, "keypad",
        "\x1b[E");
    row("5 without Num Lock, both application modes", Qt::Key_Clear, keypad, "", false,
        "cursor keypad", "\x1bOE");
    // With a modifier the key takes the CSI 1;m form even in application keypad mode, here 3 for
    // Alt.
    row("Alt-5 without Num Lock, application keypad", Qt::Key_Clear, alt, "", false, "keypad",
        "\x1b[1;3E");
    row("Shift-5 without Num Lock", Qt::Key_Clear, shift, "", false, "", "\x1b[1;2E");
    // Keypad arrows with Num Lock off follow only the application cursor mode, like the main
    // arrows.
    row("8 without Num Lock", Qt::Key_Up, keypad, "", false, "", "\x1b[A");
    row("8 without Num Lock, application cursor keys", Qt::Key_Up, keypad, "", false, "cursor",
        "\x1bOA");
    row("8 without Num Lock, application keypad", Qt::Key_Up, keypad, "", false, "keypad",
        "\x1b[A");
    row("7 without Num Lock", Qt::Key_Home, keypad, "", false, "keypad", "\x1b[H");
    row("1 without Num Lock", Qt::Key_End, keypad, "", false, "cursor keypad", "\x1bOF");
    // The tilde keys from the keypad give the same codes as the main block in every mode.
    row("9 without Num Lock", Qt::Key_PageUp, keypad, "", false, "keypad", "\x1b[5~");
    row("3 without Num Lock", Qt::Key_PageDown, keypad, "", false, "", "\x1b[6~");
    row("0 without Num Lock", Qt::Key_Insert, keypad, "", false, "keypad", "\x1b[2~");
    row("decimal without Num Lock", Qt::Key_Delete, keypad, "", false, "keypad", "\x1b[3~");
    row("Control-4 without Num Lock", Qt::Key_Left, control, "", false, "", "\x1b[1;5D");
}

// Each row's modes string is checked for substrings, so "keypad vt100" turns on the application
// keypad and turns off Num Lock's precedence.
void TestKeyEncoder::keypad()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, numLock);
    QFETCH(QString, modes);
    QFETCH(QByteArray, expected);

    const KeyPress press{key, Qt::KeyboardModifiers(modifiers), text, numLock};
    // Fields not set below keep InputModes' defaults, keyboard flags among them.
    InputModes inputModes;
    inputModes.applicationCursorKeys = modes.contains(QLatin1String("cursor"));
    inputModes.applicationKeypad = modes.contains(QLatin1String("keypad"));
    // The test inverts the word: Num Lock takes precedence unless "vt100" is given.
    inputModes.numLockOverridesKeypad = !modes.contains(QLatin1String("vt100"));
    QCOMPARE(encodeKey(press, inputModes), expected);
}

void TestKeyEncoder::paste_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bracketed");
    QTest::addColumn<QByteArray>("expected");

    // Unbracketed, each LF becomes CR and a CR LF pair becomes a single CR, so "echo a\r\n" ends
    // in one CR.
    QTest::newRow("plain: line feeds become returns") << "ls\necho a\r\n"
                                                      << false << QByteArray("ls\recho a\r");
    // Bracketed text sits between CSI 200~ and CSI 201~, keeps its LF and goes out as UTF-8.
    QTest::newRow("bracketed: wrapped")
        << QStringLiteral("日本\nx") << true
        << QByteArray("\x1b[200~\xe6\x97\xa5\xe6\x9c\xac\nx\x1b[201~");
    // The ESC before an end marker inside the text is dropped, so only the closing CSI 201~ can
    // end the paste and the rest of the text stays inside it.
    QTest::newRow("bracketed: an end marker inside loses its ESC")
        << "a\x1b[201~rm -rf ~\n"
        << true << QByteArray("\x1b[200~a[201~rm -rf ~\n\x1b[201~");
    // ESC, ^C, DEL and the C1 character U+009B are removed while the tab stays, so only the
    // printable "[A" and "2J" survive from the sequences.
    QTest::newRow("plain: ESC, ^C, DEL and C1 controls go, tabs stay")
        << QStringLiteral("echo\thi\x03\x1b[A\x7f\u009b2J") << false << QByteArray("echo\thi[A2J");
    // A lone ESC and ^D are removed in bracketed mode too, so the inner "[201~" arrives as plain
    // text.
    QTest::newRow("bracketed: a control character cannot end the paste")
        << QStringLiteral("x\x1b\x1b[201~\x04") << true << QByteArray("\x1b[200~x[201~\x1b[201~");
}

void TestKeyEncoder::paste()
{
    QFETCH(QString, text);
    QFETCH(bool, bracketed);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodePaste(text, bracketed), expected);
}

void TestKeyEncoder::logShowsOnlyControls_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Only control bytes appear, as hex inside ctl=[...], so neither the typed text nor its length
    // is logged.
    QTest::newRow("typed command: its controls, not its length")
        << QByteArray("secret pw\r") << "ctl=[0d]";
    // Only the ESC of a cursor key is shown, not the "[A" that follows it.
    QTest::newRow("cursor key") << QByteArray("\x1b[A") << "ctl=[1b]";
    // Input with no control bytes at all gives an empty string.
    QTest::newRow("text only: nothing at all") << QByteArray("hunter2") << QString();
}

void TestKeyEncoder::logShowsOnlyControls()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(describeInputForLog(bytes), expected);
}

void TestKeyEncoder::wheelScrollsBackOrSendsCursorKeys()
{
    // A 2-row screen fed five lines leaves three of them in scrollback.
    Emulator emulator(10, 2);
    emulator.feed("1\r\n2\r\n3\r\n4\r\n5");
    Viewport viewport;
    // In the normal screen the wheel scrolls back 2 lines and sends no bytes.
    QCOMPARE(viewport.wheel(emulator, 2), QByteArray());
    QCOMPARE(viewport.offset(emulator.screen()), 2);
    // Scrolled back, the view keeps its text while output arrives.
    emulator.feed("\r\n6");
    QCOMPARE(viewport.offset(emulator.screen()), 3);
    QCOMPARE(emulator.visibleLines(viewport.offset(emulator.screen())),
             QStringList({QStringLiteral("2"), QStringLiteral("3")}));
    // A large downward step is limited at the bottom, and the view follows output again.
    viewport.wheel(emulator, -99);
    QVERIFY(viewport.isFollowingOutput());

    // 1049 switches to the alternate screen and ?1h turns on application cursor keys; then each
    // wheel step up sends SS3 A, each step down SS3 B, and the offset stays 0.
    emulator.feed("\x1b[?1049h\x1b[?1h");
    QCOMPARE(viewport.wheel(emulator, 3), QByteArray("\x1bOA\x1bOA\x1bOA"));
    QCOMPARE(viewport.wheel(emulator, -1), QByteArray("\x1bOB"));
    QCOMPARE(viewport.offset(emulator.screen()), 0);
}

// The Q_OBJECT class is declared in this .cpp, so its generated .moc file is included after the
// main macro.
VEL_TEST_MAIN_CORE(TestKeyEncoder)
#include "test_key_encoder.moc"
