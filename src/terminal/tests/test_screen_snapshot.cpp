/*
 * Checks the bytes that screenSnapshot writes for an Emulator and the text that sgrSequence gives
 * for a CellAttributes, each against exact expected values. It also checks a round trip: a second
 * emulator fed the snapshot must show the same cells and cursor as the one it was taken from. The
 * exact tests feed output into a 10-column, 3-row emulator; the round trip uses 20 by 5 and
 * compares the two through snapshotCellDump.
 */
#include "terminal/screen_snapshot.h"

#include "terminal/emulator.h"

#include "testsupport/test_main.h"

using namespace Terminal;

// Lets CellAttributes be a QTest data column, as sgrParameters_data uses it.
Q_DECLARE_METATYPE(Terminal::CellAttributes)

namespace {

// Every cell of the live screen (character and attributes) and the cursor, to compare
// an emulator redrawn from a snapshot with the original.
QStringList snapshotCellDump(const Emulator &emulator)
{
    QStringList rows;
    for (int row = 0; row < emulator.rows(); ++row) {
        const ScreenLine &line = emulator.screen().line(row);
        QString dump;
        for (int column = 0; column < emulator.columns(); ++column) {
            const Cell &cell = line.cell(column);
            // A cell past the line's stored length ends the row only while it is empty; one
            // reported non-empty there is still dumped.
            if (cell.isEmpty() && column >= line.size())
                break;
            const CellAttributes &a = cell.attributes;
            // A never-written cell inside a row is redrawn as a space, which looks the same.
            const QString character = line.characterText(column);
            // Each cell becomes [character|foreground kind:index:rgb|background kind:rgb|styles],
            // with rgb packed as red*65536+green*256+blue, so rgb(1,2,3) gives 66051. Styles are
            // masked to the low eight bits plus Overline, so underline-variant bits outside that
            // mask do not count as a difference.
            dump += QStringLiteral("[%1|%2:%3:%4|%5:%6|%7]")
                        .arg(character.isEmpty() && !cell.isContinuation() ? QStringLiteral(" ")
                                                                           : character)
                        .arg(int(a.foreground.kind()))
                        .arg(a.foreground.index())
                        .arg(a.foreground.red() * 65536 + a.foreground.green() * 256 +
                             a.foreground.blue())
                        .arg(int(a.background.kind()))
                        .arg(a.background.red() * 65536 + a.background.green() * 256 +
                             a.background.blue())
                        .arg(a.styles & (0xff | int(CellStyle::Overline)));
        }
        // Trailing never-written cells are not part of what a snapshot promises.
        while (dump.endsWith(QStringLiteral("[ |0:0:0|0:0|0]")))
            dump.chop(15);
        // By here, default cells at the row's end have been cut 15 characters at a time, the
        // length of one such dump, so a row nothing was written to is appended as an empty string.
        rows.append(dump);
    }
    // The cursor is the last entry, so a cursor that lands elsewhere fails the comparison as
    // surely as a wrong cell.
    rows.append(
        QStringLiteral("cursor %1,%2").arg(emulator.cursorRow()).arg(emulator.cursorColumn()));
    return rows;
}

} // namespace

class TestScreenSnapshot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exactBytes_data();
    void exactBytes();
    void sgrParameters_data();
    void sgrParameters();
    void redrawsTheSameScreen_data();
    void redrawsTheSameScreen();
};

// Every expected snapshot starts with a reset, home and clear, separates rows with \r\n with no
// separator after the last row, and ends with a reset and a 1-based cursor position, so an empty
// 3-row screen is just two \r\n between those parts.
void TestScreenSnapshot::exactBytes_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("snapshot");

    QTest::newRow("empty screen") << QByteArray()
                                  << QByteArray("\x1b[0m\x1b[H\x1b[2J\r\n\r\n\x1b[0m\x1b[1;1H");
    QTest::newRow("plain text costs one sequence")
        << QByteArray("ab\r\ncd")
        << QByteArray("\x1b[0m\x1b[H\x1b[2J\x1b[0mab\r\ncd\r\n\x1b[0m\x1b[2;3H");
    // Each attribute change starts from 0, so the sequence is absolute: bold red is written
    // 0;1;31, and a return to default is only the bare reset.
    QTest::newRow("a change back to default writes a reset")
        << QByteArray("\x1b[1;31mA\x1b[0mB")
        << QByteArray("\x1b[0m\x1b[H\x1b[2J\x1b[0;1;31mA\x1b[0mB\r\n\r\n\x1b[0m\x1b[1;3H");
    QTest::newRow("spaces a program wrote are kept")
        << QByteArray("   \r\n")
        << QByteArray("\x1b[0m\x1b[H\x1b[2J\x1b[0m   \r\n\r\n\x1b[0m\x1b[2;1H");
    // The cursor ending at column 4 shows that the first character took two cells, yet its bytes
    // appear only once.
    QTest::newRow("a wide character is written once")
        << QByteArray("\xe6\xbc\xa2x")
        << QByteArray("\x1b[0m\x1b[H\x1b[2J\x1b[0m\xe6\xbc\xa2x\r\n\r\n\x1b[0m\x1b[1;4H");
    // The fed position 3;6 is 1-based, which is row 2, column 5 counted from zero, and the
    // snapshot restores it with the same sequence.
    QTest::newRow("cursor in row 2, column 5")
        << QByteArray("\x1b[3;6H") << QByteArray("\x1b[0m\x1b[H\x1b[2J\r\n\r\n\x1b[0m\x1b[3;6H");
    // The input uses the colon form with a colour-space field (empty for the foreground, 0 for the
    // background); the snapshot writes the plain semicolon form with only the red, green and blue
    // values.
    QTest::newRow("true colour with a colour space goes as the colour it is")
        << QByteArray("\x1b[38:2::10:20:30;48:2:0:1:2:3mX")
        << QByteArray(
               "\x1b[0m\x1b[H\x1b[2J\x1b[0;38;2;10;20;30;48;2;1;2;3mX\r\n\r\n\x1b[0m\x1b[1;2H");
    // Five lines on three rows push 1 and 2 into the scroll-back, which the snapshot leaves out;
    // the cursor stays after the 5, at 3;2.
    QTest::newRow("the live screen after scrolling")
        << QByteArray("1\r\n2\r\n3\r\n4\r\n5")
        << QByteArray("\x1b[0m\x1b[H\x1b[2J\x1b[0m3\r\n4\r\n5\x1b[0m\x1b[3;2H");
}

void TestScreenSnapshot::exactBytes()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, snapshot);
    // 10 columns by 3 rows, matching the row counts the expected snapshots carry.
    Emulator emulator(10, 3);
    emulator.feed(output);
    QCOMPARE(screenSnapshot(emulator), snapshot);
}

// Foreground indices 0 to 7 map to 30+n and 8 to 15 to 90+(n-8), so 9 gives 91; backgrounds use
// 40+n and 100+(n-8), so 15 gives 107. Larger indices use 38;5;n and RGB values use 48;2;r;g;b,
// written after the style numbers.
void TestScreenSnapshot::sgrParameters_data()
{
    QTest::addColumn<CellAttributes>("attributes");
    QTest::addColumn<QString>("sequence");

    QTest::newRow("default") << CellAttributes{} << QStringLiteral("\x1b[0m");
    QTest::newRow("bold red") << CellAttributes{.foreground = Color::indexed(1), .styles = 1}
                              << QStringLiteral("\x1b[0;1;31m");
    CellAttributes underlined{.foreground = Color::indexed(208),
                              .background = Color::rgb(40, 42, 54)};
    underlined.set(CellStyle::Underline, true);
    QTest::newRow("256 on 24-bit")
        << underlined << QStringLiteral("\x1b[0;4;38;5;208;48;2;40;42;54m");
    QTest::newRow("bright on low")
        << CellAttributes{.foreground = Color::indexed(9), .background = Color::indexed(7)}
        << QStringLiteral("\x1b[0;91;47m");
    QTest::newRow("bright background")
        << CellAttributes{.background = Color::indexed(15)} << QStringLiteral("\x1b[0;107m");
    // Double and curly underlines both come out as the plain 4.
    for (CellStyle style : {CellStyle::DoubleUnderline, CellStyle::CurlyUnderline}) {
        CellAttributes fancy;
        fancy.set(style, true);
        QTest::addRow("underline %d is still an underline", int(style))
            << fancy << QStringLiteral("\x1b[0;4m");
    }
    // Nine styles are set, but the expected text has eight numbers: the curly underline folds into
    // the same 4 as Underline.
    CellAttributes all;
    for (CellStyle style : {CellStyle::Bold, CellStyle::Dim, CellStyle::Italic,
                            CellStyle::Underline, CellStyle::Blink, CellStyle::Reverse,
                            CellStyle::Invisible, CellStyle::Strike, CellStyle::CurlyUnderline})
        all.set(style, true);
    CellAttributes overlined;
    overlined.set(CellStyle::Bold, true);
    overlined.set(CellStyle::Overline, true);
    // Overline's 53 is written after the other style numbers, not in numeric order among them.
    QTest::newRow("overline after the other styles") << overlined << QStringLiteral("\x1b[0;1;53m");
    QTest::newRow("every style in order, underline details not written")
        << all << QStringLiteral("\x1b[0;1;2;3;4;5;7;8;9m");
}

void TestScreenSnapshot::sgrParameters()
{
    QFETCH(CellAttributes, attributes);
    QFETCH(QString, sequence);
    QCOMPARE(sgrSequence(attributes), sequence);
}

// Each row's output is only replayed and compared cell for cell, so no expected bytes are needed.
void TestScreenSnapshot::redrawsTheSameScreen_data()
{
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("colours and styles")
        << QByteArray("\x1b[1;32mok\x1b[0m \x1b[4;38;5;208;48;2;1;2;3mwarn\x1b[0m\r\n"
                      "\x1b[7mrev\x1b[27m\x1b[9mgone\x1b[0m \x1b[93;104mhi\x1b[0m");
    QTest::newRow("wide characters and marks") << QByteArray(
        "\xe6\x97\xa5\xe6\x9c\xac e\xcc\x81t\xc3\xa9\r\n\x1b[31m\xe6\xbc\xa2\x1b[0mx");
    QTest::newRow("coloured erase inside a row") << QByteArray("a\x1b[44m   \x1b[0mb\x1b[2;3Hc");
    QTest::newRow("overline and colon true colour")
        << QByteArray("\x1b[53;38:2::9:8:7mover\x1b[55mline\x1b[0m");
    // Magenta set before the \r\n must still colour "still" on the next row after the redraw.
    QTest::newRow("attributes carried over a row end")
        << QByteArray("\x1b[35mmagenta\r\nstill\x1b[0m\r\nplain\x1b[4;2H");
}

// Both emulators are 20 by 5, so the snapshot is replayed at the size it was taken at.
void TestScreenSnapshot::redrawsTheSameScreen()
{
    QFETCH(QByteArray, output);
    Emulator original(20, 5);
    original.feed(output);
    Emulator redrawn(20, 5);
    redrawn.feed(screenSnapshot(original));
    QCOMPARE(snapshotCellDump(redrawn), snapshotCellDump(original));
}

VEL_TEST_MAIN_CORE(TestScreenSnapshot)
#include "test_screen_snapshot.moc"
