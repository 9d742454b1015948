/*
 * Tests PtyBridge, which joins an Emulator to a pseudo-terminal. Output pushed by the fake
 * terminal reaches the emulator before outputProcessed fires, and the emulator's answers are
 * written back to the program without counting as input. Typed text, keys and pastes are written
 * to the program, and a resize reaches both sides. Each test builds a BridgeFixture with a 20 by 4
 * emulator and a started fake terminal.
 */
#include "terminal/pty_bridge.h"

#include "platform/fake_pseudo_terminal.h"
#include "terminal/emulator.h"

#include "key_log_capture.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>

using namespace Terminal;

namespace {

struct BridgeFixture
{
    Emulator emulator{20, 4};
    Platform::FakePseudoTerminal terminal;
    // Members are built in declaration order, so the emulator and the terminal exist before the
    // bridge that takes them, and they are destroyed after it.
    PtyBridge bridge{emulator, terminal};

    BridgeFixture() { (void)terminal.start({}); }
};

} // namespace

class TestPtyBridge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outputReachesTheScreenBeforeItIsAnnounced();
    void answersGoToTheProgramAsNoInput();
    void answersAProgramDoesNotReadAreCapped();
    void typedInputIsSentAndLoggedWithoutItsText();
    void pasteFollowsTheProgramsMode();
    void typedTextIsRefusedWithControlsAndMarkedWhenAsked_data();
    void typedTextIsRefusedWithControlsAndMarkedWhenAsked();
    void resizeReachesScreenAndProgram();
};

void TestPtyBridge::outputReachesTheScreenBeforeItIsAnnounced()
{
    BridgeFixture fixture;
    QStringList seen;
    QList<QByteArray> blocks;
    // The handler reads row 0 when the signal fires, so finding the new text already there shows
    // that the emulator was fed first.
    QObject::connect(&fixture.bridge, &PtyBridge::outputProcessed, [&](const QByteArray &bytes) {
        seen.append(fixture.emulator.rowText(0));
        blocks.append(bytes);
    });
    fixture.terminal.pushOutput("hello");
    fixture.terminal.pushOutput(" world");
    QCOMPARE(seen, QStringList({QStringLiteral("hello"), QStringLiteral("hello world")}));
    QCOMPARE(blocks, QList<QByteArray>({"hello", " world"}));
}

void TestPtyBridge::answersGoToTheProgramAsNoInput()
{
    BridgeFixture fixture;
    QSignalSpy inputs(&fixture.bridge, &PtyBridge::inputSent);
    fixture.terminal.pushOutput("\x1b[6n");
    // The answer to a position query from the home cursor goes back to the program, and inputSent
    // stays silent because the bytes came from the emulator.
    QCOMPARE(fixture.terminal.written(), QByteArray("\x1b[1;1R"));
    QCOMPARE(inputs.count(), 0);
}

void TestPtyBridge::answersAProgramDoesNotReadAreCapped()
{
    BridgeFixture fixture;
    // Each piece asks for two answers (about 14 bytes) in 7 bytes of output.
    QByteArray questions;
    for (int repeat = 0; repeat < 1024; ++repeat)
        questions += "\x1b[c\x1b[6n";
    for (int read = 0; read < 64; ++read)
        fixture.terminal.pushOutput(questions);
    const qsizetype waiting = fixture.terminal.written().size();
    QVERIFY2(waiting <= 64 * 1024 && waiting > 60 * 1024, qPrintable(QString::number(waiting)));
    QVERIFY(fixture.terminal.written().endsWith('R') || fixture.terminal.written().endsWith('c'));

    // Once the program has read what waited, it is answered again.
    fixture.terminal.childReadsAll();
    fixture.terminal.clearWritten();
    fixture.terminal.pushOutput("\x1b[6n");
    QCOMPARE(fixture.terminal.written(), QByteArray("\x1b[1;1R"));
}

void TestPtyBridge::typedInputIsSentAndLoggedWithoutItsText()
{
    BridgeFixture fixture;
    QSignalSpy inputs(&fixture.bridge, &PtyBridge::inputSent);
    QStringList logLines;
    {
        const KeyLogCapture log;
        fixture.bridge.sendText(QStringLiteral("secret"));
        // The key is logged as its control byte, while the text before it is written but not
        // logged.
        fixture.bridge.sendKey({Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")});
        logLines = log.lines();
    }

    QCOMPARE(fixture.terminal.written(), QByteArray("secret\r"));
    QCOMPARE(inputs.count(), 2);
    // Plain text leaves no line, so neither a password's length nor its timing shows.
    QCOMPARE(logLines, QStringList{QStringLiteral("send ctl=[0d]")});
    QVERIFY(!logLines.join(QString()).contains(QStringLiteral("secret")));
}

void TestPtyBridge::pasteFollowsTheProgramsMode()
{
    BridgeFixture fixture;
    // Without bracketed paste, the line feed becomes a carriage return. After the program turns
    // the mode on, the text is wrapped in markers and its line feed is left as it was.
    fixture.bridge.paste(QStringLiteral("a\nb"));
    QCOMPARE(fixture.terminal.written(), QByteArray("a\rb"));
    fixture.terminal.clearWritten();
    fixture.terminal.pushOutput("\x1b[?2004h");
    fixture.bridge.paste(QStringLiteral("a\nb"));
    QCOMPARE(fixture.terminal.written(), QByteArray("\x1b[200~a\nb\x1b[201~"));
}

void TestPtyBridge::typedTextIsRefusedWithControlsAndMarkedWhenAsked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bracketed");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("plain") << QStringLiteral("fix the build") << false
                           << QByteArray("fix the build");
    QTest::newRow("marked as pasted when asked")
        << QStringLiteral("'/tmp/a b' ") << true << QByteArray("\x1b[200~'/tmp/a b' \x1b[201~");
    // Any control character, whether a line break, ESC, DEL or a C1 control, refuses the whole
    // text, and nothing is written.
    QTest::newRow("a line feed would run it")
        << QStringLiteral("ls\nrm -rf x") << false << QByteArray();
    QTest::newRow("a carriage return") << QStringLiteral("ls\r") << true << QByteArray();
    QTest::newRow("ESC could end the paste")
        << QStringLiteral("a\x1b[201~b") << true << QByteArray();
    QTest::newRow("DEL") << QStringLiteral("ab\x7f") << false << QByteArray();
    QTest::newRow("a C1 control") << QString(QStringLiteral("a") + QChar(0x9b) +
                                             QStringLiteral("b"))
                                  << false << QByteArray();
}

void TestPtyBridge::typedTextIsRefusedWithControlsAndMarkedWhenAsked()
{
    QFETCH(QString, text);
    QFETCH(bool, bracketed);
    QFETCH(QByteArray, sent);
    BridgeFixture fixture;
    if (bracketed)
        fixture.terminal.pushOutput("\x1b[?2004h");
    // typeText reports whether anything was sent, which here is whether the expected bytes are
    // non-empty.
    QCOMPARE(fixture.bridge.typeText(text), !sent.isEmpty());
    QCOMPARE(fixture.terminal.written(), sent);
}

void TestPtyBridge::resizeReachesScreenAndProgram()
{
    BridgeFixture fixture;
    // One resize call sets the emulator's size and is passed to the terminal exactly once.
    fixture.bridge.resize(100, 30);
    QCOMPARE(fixture.emulator.columns(), 100);
    QCOMPARE(fixture.emulator.rows(), 30);
    QCOMPARE(fixture.terminal.resizes(), QList<QSize>{QSize(100, 30)});
}

VEL_TEST_MAIN_CORE(TestPtyBridge)
#include "test_pty_bridge.moc"
