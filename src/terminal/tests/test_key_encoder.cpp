#include "terminal/input_log.h"
#include "terminal/key_encoder.h"
#include "terminal/viewport.h"

#include "testsupport/test_main.h"

using namespace Terminal;

class TestKeyEncoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void paste_data();
    void paste();
    void logShowsOnlyControls_data();
    void logShowsOnlyControls();
    void wheelScrollsBackOrSendsCursorKeys();
};

void TestKeyEncoder::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("applicationCursor");
    QTest::addColumn<int>("keyboardFlags");
    QTest::addColumn<QByteArray>("expected");

    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int control = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << false << 0 << QByteArray("a");
    QTest::newRow("non-ASCII text") << int(Qt::Key_unknown) << none << QStringLiteral("é") << false
                                    << 0 << QByteArray("\xc3\xa9");
    QTest::newRow("Return") << int(Qt::Key_Return) << none << "\r" << false << 0
                            << QByteArray("\r");
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << false
                                  << 0 << QByteArray("\r");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << "\t" << false << 0 << QByteArray("\t");
    QTest::newRow("Shift-Tab") << int(Qt::Key_Backtab) << shift << "" << false << 0
                               << QByteArray("\x1b[Z");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "\x08" << false << 0
                               << QByteArray("\x7f");
    QTest::newRow("Control-Backspace")
        << int(Qt::Key_Backspace) << control << "" << false << 0 << QByteArray("\x08");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << "\x1b" << false << 0
                            << QByteArray("\x1b");
    QTest::newRow("Control-C") << int(Qt::Key_C) << control << "\x03" << false << 0
                               << QByteArray("\x03");
    QTest::newRow("Control-Space")
        << int(Qt::Key_Space) << control << "" << false << 0 << QByteArray(1, '\0');
    QTest::newRow("Control-[") << int(Qt::Key_BracketLeft) << control << "" << false << 0
                               << QByteArray("\x1b");
    QTest::newRow("Alt-b") << int(Qt::Key_B) << alt << "b" << false << 0
                           << QByteArray("\x1b"
                                         "b");
    QTest::newRow("Alt-Backspace")
        << int(Qt::Key_Backspace) << alt << "" << false << 0 << QByteArray("\x1b\x7f");
    QTest::newRow("Up") << int(Qt::Key_Up) << none << "" << false << 0 << QByteArray("\x1b[A");
    QTest::newRow("Up, application mode")
        << int(Qt::Key_Up) << none << "" << true << 0 << QByteArray("\x1bOA");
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
    QTest::newRow("F1") << int(Qt::Key_F1) << none << "" << false << 0 << QByteArray("\x1bOP");
    QTest::newRow("Control-F4") << int(Qt::Key_F4) << control << "" << false << 0
                                << QByteArray("\x1b[1;5S");
    QTest::newRow("F5") << int(Qt::Key_F5) << none << "" << false << 0 << QByteArray("\x1b[15~");
    QTest::newRow("F12") << int(Qt::Key_F12) << none << "" << false << 0 << QByteArray("\x1b[24~");
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << shift << "" << false << 0 << QByteArray();

    // The kitty protocol's first flag: ambiguous keys get CSI u forms.
    QTest::newRow("kitty: Return stays")
        << int(Qt::Key_Return) << none << "\r" << false << 1 << QByteArray("\r");
    QTest::newRow("kitty: Shift-Return")
        << int(Qt::Key_Return) << shift << "\r" << false << 1 << QByteArray("\x1b[13;2u");
    QTest::newRow("kitty: Control-Return")
        << int(Qt::Key_Return) << control << "\r" << false << 1 << QByteArray("\x1b[13;5u");
    QTest::newRow("kitty: Tab stays")
        << int(Qt::Key_Tab) << none << "\t" << false << 1 << QByteArray("\t");
    QTest::newRow("kitty: Shift-Tab")
        << int(Qt::Key_Backtab) << shift << "" << false << 1 << QByteArray("\x1b[9;2u");
    QTest::newRow("kitty: Backspace stays")
        << int(Qt::Key_Backspace) << none << "" << false << 1 << QByteArray("\x7f");
    QTest::newRow("kitty: Alt-Backspace")
        << int(Qt::Key_Backspace) << alt << "" << false << 1 << QByteArray("\x1b[127;3u");
    QTest::newRow("kitty: Escape")
        << int(Qt::Key_Escape) << none << "\x1b" << false << 1 << QByteArray("\x1b[27u");
    QTest::newRow("kitty: Control-c")
        << int(Qt::Key_C) << control << "\x03" << false << 1 << QByteArray("\x1b[99;5u");
    QTest::newRow("kitty: Alt-x") << int(Qt::Key_X) << alt << "x" << false << 1
                                  << QByteArray("\x1b[120;3u");
    QTest::newRow("kitty: plain letter stays")
        << int(Qt::Key_A) << shift << "A" << false << 1 << QByteArray("A");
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

    const KeyPress press{key, Qt::KeyboardModifiers(modifiers), text};
    const InputModes modes{applicationCursor, false, keyboardFlags};
    QCOMPARE(encodeKey(press, modes), expected);
}

void TestKeyEncoder::paste_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bracketed");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain: line feeds become returns") << "ls\necho a\r\n"
                                                      << false << QByteArray("ls\recho a\r");
    QTest::newRow("bracketed: wrapped")
        << QStringLiteral("日本\nx") << true
        << QByteArray("\x1b[200~\xe6\x97\xa5\xe6\x9c\xac\nx\x1b[201~");
    QTest::newRow("bracketed: an end marker inside loses its ESC")
        << "a\x1b[201~rm -rf ~\n"
        << true << QByteArray("\x1b[200~a[201~rm -rf ~\n\x1b[201~");
    QTest::newRow("plain: ESC, ^C, DEL and C1 controls go, tabs stay")
        << QStringLiteral("echo\thi\x03\x1b[A\x7f\u009b2J") << false << QByteArray("echo\thi[A2J");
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
    QTest::newRow("typed command: its controls, not its length")
        << QByteArray("secret pw\r") << "ctl=[0d]";
    QTest::newRow("cursor key") << QByteArray("\x1b[A") << "ctl=[1b]";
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
    Emulator emulator(10, 2);
    emulator.feed("1\r\n2\r\n3\r\n4\r\n5");
    Viewport viewport;
    QCOMPARE(viewport.wheel(emulator, 2), QByteArray());
    QCOMPARE(viewport.offset(emulator.screen()), 2);
    // Scrolled back, the view keeps its text while output arrives.
    emulator.feed("\r\n6");
    QCOMPARE(viewport.offset(emulator.screen()), 3);
    QCOMPARE(emulator.visibleLines(viewport.offset(emulator.screen())),
             QStringList({QStringLiteral("2"), QStringLiteral("3")}));
    viewport.wheel(emulator, -99);
    QVERIFY(viewport.isFollowingOutput());

    emulator.feed("\x1b[?1049h\x1b[?1h");
    QCOMPARE(viewport.wheel(emulator, 3), QByteArray("\x1bOA\x1bOA\x1bOA"));
    QCOMPARE(viewport.wheel(emulator, -1), QByteArray("\x1bOB"));
    QCOMPARE(viewport.offset(emulator.screen()), 0);
}

VEL_TEST_MAIN_CORE(TestKeyEncoder)
#include "test_key_encoder.moc"
