/*
 * Feeds byte streams to the Emulator and checks the cells, the cursor, the scroll-back, modes,
 * colours, answers and signals that result. Most cases are data-driven and feed the same bytes
 * whole, split at every offset, or in fixed-size pieces, then compare the results, so parser state
 * carried between writes is checked as well as the final screen. The screen is compared as text
 * with empty rows at the end dropped, as one letter per style, or as a dump of every cell plus the
 * cursor. numberedLines and the feeding helpers build the input.
 */
#include "terminal/emulator.h"

#include "cell_dump.h"

#include "testsupport/golden.h"
#include "testsupport/test_main.h"

#include <QFile>

#include <bit>

#include <QRandomGenerator>
#include <QSignalSpy>

using namespace Terminal;

// Lets Color be a data column and a QFETCH type.
Q_DECLARE_METATYPE(Terminal::Color)

namespace Terminal {
// QTest prints this on a failed comparison as "Color(kind, r, g, b)". The string is copied with
// qstrdup because QTest deletes what toString returns.
char *toString(const Color &color)
{
    const QByteArray text =
        "Color(" + QByteArray::number(int(color.kind())) + ", " + QByteArray::number(color.red()) +
        ", " + QByteArray::number(color.green()) + ", " + QByteArray::number(color.blue()) + ")";
    return qstrdup(text.constData());
}
} // namespace Terminal

namespace {

// The screen as text, rows joined by line feeds, without the empty rows at the end.
QString screenText(const Emulator &emulator, int scrollOffset = 0)
{
    // Only empty rows at the end are dropped; empty rows in between stay as empty lines, as in "\n
    // X".
    QStringList lines = emulator.visibleLines(scrollOffset);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

QString scrollbackText(const Emulator &emulator)
{
    // Index 0 is the oldest line, so after five lines on three rows the result is "1\n2".
    QStringList lines;
    for (int index = 0; index < emulator.scrollbackCount(); ++index)
        lines.append(emulator.scrollbackLine(index).text());
    return lines.join(QLatin1Char('\n'));
}

// Numbered lines "1" to "count", as a shell prints them.
QByteArray numberedLines(int count)
{
    QByteArray bytes;
    // No line ending after the last line, so the cursor stays on it: numberedLines(3) is
    // "1\r\n2\r\n3".
    for (int line = 1; line <= count; ++line)
        bytes += QByteArray::number(line) + (line < count ? "\r\n" : "");
    return bytes;
}

// Feeds the bytes in pieces of `size` bytes, as a pseudo-terminal may hand them over.
void feedInPieces(Emulator &emulator, const QByteArray &bytes, qsizetype size)
{
    // The last piece is shorter: 10 bytes in pieces of 3 go as 3, 3, 3 and 1.
    for (qsizetype offset = 0; offset < bytes.size(); offset += size)
        emulator.feed(QByteArrayView(bytes).sliced(offset, std::min(size, bytes.size() - offset)));
}

// The bytes in two writes, the first ending before `split`.
void feedSplit(Emulator &emulator, const QByteArray &bytes, qsizetype split)
{
    // A split of 0 or of the full size makes one of the two writes empty, so an empty feed is part
    // of what is tested.
    emulator.feed(bytes.left(split));
    emulator.feed(bytes.mid(split));
}

// One letter per cell of a row: D dim, H concealed, B bold, "." none of them.
QString styleLetters(const Emulator &emulator, int row)
{
    QString letters;
    const ScreenLine &line = emulator.screen().line(row);
    for (int column = 0; column < line.text().size(); ++column) {
        const CellAttributes &attributes = line.cell(column).attributes;
        // The checks run in order, so a cell that is both dim and bold shows D.
        letters += attributes.has(CellStyle::Dim)         ? u'D'
                   : attributes.has(CellStyle::Invisible) ? u'H'
                   : attributes.has(CellStyle::Bold)      ? u'B'
                                                          : u'.';
    }
    return letters;
}

// Every cell of the live screen (character, width, marks, colours and styles) and the
// cursor, one row per line, so two screens compare cell for cell.
QString cellDump(const Emulator &emulator)
{
    QString dump;
    const Screen &screen = emulator.screen();
    for (int row = 0; row < screen.rows(); ++row) {
        const ScreenLine &line = screen.line(row);
        dump += cellsOf(line, screen.columns());
        dump += QLatin1Char('\n');
    }
    // The cursor is appended last, so two screens with equal cells but different cursors still
    // differ.
    return dump +
           QStringLiteral("cursor %1,%2").arg(emulator.cursorRow()).arg(emulator.cursorColumn());
}

QByteArray readSourceFile(const QString &relative)
{
    QFile file(TestSupport::sourcePath(relative));
    // A missing recording ends the whole test run, not just this case.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(relative));
    return file.readAll();
}

} // namespace

class TestEmulator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenRecordings_data();
    void screenRecordings();
    void repeatNeedsACharacterWithAWidth_data();
    void repeatNeedsACharacterWithAWidth();
    void recordedProgramsGiveTheReferenceScreen_data();
    void recordedProgramsGiveTheReferenceScreen();
    void cellAttributes_data();
    void cellAttributes();
    void underlineColourIsKept_data();
    void underlineColourIsKept();
    void dimAndConcealFollowTheirSequence_data();
    void dimAndConcealFollowTheirSequence();
    void erasedCellsKeepOnlyTheBackground();
    void charactersSplitAcrossWritesArriveWhole_data();
    void charactersSplitAcrossWritesArriveWhole();
    void widthsFollowTheUnicodeData_data();
    void widthsFollowTheUnicodeData();
    void wideCharacterCells();
    void linesScrollIntoScrollback();
    void scrollbackIsCapped();
    void screenEditsAfterAnyNumberOfLineFeeds_data();
    void screenEditsAfterAnyNumberOfLineFeeds();
    void scrolledLinesKeepEveryCellAtEveryWriteSplit();
    void eraseSavedLinesClearsScrollbackAtEveryWriteSplit();
    void resizeKeepsTextAndScrollback();
    void narrowingRewrapsAndWideningJoins();
    void rewrapKeepsWideCharactersAndTheCursor_data();
    void rewrapKeepsWideCharactersAndTheCursor();
    void copyingAWrappedLineGivesOneLine();
    void oscStringArrivesWholeAtEveryWriteSplit_data();
    void oscStringArrivesWholeAtEveryWriteSplit();
    void overlongOscStringIsDropped();
    void titleComesFromOsc();
    void keyboardFlags_data();
    void keyboardFlags();
    void keyboardFlagQueryIsAnswered();
    void inputModesFollowTheProgram();
    void keypadAndFocusModesFollowTheProgram_data();
    void keypadAndFocusModesFollowTheProgram();
    void focusChangesAreReportedOnlyWhenAsked();
    void colourQueriesAreAnswered_data();
    void colourQueriesAreAnswered();
    void programColoursStandOverTheTheme();
    void columnModeClearsHomesAndResetsMargins_data();
    void columnModeClearsHomesAndResetsMargins();
    void characterSetsFollowTheCursorSave_data();
    void characterSetsFollowTheCursorSave();
    void bellIsReported();
    void answersGoBackToTheProgram_data();
    void answersGoBackToTheProgram();
    void statusRequestsAreAnsweredSafely_data();
    void statusRequestsAreAnsweredSafely();
    void intermediatesBeforeAStringOrSequenceEndIt_data();
    void intermediatesBeforeAStringOrSequenceEndIt();
    void unusedStringsAreNotShown_data();
    void unusedStringsAreNotShown();
    void newColoursRepaintEveryRow();
    void garbageNeverBreaksTheScreen();
    void correctedSequencesReadAlikeInAnyPieces();
    void sequenceParametersReadAlikeAtEverySplit();
};

void TestEmulator::screenRecordings_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursorRow");
    QTest::addColumn<int>("cursorColumn");

    // After "world" the cursor is on row 1, column 5.
    QTest::newRow("plain lines") << QByteArray("hello\r\nworld") << 20 << "hello\nworld" << 1 << 5;
    QTest::newRow("carriage return overwrites") << QByteArray("abc\rX") << 20 << "Xbc" << 0 << 1;
    // Ten letters fill a 10-column row and leave the cursor at column 9. The backspace moves it to
    // 8, so X replaces "i", and the cursor ends at 9 again.
    QTest::newRow("backspace from a full row steps back from the last column")
        << QByteArray("abcdefghij\bX") << 10 << "abcdefghXj" << 0 << 9;
    // Seven letters at 5 columns give "abcde" on row 0 and "fg" on row 1, with the cursor at (1,
    // 2).
    QTest::newRow("long line wraps at the last column")
        << QByteArray("abcdefg") << 5 << "abcde\nfg" << 1 << 2;
    // The cursor goes from 5 back 3 to column 2, and the erase leaves "he".
    QTest::newRow("erase to end of line")
        << QByteArray("hello\x1b[3D\x1b[K") << 20 << "he" << 0 << 2;
    // CUP is one-based, so 2;4 is row 1, column 3. The cells left of X read as spaces.
    QTest::newRow("cursor addressing leaves empty cells as spaces")
        << QByteArray("\x1b[2;4HX") << 20 << "\n   X" << 1 << 4;
    // ICH inserts two blanks at column 0 and the cursor stays there.
    QTest::newRow("insert characters shifts right")
        << QByteArray("abc\x1b[1G\x1b[2@") << 20 << "  abc" << 0 << 0;
    QTest::newRow("delete characters shifts left")
        << QByteArray("abcdef\x1b[1G\x1b[2P") << 20 << "cdef" << 0 << 0;
    // Three wide characters take 6 cells and "!" one more, so the cursor ends at 7.
    QTest::newRow("CJK characters take two cells each")
        << QByteArray("日本語!") << 20 << QStringLiteral("日本語!") << 0 << 7;
    // "abcd" leaves one cell of five, too few for a wide character, so it starts row 1 and the
    // cursor ends at (1, 2).
    QTest::newRow("two-cell character at the last column wraps")
        << QByteArray("abcd日") << 5 << QStringLiteral("abcd\n日") << 1 << 2;
    // The mark takes no cell, so "x" lands at column 1 and the cursor at 2.
    QTest::newRow("combining mark joins its base")
        << QByteArray("e\xcc\x81x") << 20 << QStringLiteral("e\u0301x") << 0 << 2;
    QTest::newRow("alternate screen leaves the primary untouched")
        << QByteArray("main\x1b[?1049h\x1b[2Jfull screen\x1b[?1049l") << 20 << "main" << 0 << 4;
    // Rows 2 to 3 (one-based) form the region. The line feed on its bottom row scrolls only those
    // rows: "2" is lost, "3" moves up, and "4" below stays. Nothing enters the scroll-back.
    QTest::newRow("scrolling region scrolls only inside")
        << QByteArray("1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[3;1H\n") << 20 << "1\n3\n\n4" << 2 << 0;
    // "日本" fills columns 0–3, and x lands on the right half of 日, so column 0 empties: " x本".
    QTest::newRow("overwriting half of a two-cell character empties the other half")
        << QByteArray("日本\x1b[1;2Hx") << 20 << QStringLiteral(" x本") << 0 << 2;
    // x over the left half of 日 empties column 1. y then goes to column 3, giving "x  y".
    QTest::newRow("overwriting the left half of a two-cell character empties the right half")
        << QByteArray("日\x1b[1;1Hx\x1b[1;4Hy") << 20 << QStringLiteral("x  y") << 0 << 4;
    // 語 at columns 1–2 covers b and the left half of 日, so column 3 empties and y at column 4
    // gives "a語 y".
    QTest::newRow("a two-cell character over the left half of another empties its right half")
        << QByteArray("ab日\x1b[1;2H語\x1b[1;5Hy") << 20 << QStringLiteral("a語 y") << 0 << 5;
    // The EL clears the accented e, so only o with its diaeresis remains, and the cursor ends at
    // 1.
    QTest::newRow("erasing a line drops the marks of its cells")
        << QByteArray("e\xcc\x81\r\x1b[Ko\xcc\x88") << 20 << QStringLiteral("o\u0308") << 0 << 1;
    // x takes e's cell and loses the acute accent; only the o after it keeps its mark.
    QTest::newRow("overwriting a marked cell drops its mark")
        << QByteArray("e\xcc\x81\rxo\xcc\x88") << 20 << QStringLiteral("xo\u0308") << 0 << 2;
}

void TestEmulator::screenRecordings()
{
    QFETCH(QByteArray, output);
    QFETCH(int, columns);
    QFETCH(QString, expected);
    QFETCH(int, cursorRow);
    QFETCH(int, cursorColumn);

    // Every row uses four rows and writes too little to scroll, so the scroll-back must stay
    // empty.
    Emulator emulator(columns, 4);
    emulator.feed(output);
    QCOMPARE(screenText(emulator), expected);
    QCOMPARE(emulator.cursorRow(), cursorRow);
    QCOMPARE(emulator.cursorColumn(), cursorColumn);
    QCOMPARE(emulator.scrollbackCount(), 0);
}

// Output of real programs at 80 x 24, recorded from a pseudo-terminal, with the screen
// another terminal showed for the same bytes (its text, trailing spaces trimmed). Fed
// whole, the text must match that screen; fed in the pieces a pseudo-terminal may hand
// over, every cell and the cursor must match the screen fed whole.
void TestEmulator::recordedProgramsGiveTheReferenceScreen_data()
{
    QTest::addColumn<QString>("name");
    // Each name has a "<name>.out" file of raw output and a "<name>.screen" file of reference text
    // in the recordings folder.
    for (const char *name : {"vim", "less", "htop", "colours"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestEmulator::recordedProgramsGiveTheReferenceScreen()
{
    QFETCH(QString, name);
    const QString folder = QStringLiteral("src/terminal/tests/recordings/");
    const QByteArray output = readSourceFile(folder + name + QStringLiteral(".out"));
    QStringList reference =
        QString::fromUtf8(readSourceFile(folder + name + QStringLiteral(".screen")))
            .split(QLatin1Char('\n'));
    // Pads or cuts the reference to 24 rows, so a file with fewer lines compares as empty rows.
    reference.resize(24);

    Emulator whole(80, 24);
    whole.feed(output);
    QStringList shown = whole.visibleLines();
    shown.resize(24);
    for (int row = 0; row < 24; ++row) {
        QString text = shown.at(row);
        // The reference has its trailing spaces trimmed, so each shown row is trimmed the same
        // way.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        QCOMPARE(text, reference.at(row));
    }

    const QString expected = cellDump(whole);
    // Pieces range from single bytes to a size larger than most recordings, and every result must
    // match the whole feed cell for cell.
    for (const qsizetype size : {1, 2, 3, 7, 4096}) {
        Emulator pieces(80, 24);
        feedInPieces(pieces, output, size);
        QVERIFY2(cellDump(pieces) == expected,
                 qPrintable(QStringLiteral("pieces of %1").arg(size)));
    }
}

// REP repeats the last character put; where there is none, or it has no width, the
// parser would repeat it for ever and the whole program would hang: the sequence is
// dropped, and what follows still shows.
void TestEmulator::repeatNeedsACharacterWithAWidth_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("rows");

    // With nothing put yet, only "x" shows.
    QTest::newRow("nothing put yet") << QByteArray("\x1b[5bx") << QStringLiteral("x|");
    // A combining mark alone on a fresh row has no width, so REP is dropped and x takes column 0
    // of row 1.
    QTest::newRow("a lone combining mark")
        << QByteArray("a\r\n\xcc\x81\x1b[5bx") << QStringLiteral("a|x");
    // DECALN fills every cell with E, but that puts no character for REP to repeat. REP is dropped
    // and x replaces the first E.
    QTest::newRow("after the screen was filled")
        << QByteArray("\x1b#8\x1b[H\x1b[3bx\r\n")
        << QStringLiteral("x%1|%2").arg(QString(79, u'E'), QString(80, u'E'));
    // 1100 zeros before the 5 make the parameters too long, so REP is dropped.
    QTest::newRow("parameters too long to keep")
        << QByteArray("\x1b[" + QByteArray(1100, '0') + "5bx") << QStringLiteral("x|");
    // "b" is repeated three times: "abbbb", then x.
    QTest::newRow("a narrow character") << QByteArray("ab\x1b[3bx") << QStringLiteral("abbbbx|");
    QTest::newRow("a wide character")
        << QByteArray("\xe6\x97\xa5\x1b[2bx") << QStringLiteral("日日日x|");
    // The base and its mark are repeated together.
    QTest::newRow("a character and its combining mark")
        << QByteArray("e\xcc\x81\x1b[2bx") << QStringLiteral("e\u0301e\u0301e\u0301x|");
}

void TestEmulator::repeatNeedsACharacterWithAWidth()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, rows);
    // Each split from 0 to the full size must give the same two rows.
    for (qsizetype split = 0; split <= output.size(); ++split) {
        Emulator emulator(80, 24);
        feedSplit(emulator, output, split);
        QCOMPARE(emulator.rowText(0) + u'|' + emulator.rowText(1), rows);
    }
}

void TestEmulator::cellAttributes_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<Terminal::Color>("foreground");
    QTest::addColumn<Terminal::Color>("background");
    QTest::addColumn<int>("styles");

    const auto styles = [](CellStyle style) { return static_cast<int>(style); };
    QTest::newRow("defaults") << QByteArray("X") << Color() << Color() << 0;
    // 30–37 and 40–47 give palette indexes 0–7, so 31 and 42 give 1 and 2.
    QTest::newRow("named colours")
        << QByteArray("\x1b[31;42mX") << Color::indexed(1) << Color::indexed(2) << 0;
    // 90–97 and 100–107 give indexes 8–15, so 91 is 9 and 104 is 12.
    QTest::newRow("bright colours")
        << QByteArray("\x1b[91;104mX") << Color::indexed(9) << Color::indexed(12) << 0;
    QTest::newRow("256 colours") << QByteArray("\x1b[38;5;208;48;5;17mX") << Color::indexed(208)
                                 << Color::indexed(17) << 0;
    QTest::newRow("true colour") << QByteArray("\x1b[38;2;1;2;3;48;2;40;42;54mX")
                                 << Color::rgb(1, 2, 3) << Color::rgb(40, 42, 54) << 0;
    QTest::newRow("true colour with colons")
        << QByteArray("\x1b[38:2:10:20:30mX") << Color::rgb(10, 20, 30) << Color() << 0;
    QTest::newRow("reset restores the defaults")
        << QByteArray("\x1b[1;2;31mA\x1b[0mX") << Color() << Color() << 0;
    QTest::newRow("every style") << QByteArray("\x1b[1;2;3;4;5;7;8;9mX") << Color() << Color()
                                 << styles(CellStyle::Bold | CellStyle::Dim | CellStyle::Italic |
                                           CellStyle::Underline | CellStyle::Blink |
                                           CellStyle::Reverse | CellStyle::Invisible |
                                           CellStyle::Strike);
    // 22 clears bold and dim but leaves italic.
    QTest::newRow("22 ends bold and dim only")
        << QByteArray("\x1b[1;2;3m\x1b[22mX") << Color() << Color() << styles(CellStyle::Italic);
    // The 2 is read as a palette index, not as the dim parameter.
    QTest::newRow("colour index 2 is not dim")
        << QByteArray("\x1b[38;5;2mX") << Color::indexed(2) << Color() << 0;
    // The 2 after 38 chooses true colour, and 2;8;3 are the channels, not style parameters.
    QTest::newRow("true colour parts are not styles")
        << QByteArray("\x1b[38;2;2;8;3mX") << Color::rgb(2, 8, 3) << Color() << 0;
    // 4:3 is a sub-parameter form; the 3 must not turn on italic.
    QTest::newRow("curly underline is not italic")
        << QByteArray("\x1b[4:3mX") << Color() << Color() << styles(CellStyle::CurlyUnderline);
    // The colon form with its colour-space field, which may be empty.
    QTest::newRow("true colour, empty colour space")
        << QByteArray("\x1b[38:2::10:20:30mX") << Color::rgb(10, 20, 30) << Color() << 0;
    QTest::newRow("true colour, colour space 0")
        << QByteArray("\x1b[38:2:0:10:20:30mX") << Color::rgb(10, 20, 30) << Color() << 0;
    QTest::newRow("true colour background, empty colour space")
        << QByteArray("\x1b[48:2::40:42:54mX") << Color() << Color::rgb(40, 42, 54) << 0;
    QTest::newRow("colour space form, then bold")
        << QByteArray("\x1b[38:2::1:2:3;48:2:0:4:5:6;1mX") << Color::rgb(1, 2, 3)
        << Color::rgb(4, 5, 6) << styles(CellStyle::Bold);
    QTest::newRow("colon true colour inside a long sequence")
        << QByteArray("\x1b[0;31;38:2::200:100:50;4mX") << Color::rgb(200, 100, 50) << Color()
        << styles(CellStyle::Underline);
    // The underline colour's parts are no styles or colours of their own.
    QTest::newRow("underline colour, semicolons")
        << QByteArray("\x1b[58;2;1;2;3mX") << Color() << Color() << 0;
    // The three parts after 58 belong to the underline colour, so the following 32 sets foreground
    // index 2.
    QTest::newRow("underline colour from the palette")
        << QByteArray("\x1b[58;5;3;32mX") << Color::indexed(2) << Color() << 0;
    QTest::newRow("underline colour, colons, then underline")
        << QByteArray("\x1b[58:2::1:2:3;4mX") << Color() << Color() << styles(CellStyle::Underline);
    QTest::newRow("overline") << QByteArray("\x1b[53mX") << Color() << Color()
                              << styles(CellStyle::Overline);
    QTest::newRow("overline ended by 55")
        << QByteArray("\x1b[1;53m\x1b[55mX") << Color() << Color() << styles(CellStyle::Bold);
    QTest::newRow("overline ended by a reset")
        << QByteArray("\x1b[53m\x1b[mX") << Color() << Color() << 0;
    // -1 marks a case checked apart from the others: the SGR arrives without its final byte, which
    // the test feeds afterwards.
    QTest::newRow("dim split across writes") << QByteArray("\x1b[2") << Color() << Color() << -1;
}

void TestEmulator::cellAttributes()
{
    QFETCH(QByteArray, output);
    QFETCH(Terminal::Color, foreground);
    QFETCH(Terminal::Color, background);
    QFETCH(int, styles);

    if (styles < 0) {
        // The same sequence in two writes must have the same effect.
        Emulator emulator(20, 4);
        // The second write, "mX", ends the SGR and puts X, which must be dim.
        emulator.feed(output);
        emulator.feed("mX");
        const Cell &cell = emulator.screen().line(0).cell(0);
        QCOMPARE(cell.code, U'X');
        QCOMPARE(int(cell.attributes.styles), static_cast<int>(CellStyle::Dim));
        return;
    }
    // X is the last character put, so it sits one column left of the cursor.
    for (qsizetype split = output.size(); split >= 0; --split) {
        Emulator emulator(20, 4);
        feedSplit(emulator, output, split);
        const int column = emulator.cursorColumn() - 1;
        const Cell &cell = emulator.screen().line(0).cell(column);
        const QString context = QStringLiteral("split at %1").arg(split);
        QVERIFY2(cell.code == U'X', qPrintable(context));
        QVERIFY2(cell.attributes.foreground == foreground, qPrintable(context));
        QVERIFY2(cell.attributes.background == background, qPrintable(context));
        QVERIFY2(int(cell.attributes.styles) == styles,
                 qPrintable(context + QStringLiteral(": styles %1").arg(cell.attributes.styles)));
    }
}

void TestEmulator::underlineColourIsKept_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<Terminal::Color>("underline");

    QTest::newRow("true colour, semicolons")
        << QByteArray("\x1b[58;2;1;2;3mX") << Color::rgb(1, 2, 3);
    QTest::newRow("palette, semicolons, then a foreground")
        << QByteArray("\x1b[58;5;3;32mX") << Color::indexed(3);
    QTest::newRow("true colour, colons, empty colour space")
        << QByteArray("\x1b[58:2::1:2:3;4mX") << Color::rgb(1, 2, 3);
    QTest::newRow("true colour, colons, no colour space")
        << QByteArray("\x1b[58:2:4:5:6mX") << Color::rgb(4, 5, 6);
    QTest::newRow("palette, colons") << QByteArray("\x1b[58:5:9mX") << Color::indexed(9);
    // 59 drops the underline colour even though underline itself stays on.
    QTest::newRow("ended by 59") << QByteArray("\x1b[4;58:5:9m\x1b[59mX") << Color();
    QTest::newRow("ended by a reset") << QByteArray("\x1b[58:5:9;0mX") << Color();
    // 39 resets only the foreground, so the underline colour stays index 9.
    QTest::newRow("the foreground's end leaves it")
        << QByteArray("\x1b[31;58:5:9;39mX") << Color::indexed(9);
    // The strings are split after "\x1b" so the hex escape stops there: written as "\x1b7", the 7
    // would be read as part of the hex value. ESC 7 saves the pen with its underline colour, SGR 0
    // clears it, and ESC 8 brings it back for X.
    QTest::newRow("saved and restored with the cursor") << QByteArray("\x1b[58:5:9m\x1b"
                                                                      "7\x1b[0m\x1b"
                                                                      "8X")
                                                        << Color::indexed(9);
}

void TestEmulator::underlineColourIsKept()
{
    QFETCH(QByteArray, output);
    QFETCH(Terminal::Color, underline);
    for (qsizetype split = output.size(); split >= 0; --split) {
        Emulator emulator(20, 4);
        feedSplit(emulator, output, split);
        const Cell &cell = emulator.screen().line(0).cell(emulator.cursorColumn() - 1);
        const QString context = QStringLiteral("split at %1").arg(split);
        QVERIFY2(cell.code == U'X', qPrintable(context));
        QVERIFY2(cell.attributes.underline == underline, qPrintable(context));
    }
}

void TestEmulator::dimAndConcealFollowTheirSequence_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("letters");
    // "red" and " plain " give 10 dots, "dim" gives DDD, and " end" gives 4 more: 17 letters in
    // all.
    QTest::newRow("dim after a colour reset")
        << QByteArray("\x1b[31mred\x1b[0m plain \x1b[2mdim\x1b[0m end")
        << QStringLiteral("..........DDD....");
    // "password: " is 10 bold cells and "hidden" 6 concealed ones.
    QTest::newRow("concealed after bold") << QByteArray("\x1b[1mpassword: \x1b[0m\x1b[8mhidden")
                                          << QStringLiteral("BBBBBBBBBBHHHHHH");
    QTest::newRow("dim at the first cell, then plain")
        << QByteArray("\x1b[2ma\x1b[22mb\x1b[8mc\x1b[28md") << QStringLiteral("D.H.");
    // ESC 7 saves the dim pen at column 1, and b is plain. ESC 8 restores both the column and dim,
    // so c replaces b and is dim: "DD".
    QTest::newRow("cursor restore brings dim back") << QByteArray("\x1b[2ma\x1b"
                                                                  "7\x1b[22mb\x1b"
                                                                  "8c")
                                                    << QStringLiteral("DD");
    // RIS drops dim, so x is plain.
    QTest::newRow("full reset ends dim") << QByteArray("\x1b[2m\x1b"
                                                       "cx")
                                         << QStringLiteral(".");
}

void TestEmulator::dimAndConcealFollowTheirSequence()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, letters);
    // Pieces of the whole size, then 1, 2 and 3 bytes.
    for (const qsizetype size : {output.size(), qsizetype(1), qsizetype(2), qsizetype(3)}) {
        Emulator emulator(40, 2);
        feedInPieces(emulator, output, size);
        QCOMPARE(styleLetters(emulator, 0), letters);
    }
}

void TestEmulator::erasedCellsKeepOnlyTheBackground()
{
    Emulator emulator(10, 2);
    // The EL after X and the ED after the line feed erase with the current pen, which is bold,
    // underlined, red on green.
    emulator.feed("\x1b[1;4;31;42mX\x1b[K\r\n\x1b[2J");
    CellAttributes background;
    background.background = Color::indexed(2);
    // Column 5 of row 0, erased by EL, and row 1, erased by ED, keep only the green background.
    QCOMPARE(emulator.screen().line(0).cell(5).attributes, background);
    QCOMPARE(emulator.screen().line(1).cell(0).attributes, background);
}

void TestEmulator::charactersSplitAcrossWritesArriveWhole_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("fresh session") << QByteArray();
    // RIS must leave no partial UTF-8 state behind that would break the characters that follow.
    QTest::newRow("after a full reset") << QByteArray("\x1b"
                                                      "c");
}

void TestEmulator::charactersSplitAcrossWritesArriveWhole()
{
    QFETCH(QByteArray, before);
    // What `ls --color` and a Japanese editor print: colour runs, kanji, an accent, an
    // emoji and a box-drawing line.
    const QByteArray output = before + "ab\xe6\xbc\xa2"
                                       "cd\r\n\x1b[1;34m日本語\x1b[0m caf\xc3\xa9 "
                                       "e\xcc\x81 \xf0\x9f\x98\x80 \xe2\x94\x80\xe2\x94\x80\r\n"
                                       "\x1b[38;5;208m漢字かな\x1b[0m";
    // The emoji and the CJK characters take two cells each; the e keeps its combining acute.
    const QString expected = QStringLiteral("ab漢cd\n日本語 café e\u0301 😀 ──\n漢字かな");
    for (const qsizetype size : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(4096)}) {
        Emulator emulator(30, 4);
        feedInPieces(emulator, output, size);
        QCOMPARE(screenText(emulator), expected);
    }
    // Besides fixed piece sizes, every single split point.
    for (qsizetype split = 0; split <= output.size(); ++split) {
        Emulator emulator(30, 4);
        emulator.feed(output.left(split));
        emulator.feed(output.mid(split));
        QCOMPARE(screenText(emulator), expected);
    }
}

void TestEmulator::widthsFollowTheUnicodeData_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("width");
    // Emoji shown as pictures by default, of several Unicode versions, are wide.
    QTest::newRow("person") << QStringLiteral("🧑") << 2;
    QTest::newRow("melting face") << QStringLiteral("🫠") << 2;
    QTest::newRow("flying saucer") << QStringLiteral("🛸") << 2;
    // A pictograph shown as text by default is not.
    QTest::newRow("modern pentathlon") << QStringLiteral("\U0001F93B") << 1;
    QTest::newRow("grinning face, where both agree") << QStringLiteral("😀") << 2;
}

void TestEmulator::widthsFollowTheUnicodeData()
{
    QFETCH(QString, character);
    QFETCH(int, width);
    const QByteArray bytes = character.toUtf8();
    // The character's UTF-8 bytes are split at every point and followed by "x". The x must land at
    // column `width`, with the cursor one past it.
    for (qsizetype split = 0; split <= bytes.size(); ++split) {
        Emulator emulator(5, 3);
        emulator.feed(bytes.left(split));
        emulator.feed(QByteArray(bytes.mid(split) + "x"));
        const ScreenLine &line = emulator.screen().line(0);
        QCOMPARE(line.characterText(0), character);
        QCOMPARE(int(line.cell(0).width), width);
        QCOMPARE(line.characterText(width), QStringLiteral("x"));
        QCOMPARE(emulator.cursorColumn(), width + 1);
    }
    // At the last cell a wide character moves to the next row.
    Emulator atTheEnd(5, 3);
    // "abcd" leaves one of five cells free: a wide character goes to row 1, column 0, and a narrow
    // one stays at column 4.
    atTheEnd.feed(QByteArray("abcd" + bytes));
    QCOMPARE(atTheEnd.screen().line(width == 2 ? 1 : 0).characterText(width == 2 ? 0 : 4),
             character);
    // A mark that follows in a later write joins it.
    Emulator marked(5, 3);
    marked.feed(QByteArray("ab" + bytes));
    // U+FE0F arrives in its own write and must still join the character at column 2.
    marked.feed("\xef\xb8\x8f");
    QCOMPARE(marked.screen().line(0).characterText(2), character + QChar(0xFE0F));
}

void TestEmulator::wideCharacterCells()
{
    Emulator emulator(10, 2);
    emulator.feed("a漢b");
    const ScreenLine &line = emulator.screen().line(0);
    // 漢 sits at column 1 with width 2.
    QCOMPARE(line.cell(1).code, U'漢');
    QCOMPARE(int(line.cell(1).width), 2);
    // Column 2 is its continuation and has no text of its own.
    QVERIFY(line.cell(2).isContinuation());
    QCOMPARE(line.cell(3).code, U'b');
    QCOMPARE(line.characterText(2), QString());
}

void TestEmulator::linesScrollIntoScrollback()
{
    Emulator emulator(10, 3);
    // Five lines on three rows push "1" and "2" into the scroll-back.
    emulator.feed(numberedLines(5));
    QCOMPARE(screenText(emulator), QStringLiteral("3\n4\n5"));
    QCOMPARE(scrollbackText(emulator), QStringLiteral("1\n2"));
    QCOMPARE(screenText(emulator, 1), QStringLiteral("2\n3\n4"));
    // An offset past the scroll-back stops at its top.
    QCOMPARE(screenText(emulator, 99), QStringLiteral("1\n2\n3"));

    // Full-screen programs redraw on the alternate screen; none of that is history.
    emulator.feed(QByteArray("\x1b[?1049h" + numberedLines(9) + "\x1b[?1049l"));
    // The nine lines written on the alternate screen add nothing to the two lines already in the
    // scroll-back.
    QCOMPARE(emulator.scrollbackCount(), 2);
    QCOMPARE(screenText(emulator), QStringLiteral("3\n4\n5"));
}

void TestEmulator::scrollbackIsCapped()
{
    Emulator emulator(10, 2);
    // The default limit is 10000 lines.
    QCOMPARE(emulator.scrollbackLimit(), 10000);
    emulator.setScrollbackLimit(3);
    // Ten lines on two rows push eight out, and a limit of 3 keeps only the newest: "6 7 8".
    emulator.feed(numberedLines(10));
    QCOMPARE(scrollbackText(emulator), QStringLiteral("6\n7\n8"));
    emulator.setScrollbackLimit(1);
    // Lowering the limit trims at once, keeping the newest line.
    QCOMPARE(scrollbackText(emulator), QStringLiteral("8"));
}

// Line feeds at the bottom of the screen turn the rows over by a different amount each
// time; whatever the amount, every edit that follows finds its rows where they show.
void TestEmulator::screenEditsAfterAnyNumberOfLineFeeds_data()
{
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<QSize>("size");
    // %1, %2 and %3 stand for the three lines on the screen before the edit.
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("scrollbackAdded");

    const QSize same(10, 3);
    // The line feed pushes %1 into the scroll-back.
    QTest::newRow("line feed") << QByteArray("\r\nx") << same << "%2\n%3\nx" << 1;
    // The region is rows 2 to 3 (one-based). A line feed on its bottom row drops %2 and leaves a
    // blank row, which screenText trims. No line reaches the scroll-back.
    QTest::newRow("region scrolls up")
        << QByteArray("\x1b[2;3r\x1b[3;1H\n\x1b[r") << same << "%1\n%3" << 0;
    // Reverse index on the top row inserts a blank row, and %3 falls off the bottom without
    // entering the scroll-back.
    QTest::newRow("reverse index at the top")
        << QByteArray("\x1b[H\x1bM") << same << "\n%1\n%2" << 0;
    // IL on the second row pushes %2 down, and %3 is lost.
    QTest::newRow("insert line") << QByteArray("\x1b[2H\x1b[L") << same << "%1\n\n%2" << 0;
    QTest::newRow("delete line") << QByteArray("\x1b[2H\x1b[M") << same << "%1\n%3" << 0;
    // SU 2 sends %1 and %2 to the scroll-back.
    QTest::newRow("scroll up two") << QByteArray("\x1b[2S") << same << "%3" << 2;
    // ED below from the second row leaves only %1.
    QTest::newRow("erase below") << QByteArray("\x1b[2H\x1b[J") << same << "%1" << 0;
    QTest::newRow("rewrite the middle row")
        << QByteArray("\x1b[2H\x1b[2Ky") << same << "%1\ny\n%3" << 0;
    // Edits on the alternate screen leave the primary as it was.
    QTest::newRow("alternate screen and back")
        << QByteArray("\x1b[?1049h\r\n\r\n\r\nz\x1b[?1049l") << same << "%1\n%2\n%3" << 0;
    // Losing a row sends %1 to the scroll-back.
    QTest::newRow("shorter") << QByteArray() << QSize(10, 2) << "%2\n%3" << 1;
    // Six columns still hold each one-digit line, so nothing rewraps.
    QTest::newRow("narrower") << QByteArray() << QSize(6, 3) << "%1\n%2\n%3" << 0;
    // The resize pushes one line and the two line feeds push two more: 3 lines added.
    QTest::newRow("shorter, then line feeds")
        << QByteArray("\r\na\r\nb") << QSize(10, 2) << "a\nb" << 3;
}

void TestEmulator::screenEditsAfterAnyNumberOfLineFeeds()
{
    QFETCH(QByteArray, edit);
    QFETCH(QSize, size);
    QFETCH(QString, screen);
    QFETCH(int, scrollbackAdded);
    // With `feeds` extra lines, lines feeds+1 to feeds+3 are on screen. With 2, for example, "3 4
    // 5" shows and "1 2" is in the scroll-back.
    for (int feeds = 0; feeds <= 7; ++feeds) {
        Emulator emulator(10, 3);
        emulator.feed(numberedLines(3 + feeds));
        if (size != QSize(10, 3))
            emulator.resize(size.width(), size.height());
        emulator.feed(edit);
        // %1, %2 and %3 become the three numbers that were on screen.
        const QString expected = QString(screen)
                                     .replace(QStringLiteral("%1"), QString::number(feeds + 1))
                                     .replace(QStringLiteral("%2"), QString::number(feeds + 2))
                                     .replace(QStringLiteral("%3"), QString::number(feeds + 3));
        QVERIFY2(
            screenText(emulator) == expected,
            qPrintable(
                QStringLiteral("after %1 line feeds: %2").arg(feeds).arg(screenText(emulator))));
        QStringList scrollback;
        // The expected scroll-back is first the lines that scrolled before the edit, then the
        // lines the edit pushed, numbered on from feeds+1.
        for (int line = 1; line <= feeds; ++line)
            scrollback.append(QString::number(line));
        for (int line = 1; line <= scrollbackAdded; ++line)
            scrollback.append(QString::number(feeds + line));
        QCOMPARE(scrollbackText(emulator), scrollback.join(QLatin1Char('\n')));
    }
}

// Lines keep every cell when they scroll into the scroll-back: colours, two-cell
// characters (one pushed to the next row by the right margin), combining marks and the
// wrap, whatever pieces the output came in.
void TestEmulator::scrolledLinesKeepEveryCellAtEveryWriteSplit()
{
    // The second line has nine digits, so 日 does not fit in the tenth column and moves to the next
    // row. The \x01 is a control that puts nothing in a cell.
    const QByteArray lines = "\x1b[31mab\x1b[42m日本\x1b[0me\xcc\x81 \x1b[1;4mz\x1b[0m\r\n"
                             "123456789日x\r\n"
                             "\x1b[38;2;1;2;3mé\x1b[0m\x01q";
    // Dumps the wrap flag and ten cells per line. The colours are compared through std::bit_cast,
    // which compiles only if Color is four bytes.
    const auto dump = [](const ScreenLine &line) {
        QString text = QStringLiteral("wrapped %1:").arg(line.isWrapped());
        for (int column = 0; column < 10; ++column) {
            const Cell &cell = line.cell(column);
            text += QStringLiteral(" %1/%2/%3/%4/%5/%6")
                        .arg(uint(cell.code))
                        .arg(cell.width)
                        .arg(line.characterText(column))
                        .arg(std::bit_cast<std::uint32_t>(cell.attributes.foreground))
                        .arg(std::bit_cast<std::uint32_t>(cell.attributes.background))
                        .arg(cell.attributes.styles);
        }
        return text;
    };
    // On a screen tall enough, nothing scrolls: the rows as they were written.
    Emulator tall(10, 8);
    tall.feed(lines);
    QStringList expected;
    for (int row = 0; row < 4; ++row)
        expected.append(dump(tall.screen().line(row)));

    // On two rows, the four extra line feeds push all six rows out. The first four scroll-back
    // lines must equal the rows written on the tall screen.
    const QByteArray output = lines + "\r\n\r\n\r\n\r\n";
    for (qsizetype split = 0; split <= output.size(); ++split) {
        Emulator emulator(10, 2);
        feedSplit(emulator, output, split);
        QCOMPARE(emulator.scrollbackCount(), 6);
        for (int index = 0; index < 4; ++index)
            QVERIFY2(dump(emulator.scrollbackLine(index)) == expected.at(index),
                     qPrintable(QStringLiteral("line %1, split at %2").arg(index).arg(split)));
    }
}

void TestEmulator::eraseSavedLinesClearsScrollbackAtEveryWriteSplit()
{
    // Six lines on three rows put three in the scroll-back. ED 3 clears them, and x follows "6" on
    // the screen.
    const QByteArray output = numberedLines(6) + "\x1b[3J" + "x";
    for (qsizetype split = 0; split <= output.size(); ++split) {
        Emulator emulator(10, 3);
        emulator.feed(output.left(split));
        emulator.feed(output.mid(split));
        QCOMPARE(emulator.scrollbackCount(), 0);
        QCOMPARE(screenText(emulator), QStringLiteral("4\n5\n6x"));
    }
    // Other erase commands leave the scroll-back alone.
    Emulator emulator(10, 3);
    // ED 2, ED 0 and the private ?3J keep all three lines.
    emulator.feed(QByteArray(numberedLines(6) + "\x1b[2J\x1b[J\x1b[?3J"));
    QCOMPARE(emulator.scrollbackCount(), 3);
}

void TestEmulator::resizeKeepsTextAndScrollback()
{
    Emulator emulator(10, 4);
    emulator.feed(numberedLines(6));
    QCOMPARE(scrollbackText(emulator), QStringLiteral("1\n2"));

    // Shorter: the top lines go into the scroll-back, the cursor stays on its text.
    emulator.resize(10, 2);
    QCOMPARE(screenText(emulator), QStringLiteral("5\n6"));
    QCOMPARE(scrollbackText(emulator), QStringLiteral("1\n2\n3\n4"));
    // The cursor stays on "6", now row 1.
    QCOMPARE(emulator.cursorRow(), 1);

    // Taller: they come back.
    emulator.resize(10, 5);
    // Three more rows pull "2", "3" and "4" back, leaving only "1" in the scroll-back, and the
    // cursor moves to row 4.
    QCOMPARE(screenText(emulator), QStringLiteral("2\n3\n4\n5\n6"));
    QCOMPARE(scrollbackText(emulator), QStringLiteral("1"));
    QCOMPARE(emulator.cursorRow(), 4);
}

void TestEmulator::narrowingRewrapsAndWideningJoins()
{
    // A 200-character line at 80 columns, narrowed to 40 and widened again, with more
    // lines than fit so that part of it goes through the scroll-back.
    QByteArray longLine;
    // Letters a–z repeated; at 80 columns the line takes three rows of 80, 80 and 40.
    for (int index = 0; index < 200; ++index)
        longLine += char('a' + index % 26);
    const QByteArray output = numberedLines(30) + "\r\n" + longLine + "\r\n$ typed";
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), output.size()}) {
        Emulator emulator(80, 6);
        feedInPieces(emulator, output, piece);
        const QString before = scrollbackText(emulator) + u'|' + screenText(emulator);
        emulator.resize(40, 6);
        // At 40 columns the long line takes five rows, and its last 40 letters (from index 160)
        // end on row 4, above the prompt.
        QCOMPARE(emulator.rowText(4), QString::fromLatin1(longLine.mid(160)));
        QCOMPARE(emulator.rowText(5), QStringLiteral("$ typed"));
        QCOMPARE(emulator.cursorRow(), 5);
        // "$ typed" is seven cells, so the cursor stays right after it.
        QCOMPARE(emulator.cursorColumn(), 7);
        emulator.resize(80, 6);
        // Widening back must give the same scroll-back and screen as before the narrowing.
        QCOMPARE(scrollbackText(emulator) + u'|' + screenText(emulator), before);
        QCOMPARE(emulator.cursorColumn(), 7);
        // Typing goes on where the cursor was.
        emulator.feed("X");
        QCOMPARE(emulator.rowText(emulator.cursorRow()), QStringLiteral("$ typedX"));
    }
}

void TestEmulator::rewrapKeepsWideCharactersAndTheCursor_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("newColumns");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("afterTyping");

    // At 7 columns the three wide characters fill 6 cells, and の wraps, leaving column 6 empty. At
    // 10 columns all four join with no gap.
    QTest::newRow("a wide character that did not fit leaves no gap")
        << QByteArray("日本語の") << 7 << 10 << QStringLiteral("日本語の")
        << QStringLiteral("日本語のX");
    // At 3 columns, 日 does not fit after "ab" and starts the next row whole.
    QTest::newRow("a wide character moves whole to the next row")
        << QByteArray("ab日本") << 10 << 3 << QStringLiteral("ab\n日\n本")
        << QStringLiteral("ab\n日\n本X");
    // Eight letters fill two rows of four exactly, so typing starts a third row.
    QTest::newRow("cursor right after a full row goes on in the next")
        << QByteArray("abcdefgh") << 10 << 4 << QStringLiteral("abcd\nefgh")
        << QStringLiteral("abcd\nefgh\nX");
    // Ten letters fill 10 columns. Widened to 20, X continues the same line instead of wrapping.
    QTest::newRow("cursor after the last column waits where the line goes on")
        << QByteArray("abcdefghij") << 10 << 20 << QStringLiteral("abcdefghij")
        << QStringLiteral("abcdefghijX");
    // A hard line break stays one: "abc" and "def" each rewrap to two rows of their own.
    QTest::newRow("separate lines stay separate")
        << QByteArray("abc\r\ndef") << 10 << 2 << QStringLiteral("ab\nc\nde\nf")
        << QStringLiteral("ab\nc\nde\nfX");
}

void TestEmulator::rewrapKeepsWideCharactersAndTheCursor()
{
    QFETCH(QByteArray, output);
    QFETCH(int, columns);
    QFETCH(int, newColumns);
    QFETCH(QString, expected);
    QFETCH(QString, afterTyping);
    Emulator emulator(columns, 8);
    emulator.feed(output);
    emulator.resize(newColumns, 8);
    QCOMPARE(screenText(emulator), expected);
    emulator.feed("X");
    QCOMPARE(screenText(emulator), afterTyping);
}

void TestEmulator::copyingAWrappedLineGivesOneLine()
{
    Emulator emulator(10, 4);
    emulator.feed("echo one two three\r\nok");
    // "echo one two three" is 18 cells, which take two wrapped rows at 10 columns. The selection
    // runs from the first row to the second character of "ok", two rows down.
    emulator.startSelection({emulator.screen().firstRowNumber(), 0}, SelectionUnit::Character);
    emulator.extendSelection({emulator.screen().firstRowNumber() + 2, 1});
    // The wrapped rows join without a line break; the real line break stays.
    QCOMPARE(emulator.selectedText(), QStringLiteral("echo one two three\nok"));
    // The full-screen program's screen is its own: it is cut, not rewrapped.
    emulator.feed("\x1b[?1049h\x1b[Habcdefghij");
    // Narrowing cuts "abcdefghij" to "abcde", and widening again does not bring the rest back.
    emulator.resize(5, 4);
    emulator.resize(10, 4);
    QCOMPARE(emulator.rowText(0), QStringLiteral("abcde"));
    emulator.feed("\x1b[?1049l");
    // The primary screen was rewrapped through both resizes and reads as before.
    QCOMPARE(screenText(emulator), QStringLiteral("echo one t\nwo three\nok"));
}

void TestEmulator::oscStringArrivesWholeAtEveryWriteSplit_data()
{
    QTest::addColumn<QByteArray>("terminator");
    QTest::newRow("BEL") << QByteArray("\x07");
    QTest::newRow("ESC backslash") << QByteArray("\x1b\\");
}

void TestEmulator::oscStringArrivesWholeAtEveryWriteSplit()
{
    QFETCH(QByteArray, terminator);
    // The handler for 777 gets everything after "777;". The string itself must not show on screen:
    // only "prepost".
    const QByteArray output = "pre\x1b]777;notify;Title;Body" + terminator + "post";
    for (qsizetype split = 0; split <= output.size(); ++split) {
        Emulator emulator(20, 2);
        QList<QByteArray> payloads;
        emulator.setOscHandler(
            777, [&payloads](QByteArrayView payload) { payloads.append(payload.toByteArray()); });
        emulator.feed(output.left(split));
        emulator.feed(output.mid(split));
        // Exactly one call with the whole payload, at every split.
        QCOMPARE(payloads, QList<QByteArray>{"notify;Title;Body"});
        QCOMPARE(emulator.rowText(0), QStringLiteral("prepost"));
    }
    // One byte at a time as well.
    Emulator emulator(20, 2);
    int calls = 0;
    emulator.setOscHandler(
        777, [&calls](QByteArrayView payload) { calls += payload == "notify;Title;Body"; });
    // Each byte is a write of its own.
    for (const char byte : output)
        emulator.feed(QByteArrayView(&byte, 1));
    QCOMPARE(calls, 1);
    QCOMPARE(emulator.rowText(0), QStringLiteral("prepost"));
}

void TestEmulator::overlongOscStringIsDropped()
{
    Emulator emulator(20, 2);
    QList<qsizetype> lengths;
    emulator.setOscHandler(777,
                           [&lengths](QByteArrayView payload) { lengths.append(payload.size()); });
    // A 70 KiB payload, first fed in 4096-byte pieces and ended by BEL, then whole and ended by
    // ST.
    const QByteArray huge = "\x1b]777;" + QByteArray(70 * 1024, 'x');
    // In pieces, as a pseudo-terminal delivers it, and then whole.
    for (qsizetype offset = 0; offset < huge.size(); offset += 4096)
        emulator.feed(huge.mid(offset, 4096));
    emulator.feed("\x07"
                  "a");
    emulator.feed(QByteArray(huge + "\x1b\\" + "b"));
    emulator.feed("\x1b]777;ok\x07"
                  "c");
    // Only the final 2-byte "ok" reaches the handler, so both oversized strings were dropped. The
    // "a", "b" and "c" after them still show.
    QCOMPARE(lengths, QList<qsizetype>{2});
    QCOMPARE(emulator.rowText(0), QStringLiteral("abc"));
}

void TestEmulator::titleComesFromOsc()
{
    Emulator emulator(20, 2);
    QSignalSpy titles(&emulator, &Emulator::titleChanged);
    int otherCalls = 0;
    emulator.setOscHandler(2, [&otherCalls](QByteArrayView) { ++otherCalls; });
    // The title and its ST are split over three writes, with the ESC of ST alone at the end of
    // one.
    emulator.feed("\x1b]2;My ti");
    emulator.feed("tle\x1b");
    emulator.feed("\\");
    QCOMPARE(titles.count(), 1);
    QCOMPARE(emulator.title(), QStringLiteral("My title"));
    // Title strings go to the title, not to the handler set for 2.
    QCOMPARE(otherCalls, 0);
}

void TestEmulator::keyboardFlags_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("flags");

    // CSI > n u pushes, CSI < n u pops n entries, CSI ? u queries, and CSI = flags;mode u sets the
    // top entry.
    QTest::newRow("none at start") << QByteArray() << 0;
    QTest::newRow("push") << QByteArray("\x1b[>1u") << 1;
    QTest::newRow("push twice, pop once") << QByteArray("\x1b[>1u\x1b[>3u\x1b[<u") << 1;
    QTest::newRow("pop more than pushed") << QByteArray("\x1b[>1u\x1b[>3u\x1b[<5u") << 0;
    // Mode 1 replaces, mode 2 adds (1 | 4 = 5), mode 3 removes (7 without 2 = 5).
    QTest::newRow("set replaces") << QByteArray("\x1b[>1u\x1b[=4;1u") << 4;
    QTest::newRow("set adds") << QByteArray("\x1b[>1u\x1b[=4;2u") << 5;
    QTest::newRow("set removes") << QByteArray("\x1b[>7u\x1b[=2;3u") << 5;
    QTest::newRow("set without a push") << QByteArray("\x1b[=1u") << 1;
    // Only the five low bits are kept: 255 gives 31.
    QTest::newRow("unknown bits are ignored") << QByteArray("\x1b[>255u") << 31;
    // Entering the alternate screen shows its own, empty stack.
    QTest::newRow("alternate screen has its own stack") << QByteArray("\x1b[>1u\x1b[?1049h") << 0;
    QTest::newRow("alternate screen's push stays there")
        << QByteArray("\x1b[>1u\x1b[?1049h\x1b[>8u\x1b[?1049l") << 1;
    QTest::newRow("full reset clears") << QByteArray("\x1b[>1u\x1b"
                                                     "c")
                                       << 0;
    // "|" marks where the write is split and is not fed.
    QTest::newRow("split across writes") << QByteArray("\x1b[>|1u") << 1;
}

void TestEmulator::keyboardFlags()
{
    QFETCH(QByteArray, output);
    QFETCH(int, flags);
    Emulator emulator(20, 2);
    for (const QByteArray &part : output.split('|'))
        emulator.feed(part);
    QCOMPARE(emulator.keyboardEnhancementFlags(), flags);
    // None of these sequences may put text on the screen.
    QCOMPARE(emulator.rowText(0), QString());
}

void TestEmulator::keyboardFlagQueryIsAnswered()
{
    Emulator emulator(20, 2);
    QSignalSpy answers(&emulator, &Emulator::responseReady);
    emulator.feed("\x1b[>5u\x1b[?u");
    QCOMPARE(answers.count(), 1);
    // After a push of 5, the query is answered with the current flags, 5.
    QCOMPARE(answers.at(0).at(0).toByteArray(), QByteArray("\x1b[?5u"));
}

void TestEmulator::inputModesFollowTheProgram()
{
    Emulator emulator(20, 2);
    QVERIFY(!emulator.isBracketedPaste());
    // 2004 is bracketed paste, 1 is application cursor keys, and 1000 is click tracking.
    emulator.feed("\x1b[?2004h\x1b[?1h\x1b[?1000h");
    QVERIFY(emulator.isBracketedPaste());
    QVERIFY(emulator.isApplicationCursorKeys());
    QCOMPARE(emulator.mouseTracking(), MouseTracking::Clicks);
    emulator.feed("\x1b[?2004l\x1b[?1l\x1b[?1000l");
    QVERIFY(!emulator.isBracketedPaste());
    QVERIFY(!emulator.isApplicationCursorKeys());
    QCOMPARE(emulator.mouseTracking(), MouseTracking::Off);
    emulator.feed("\x1b[?25l");
    QVERIFY(!emulator.isCursorVisible());
}

void TestEmulator::keypadAndFocusModesFollowTheProgram_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<bool>("numLockWins");
    QTest::addColumn<bool>("focus");

    // The columns are application keypad, whether Num Lock takes precedence over it (on by
    // default), and focus reports.
    QTest::newRow("off at start") << QByteArray("x") << false << true << false;
    QTest::newRow("ESC = turns the application keypad on")
        << QByteArray("\x1b=x") << true << true << false;
    QTest::newRow("ESC > turns it off") << QByteArray("\x1b=\x1b>x") << false << true << false;
    QTest::newRow("what less and vim send")
        << QByteArray("\x1b[?1h\x1b=x") << true << true << false;
    // Resetting 1035 turns off Num Lock's precedence.
    QTest::newRow("Num Lock's precedence off")
        << QByteArray("\x1b[?1035l\x1b=x") << true << false << false;
    // DECSTR ends the application keypad and gives Num Lock its precedence back.
    QTest::newRow("soft reset ends the application keypad")
        << QByteArray("\x1b=\x1b[?1035l\x1b[!px") << false << true << false;
    QTest::newRow("focus reports on") << QByteArray("\x1b[?1004hx") << false << true << true;
    QTest::newRow("focus reports among other modes")
        << QByteArray("\x1b[?2004;1004hx") << false << true << true;
    QTest::newRow("focus reports off among other modes")
        << QByteArray("\x1b[?1004h\x1b[?1;1004lx") << false << true << false;
    // RIS undoes the keypad, focus reports and 1035 at once.
    QTest::newRow("full reset ends them all") << QByteArray("\x1b=\x1b[?1004;1035h\x1b[?1035l\x1b"
                                                            "cx")
                                              << false << true << false;
}

void TestEmulator::keypadAndFocusModesFollowTheProgram()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, keypad);
    QFETCH(bool, numLockWins);
    QFETCH(bool, focus);
    for (qsizetype split = output.size(); split >= 0; --split) {
        Emulator emulator(20, 2);
        feedSplit(emulator, output, split);
        const InputModes modes = emulator.inputModes();
        const QString context = QStringLiteral("split at %1").arg(split);
        QVERIFY2(modes.applicationKeypad == keypad, qPrintable(context));
        QVERIFY2(modes.numLockOverridesKeypad == numLockWins, qPrintable(context));
        QVERIFY2(modes.focusReporting == focus, qPrintable(context));
        // The x must still end the row, so no byte of the sequences was shown.
        QVERIFY2(emulator.rowText(0).endsWith(QLatin1Char('x')), qPrintable(emulator.rowText(0)));
    }
}

void TestEmulator::focusChangesAreReportedOnlyWhenAsked()
{
    Emulator emulator(20, 2);
    QSignalSpy answers(&emulator, &Emulator::responseReady);
    const auto sent = [&answers] {
        QByteArray bytes;
        for (const QList<QVariant> &answer : std::as_const(answers))
            bytes += answer.at(0).toByteArray();
        answers.clear();
        return bytes;
    };
    emulator.setFocused(true);
    emulator.setFocused(false);
    // Before 1004, focus changes send nothing.
    QCOMPARE(sent(), QByteArray());
    emulator.feed("\x1b[?1004h");
    emulator.setFocused(true);
    emulator.setFocused(true);
    emulator.setFocused(false);
    // Two gains of focus in a row send one CSI I, and the loss sends one CSI O.
    QCOMPARE(sent(), QByteArray("\x1b[I\x1b[O"));
    emulator.feed("\x1b[?1004l");
    emulator.setFocused(true);
    QCOMPARE(sent(), QByteArray());
}

void TestEmulator::colourQueriesAreAnswered_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("answer");

    // The default colours: foreground d4d4d4, background 1e1e1e, red cd3131.
    QTest::newRow("background, ended by BEL")
        << QByteArray("\x1b]11;?\x07") << QByteArray("\x1b]11;rgb:1e1e/1e1e/1e1e\x07");
    QTest::newRow("foreground, ended by ST")
        << QByteArray("\x1b]10;?\x1b\\") << QByteArray("\x1b]10;rgb:d4d4/d4d4/d4d4\x1b\\");
    // The second "?" asks for the next colour, 11, the background, so two answers come back.
    QTest::newRow("foreground and background in one")
        << QByteArray("\x1b]10;?;?\x07")
        << QByteArray("\x1b]10;rgb:d4d4/d4d4/d4d4\x07\x1b]11;rgb:1e1e/1e1e/1e1e\x07");
    QTest::newRow("palette entries")
        << QByteArray("\x1b]4;1;?;208;?;255;?\x07")
        << QByteArray("\x1b]4;1;rgb:cdcd/3131/3131\x07\x1b]4;208;rgb:ffff/8787/0000\x07"
                      "\x1b]4;255;rgb:eeee/eeee/eeee\x07");
    // Each two-digit channel is doubled to 16 bits: 10 becomes 1010.
    QTest::newRow("background set, then asked") << QByteArray("\x1b]11;#102030\x07\x1b]11;?\x07")
                                                << QByteArray("\x1b]11;rgb:1010/2020/3030\x07");
    // A one-digit channel "0" answers as 0000, and "80" answers as 8080.
    QTest::newRow("foreground set in the X form")
        << QByteArray("\x1b]10;rgb:ffff/0/80\x1b\\\x1b]10;?\x1b\\")
        << QByteArray("\x1b]10;rgb:ffff/0000/8080\x1b\\");
    // As X reads "#rgb": the digits are the high bits of each channel.
    QTest::newRow("palette set by name and by hex, then asked")
        << QByteArray("\x1b]4;1;red;17;#abc\x07\x1b]4;1;?;17;?\x07")
        << QByteArray("\x1b]4;1;rgb:ffff/0000/0000\x07\x1b]4;17;rgb:a0a0/b0b0/c0c0\x07");
    QTest::newRow("111 gives the theme's background back")
        << QByteArray("\x1b]11;#102030\x07\x1b]111\x07\x1b]11;?\x07")
        << QByteArray("\x1b]11;rgb:1e1e/1e1e/1e1e\x07");
    QTest::newRow("110 gives the theme's foreground back")
        << QByteArray("\x1b]10;#102030\x07\x1b]110;\x07\x1b]10;?\x07")
        << QByteArray("\x1b]10;rgb:d4d4/d4d4/d4d4\x07");
    // 104;1 resets only entry 1, so entry 2 keeps #000002 and answers 0000/0000/0202.
    QTest::newRow("104 with an index resets only that entry")
        << QByteArray("\x1b]4;1;#000001;2;#000002\x07\x1b]104;1\x07\x1b]4;1;?;2;?\x07")
        << QByteArray("\x1b]4;1;rgb:cdcd/3131/3131\x07\x1b]4;2;rgb:0000/0000/0202\x07");
    QTest::newRow("104 alone resets every entry")
        << QByteArray("\x1b]4;1;#000001;200;#000002\x07\x1b]104\x07\x1b]4;1;?;200;?\x07")
        << QByteArray("\x1b]4;1;rgb:cdcd/3131/3131\x07\x1b]4;200;rgb:ffff/0000/d7d7\x07");
    QTest::newRow("a full reset drops the program's colours")
        << QByteArray("\x1b]11;#102030\x07\x1b"
                      "c\x1b]11;?\x07")
        << QByteArray("\x1b]11;rgb:1e1e/1e1e/1e1e\x07");
    // An index of 256, -1 or "x", a colour with no value, an unknown name, a short rgb form and a
    // five-digit hex value are all ignored. The background still answers with the default.
    QTest::newRow("malformed requests are ignored")
        << QByteArray("\x1b]4;256;?\x07\x1b]4;-1;?\x07\x1b]4;1\x07\x1b]11;nonsense\x07"
                      "\x1b]4;x;?\x07\x1b]11;rgb:1/2\x07\x1b]11;#12345\x07\x1b]11;?\x07")
        << QByteArray("\x1b]11;rgb:1e1e/1e1e/1e1e\x07");
}

void TestEmulator::colourQueriesAreAnswered()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, answer);
    for (qsizetype split = output.size(); split >= 0; --split) {
        Emulator emulator(20, 2);
        QByteArray answered;
        connect(&emulator, &Emulator::responseReady,
                [&answered](const QByteArray &bytes) { answered += bytes; });
        feedSplit(emulator, output, split);
        QVERIFY2(answered == answer,
                 qPrintable(QStringLiteral("split at %1: %2")
                                .arg(split)
                                .arg(QString::fromLatin1(answered.toPercentEncoding()))));
        // No answer may show on the screen.
        QCOMPARE(emulator.rowText(0), QString());
    }
}

void TestEmulator::programColoursStandOverTheTheme()
{
    Emulator emulator(20, 2);
    emulator.feed("\x1b]11;#102030\x07\x1b]4;1;#405060\x07\x1b]4;100;#708090\x07");
    QCOMPARE(emulator.colors().background, QColor(0x10, 0x20, 0x30));
    QCOMPARE(emulator.colors().palette[1], QColor(0x40, 0x50, 0x60));
    // resolve gives the program's colour for palette entry 100, too.
    QCOMPARE(emulator.colors().resolve(Color::indexed(100), true), QColor(0x70, 0x80, 0x90));
    QCOMPARE(emulator.colors().foreground, TerminalColors::defaults().foreground);

    // A new theme shows where the program set nothing.
    TerminalColors theme = TerminalColors::defaults();
    theme.foreground = Qt::black;
    theme.background = Qt::white;
    theme.palette[2] = Qt::green;
    // A new theme shows where the program set nothing: the foreground and palette entry 2. The
    // program's background stays.
    emulator.setColors(theme);
    QCOMPARE(emulator.themeColors(), theme);
    QCOMPARE(emulator.colors().foreground, QColor(Qt::black));
    QCOMPARE(emulator.colors().palette[2], QColor(Qt::green));
    QCOMPARE(emulator.colors().background, QColor(0x10, 0x20, 0x30));

    // OSC 111 and 104 drop the program's colours, leaving the theme.
    emulator.feed("\x1b]111\x07\x1b]104\x07");
    QCOMPARE(emulator.colors(), theme);
}

// DECCOLM (CSI ? 3 h and l) keeps the width the window gives, and does the rest of the
// switch as xterm does: the screen cleared, the cursor home, the margins reset.
void TestEmulator::columnModeClearsHomesAndResetsMargins_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursorRow");
    QTest::addColumn<int>("cursorColumn");

    QTest::newRow("132 columns: cleared, home")
        << QByteArray("abc\r\ndef\x1b[?3hX") << "X" << 0 << 1;
    QTest::newRow("80 columns: cleared, home")
        << QByteArray("abc\r\ndef\x1b[?3lX") << "X" << 0 << 1;
    QTest::newRow("among other modes") << QByteArray("abc\x1b[?7;3;25hX") << "X" << 0 << 1;
    // The region set before ?3h is dropped, so five lines on four rows scroll the whole screen,
    // leaving 2 to 5 and the cursor at (3, 1).
    QTest::newRow("the scrolling region is reset")
        << QByteArray("\x1b[2;3r\x1b[?3h1\r\n2\r\n3\r\n4\r\n5") << "2\n3\n4\n5" << 3 << 1;
    // Even with origin mode on inside a region, the cursor goes to the screen's top left corner.
    QTest::newRow("origin mode homes to the top left corner")
        << QByteArray("\x1b[2;3r\x1b[?6h\x1b[?3lX") << "X" << 0 << 1;
    // Mode 69 and margins 3 to 5 are reset, so "abcdefgh" runs on from column 0 to 8.
    QTest::newRow("the left and right margins are reset")
        << QByteArray("\x1b[?69h\x1b[3;5s\x1b[?3habcdefgh") << "abcdefgh" << 0 << 8;
    // The cursor saved at column 2 survives the clear, so X goes to column 2: "  X".
    QTest::newRow("the saved cursor is kept") << QByteArray("ab\x1b"
                                                            "7\x1b[?3l\x1b"
                                                            "8X")
                                              << "  X" << 0 << 3;
    // With 95 set, the screen is kept but the cursor still goes home, and X replaces "a".
    QTest::newRow("mode 95 keeps the screen")
        << QByteArray("abc\r\nd\x1b[?95h\x1b[?3lX") << "Xbc\nd" << 0 << 1;
    QTest::newRow("mode 95 turned off clears again")
        << QByteArray("abc\x1b[?95h\x1b[?95l\x1b[?3lX") << "X" << 0 << 1;
}

void TestEmulator::columnModeClearsHomesAndResetsMargins()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, expected);
    QFETCH(int, cursorRow);
    QFETCH(int, cursorColumn);
    for (qsizetype split = output.size(); split >= 0; --split) {
        Emulator emulator(10, 4);
        feedSplit(emulator, output, split);
        const QString where = QStringLiteral("split at %1").arg(split);
        QVERIFY2(screenText(emulator) == expected,
                 qPrintable(where + QStringLiteral(": ") + screenText(emulator)));
        QVERIFY2(emulator.cursorRow() == cursorRow && emulator.cursorColumn() == cursorColumn,
                 qPrintable(where));
    }
}

void TestEmulator::characterSetsFollowTheCursorSave_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("expected");

    // In line drawing, q is ─ and x is │; after ESC ( B, q is plain again.
    QTest::newRow("line drawing") << QByteArray("\x1b(0qx\x1b(Bq") << QStringLiteral("─│q");
    // The q put under ASCII at column 2 is overwritten after ESC 8, which brings back line drawing
    // and column 2, so it becomes ─.
    QTest::newRow("restore brings the designation back") << QByteArray("ab\x1b(0\x1b"
                                                                       "7\x1b(Bq\x1b"
                                                                       "8q")
                                                         << QStringLiteral("ab─");
    // ESC 8 brings back ASCII and column 2, so the ─ just put there becomes q again.
    QTest::newRow("save keeps ASCII when the cursor was saved with it") << QByteArray("ab\x1b"
                                                                                      "7\x1b(0q\x1b"
                                                                                      "8q")
                                                                        << QStringLiteral("abq");
    // G1 is line drawing and SO selects it. The cursor is saved while shifted, so after SI the q
    // at column 0 is plain. ESC 8 brings the shift back, turning it into ─. The last SI puts q at
    // column 1: "─q".
    QTest::newRow("restore brings the shift back") << QByteArray("\x1b)0\x0e\x1b"
                                                                 "7\x0fq\x1b"
                                                                 "8q\x0fq")
                                                   << QStringLiteral("─q");
    // Saved while unshifted: the ─ put after SO is replaced by q once ESC 8 undoes the shift.
    QTest::newRow("restore undoes a shift") << QByteArray("\x1b)0\x1b"
                                                          "7\x0eq\x1b"
                                                          "8q")
                                            << QStringLiteral("q");
    // The SO in the middle of the CSI takes effect, so q draws ─. It is saved with the cursor, so
    // after SI and ESC 8 the next q draws ─ too.
    QTest::newRow("a shift inside a sequence counts") << QByteArray("\x1b)0\x1b[1\x0emq\x1b"
                                                                    "7\x0f\x1b"
                                                                    "8q")
                                                      << QStringLiteral("──");
    // In the UK set, # is £. ESC 8 brings the set back, and the plain # at column 0 is replaced by
    // £.
    QTest::newRow("the UK set is kept too") << QByteArray("\x1b(A\x1b"
                                                          "7\x1b(B#\x1b"
                                                          "8#")
                                            << QStringLiteral("£");
    // In line drawing, _ is a blank; in ASCII it is itself.
    QTest::newRow("0x5F is a blank in line drawing")
        << QByteArray("\x1b(0q_q\x1b(B_") << QStringLiteral("─ ─_");
    QTest::newRow("0x5F in the shifted set")
        << QByteArray("\x1b)0\x0e_q\x0f_") << QStringLiteral(" ─_");
    // In line drawing, y and z are ≤ and ≥.
    QTest::newRow("y and z are the plain signs in line drawing")
        << QByteArray("\x1b(0yqz\x1b(Byz") << QStringLiteral("\u2264\u2500\u2265yz");
    QTest::newRow("y and z in the shifted set")
        << QByteArray("\x1b)0\x0eyz_\x0fy") << QStringLiteral("\u2264\u2265 y");
    // RIS clears the G1 designation and the shift, so _ and q are plain.
    QTest::newRow("a full reset brings ASCII back") << QByteArray("\x1b)0\x0e\x1b"
                                                                  "c_q")
                                                    << QStringLiteral("_q");
}

void TestEmulator::characterSetsFollowTheCursorSave()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, expected);
    for (qsizetype split = output.size(); split >= 0; --split) {
        Emulator emulator(20, 2);
        feedSplit(emulator, output, split);
        QVERIFY2(emulator.rowText(0) == expected,
                 qPrintable(QStringLiteral("split at %1: %2").arg(split).arg(emulator.rowText(0))));
    }
}

void TestEmulator::bellIsReported()
{
    Emulator emulator(20, 2);
    QSignalSpy bells(&emulator, &Emulator::bellRang);
    // The BEL between a and b rings once and takes no cell.
    emulator.feed("a\x07"
                  "b");
    QCOMPARE(bells.count(), 1);
    QCOMPARE(emulator.rowText(0), QStringLiteral("ab"));
    // A BEL ending a title is no bell.
    emulator.feed("\x1b]0;t\x07");
    QCOMPARE(bells.count(), 1);
}

namespace {

// What the emulator answers to the writes and then the text "after", fed one by one.
QByteArray answersToWritesThenAfter(Emulator &emulator, const QByteArrayList &writes)
{
    QByteArray answers;
    // "after" is fed last, so a string left open would swallow it, and a test that reads row 0
    // would see that.
    QObject::connect(&emulator, &Emulator::responseReady, &emulator,
                     [&answers](const QByteArray &bytes) { answers += bytes; });
    for (const QByteArray &bytes : writes)
        emulator.feed(bytes);
    emulator.feed("after");
    return answers;
}

} // namespace

void TestEmulator::answersGoBackToTheProgram_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("cursor position") << QByteArray("\x1b[3;5H\x1b[6n") << QByteArray("\x1b[3;5R");
    // In origin mode the position is reported relative to the region, which starts at row 2, so
    // CUP 2;3 reports 2;3.
    QTest::newRow("cursor position in origin mode")
        << QByteArray("\x1b[2;4r\x1b[?6h\x1b[2;3H\x1b[6n") << QByteArray("\x1b[2;3R");
    // DECCOLM clears the screen but keeps the cursor the program saved.
    QTest::newRow("a cursor saved before the column mode changes")
        << QByteArray("\x1b[4;9H\x1b[s\x1b[12;30H\x1b[?3h\x1b[u\x1b[6n") << QByteArray("\x1b[4;9R");
    QTest::newRow("status") << QByteArray("\x1b[5n") << QByteArray("\x1b[0n");
    // DA is answered with a fixed set of attributes.
    QTest::newRow("device attributes") << QByteArray("\x1b[c") << QByteArray("\x1b[?62;22c");
    // In a DECRQM answer, 1 means set, 2 reset and 0 unknown.
    QTest::newRow("a mode set") << QByteArray("\x1b[?2004h\x1b[?2004$p")
                                << QByteArray("\x1b[?2004;1$y");
    QTest::newRow("a mode reset") << QByteArray("\x1b[4$p") << QByteArray("\x1b[4;2$y");
    QTest::newRow("an unknown mode") << QByteArray("\x1b[?4242$p") << QByteArray("\x1b[?4242;0$y");
    // DECRQSS for "r" reports the region set just before.
    QTest::newRow("the scrolling region")
        << QByteArray("\x1b[2;5r\x1bP$qr\x1b\\") << QByteArray("\x1bP1$r2;5r\x1b\\");
    // The underline colour, set with semicolons, is reported in its colon form, 58:5:208.
    QTest::newRow("an underline colour from the palette")
        << QByteArray("\x1b[4;58;5;208m\x1bP$qm\x1b\\") << QByteArray("\x1bP1$r4;58:5:208m\x1b\\");
    QTest::newRow("an underline colour in true colour")
        << QByteArray("\x1b[58:2::1:2:3m\x1bP$qm\x1b\\")
        << QByteArray("\x1bP1$r58:2::1:2:3m\x1b\\");
    // With the underline colour ended by 59, only the reset, 0m, is left.
    QTest::newRow("an underline colour ended")
        << QByteArray("\x1b[58:5:3;59m\x1bP$qm\x1b\\") << QByteArray("\x1bP1$r0m\x1b\\");
}

void TestEmulator::answersGoBackToTheProgram()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, answer);
    Emulator emulator(40, 24);
    QCOMPARE(answersToWritesThenAfter(emulator, {output}), answer);
}

void TestEmulator::statusRequestsAreAnsweredSafely_data()
{
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<QByteArray>("answer");

    // The answer for a setting that is not reported: 0$r.
    const QByteArray unknown("\x1bP0$r\x1b\\");
    QTest::newRow("a setting the parser reports")
        << QByteArrayList{"\x1b[1m\x1bP$qm\x1b\\"} << QByteArray("\x1bP1$r1m\x1b\\");
    // A space before "r" makes it a different, unknown setting.
    QTest::newRow("an unknown setting") << QByteArrayList{"\x1bP$q r\x1b\\"} << unknown;
    QTest::newRow("one letter unknown, ended by BEL") << QByteArrayList{"\x1bP$qx\x07"} << unknown;
    // The request's text must not appear anywhere in the answer.
    QTest::newRow("a command line is not echoed as input")
        << QByteArrayList{"\x1bP$q;rm -rf ~\r\x1b\\"} << unknown;
    // Anything after a known setting makes the whole request unknown.
    QTest::newRow("a known setting with more after it")
        << QByteArrayList{"\x1bP$qmm\x1b\\"} << unknown;
    QTest::newRow("split across writes")
        << QByteArrayList{"\x1bP$", "q z", "\x1b", "\\"} << unknown;
    // CAN cancels the request, so nothing is answered.
    QTest::newRow("cancelled") << QByteArrayList{"\x1bP$q r\x18"} << QByteArray();
    // An ESC that starts a CSI cuts the request off unanswered.
    QTest::newRow("cut off by another sequence")
        << QByteArrayList{"\x1bP$q r\x1b[1m"} << QByteArray();
    // A second DCS $q starts a fresh request, whose "$" body is unknown, so exactly one answer
    // comes back.
    QTest::newRow("cut off by an unknown request")
        << QByteArrayList{"\x1bP$q\x1bP$q$\x07"} << unknown;
    // NUL and DLE bytes inside the request still give the unknown answer.
    QTest::newRow("controls inside the request")
        << QByteArrayList{QByteArrayLiteral("\x1bP\x00$q\x00\x10z\x07")} << unknown;
}

void TestEmulator::statusRequestsAreAnsweredSafely()
{
    QFETCH(QByteArrayList, writes);
    QFETCH(QByteArray, answer);
    Emulator emulator(20, 4);
    QCOMPARE(answersToWritesThenAfter(emulator, writes), answer);
    QCOMPARE(emulator.rowText(0), QStringLiteral("after"));
}

void TestEmulator::intermediatesBeforeAStringOrSequenceEndIt_data()
{
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<QString>("shown");

    // The "," is an intermediate, so P ends the escape sequence, and "$q:" shows as text.
    QTest::newRow("a status request")
        << QByteArrayList{"\x1b,P$q:\x1b\\"} << QStringLiteral("$q:after");
    QTest::newRow("a status request, split after the intermediate")
        << QByteArrayList{"\x1b#", "P$q:\x1b\\"} << QStringLiteral("$q:after");
    QTest::newRow("a control sequence") << QByteArrayList{"\x1b,[1m"} << QStringLiteral("1mafter");
    // The space makes "]" the final byte, so no title is set and "2;x" shows.
    QTest::newRow("a title") << QByteArrayList{"\x1b ]2;x\x07"} << QStringLiteral("2;xafter");
    // A byte past ASCII, or DEL, inside an escape sequence ends it, the byte going nowhere.
    QTest::newRow("a byte past ASCII after the escape")
        << QByteArrayList{"\x1b\xfcP$q:\x1b\\"} << QStringLiteral("P$q:after");
    // The byte past ASCII ends the sequence, so "P$q:" shows as text.
    QTest::newRow("a byte past ASCII after an intermediate")
        << QByteArrayList{"\x1b \xfcP$q:\x1b\\"} << QStringLiteral("P$q:after");
    // The escape and the 0x80 arrive in separate writes with the same effect: "[1m" shows.
    QTest::newRow("a byte past ASCII, split after the escape")
        << QByteArrayList{"\x1b", "\x80[1m"} << QStringLiteral("[1mafter");
    QTest::newRow("a delete after the escape")
        << QByteArrayList{"\x1b\x7f]2;x\x07"} << QStringLiteral("]2;xafter");
}

// An escape sequence with an intermediate ends at its final byte, whatever that is: a
// "[", "]" or "P" there starts no control sequence and no string (a status request read
// as one ended the whole application).
void TestEmulator::intermediatesBeforeAStringOrSequenceEndIt()
{
    QFETCH(QByteArrayList, writes);
    QFETCH(QString, shown);
    Emulator emulator(20, 4);
    // Nothing is answered, no title is set, and the first cell is not bold.
    QCOMPARE(answersToWritesThenAfter(emulator, writes), QByteArray());
    QCOMPARE(emulator.rowText(0), shown);
    QCOMPARE(emulator.title(), QString());
    QVERIFY(!emulator.visibleLine(0, 0).cell(0).attributes.has(CellStyle::Bold));
}

void TestEmulator::unusedStringsAreNotShown_data()
{
    QTest::addColumn<QByteArrayList>("writes");

    // APC, PM and SOS strings are swallowed whole.
    QTest::newRow("an image query") << QByteArrayList{"\x1b_Gi=31,s=1,v=1,a=q;AAAA\x1b\\"};
    QTest::newRow("a privacy message") << QByteArrayList{"\x1b^secret\x1b\\"};
    QTest::newRow("a start of string") << QByteArrayList{"\x1bXtext\x1b\\"};
    QTest::newRow("split after the escape") << QByteArrayList{"\x1b", "_Gpart", "ial\x1b", "\\"};
    // 100 KiB is longer than a held string can be, yet none of it shows.
    QTest::newRow("longer than a held string")
        << QByteArrayList{"\x1b_G" + QByteArray(100 * 1024, 'A'), "\x1b\\"};
}

void TestEmulator::unusedStringsAreNotShown()
{
    QFETCH(QByteArrayList, writes);
    Emulator emulator(20, 4);
    emulator.feed("[");
    for (const QByteArray &bytes : writes)
        emulator.feed(bytes);
    emulator.feed("after");
    // Only the "[" fed before the string and the "after" fed after it show.
    QCOMPARE(screenText(emulator), QStringLiteral("[after"));
}

void TestEmulator::newColoursRepaintEveryRow()
{
    Emulator emulator(20, 3);
    emulator.feed("text");
    (void)emulator.takeDamage();
    TerminalColors colors = TerminalColors::defaults();
    colors.background = Qt::white;
    emulator.setColors(colors);
    // A new background marks all three rows for repainting.
    QCOMPARE(emulator.takeDamage().rows, std::vector<bool>(3, true));
    emulator.feed("\x1b[?5h");
    QVERIFY(emulator.isReverseVideo());
    // Turning on reverse video marks every row as well.
    QCOMPARE(emulator.takeDamage().rows, std::vector<bool>(3, true));
}

void TestEmulator::garbageNeverBreaksTheScreen()
{
    // Random bytes with plenty of escape characters, and the C1 controls that the
    // parser mis-measures, in random-sized writes.
    QRandomGenerator random(20240611);
    Emulator emulator(30, 8);
    for (int write = 0; write < 2000; ++write) {
        QByteArray bytes(random.bounded(1, 200), Qt::Uninitialized);
        for (char &byte : bytes) {
            const int pick = random.bounded(10);
            // One byte in ten is ESC and one in ten is 0xC2, the UTF-8 lead byte of the C1
            // controls; the rest are uniform over 0–255.
            byte = pick == 0 ? '\x1b' : pick == 1 ? '\xc2' : static_cast<char>(random.bounded(256));
        }
        emulator.feed(bytes);
        // Writes 0, 500, 1000 and 1500 also resize, to 1–39 columns by 1–11 rows, since the upper
        // bounds are excluded.
        if (write % 500 == 0)
            emulator.resize(random.bounded(1, 40), random.bounded(1, 12));
    }
    // RIS, leaving the alternate screen, a clear and a home must give a usable screen whatever
    // came before.
    emulator.feed("\x1b"
                  "c\x1b[?1049l\x1b[2J\x1b[Hok");
    QCOMPARE(emulator.rowText(0), QStringLiteral("ok"));
    // Every row must have exactly as many cells as the screen has columns.
    for (int row = 0; row < emulator.rows(); ++row)
        QCOMPARE(emulator.screen().line(row).size(), emulator.columns());
}

// Streams of sequences with colon parts, strings, character sets, cursor saves, column
// mode and overlong parameters give the same cells, cursor and answers in whatever
// pieces they arrive.
void TestEmulator::correctedSequencesReadAlikeInAnyPieces()
{
    // The fragments include a CSI with 1200 digits and an unfinished "\x1b[1;", which joins the
    // fragment that follows it.
    const QList<QByteArray> fragments{
        "\x1b[38:2::10:20:30m",
        "\x1b[48:2:0:1:2:3;1m",
        "\x1b[58;2;1;2;3m",
        "\x1b[58:5:9;4m",
        "\x1b[53m",
        "\x1b[55;2m",
        "\x1b[0m",
        "\x1b[8;28m",
        "\x1b(0",
        "\x1b)0",
        "\x1b(B",
        "\x1b(A",
        "\x0e",
        "\x0f",
        QByteArray("\x1b") + '7',
        QByteArray("\x1b") + '8',
        "\x1b[1\x0em",
        "_q#x",
        "yz",
        "\x1b[?3h",
        "\x1b[?95;3l",
        "text ",
        "\r\n",
        "\x1b]11;?\x07",
        "\x1b]4;1;#102030\x1b\\",
        "\x1b[2;5H",
        "\x1b[?1004h",
        "\x1b=",
        "\x1b[" + QByteArray(1200, '1') + "m",
        "\x1b[1;",
    };
    QRandomGenerator random(20250214);
    // Sixty streams of 40 random fragments each.
    for (int round = 0; round < 60; ++round) {
        QByteArray stream;
        for (int part = 0; part < 40; ++part)
            stream += fragments.at(random.bounded(int(fragments.size())));
        // Feeds the stream cut at each position in `cuts`, with the last piece running from the
        // final cut. It returns the cells, the cursor and the percent-encoded answers.
        const auto run = [&stream](const QList<qsizetype> &cuts) -> QString {
            Emulator emulator(30, 6);
            QByteArray answers;
            connect(&emulator, &Emulator::responseReady,
                    [&answers](const QByteArray &bytes) { answers += bytes; });
            qsizetype start = 0;
            for (const qsizetype cut : cuts) {
                emulator.feed(stream.mid(start, cut - start));
                start = cut;
            }
            emulator.feed(stream.mid(start));
            return cellDump(emulator) + QString::fromLatin1(answers.toPercentEncoding());
        };
        const QString whole = run({});
        // A cut after every byte, so each write is one byte.
        QList<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < stream.size(); ++cut)
            everyByte.append(cut);
        QList<qsizetype> randomCuts;
        // Random gaps of 1–29 bytes.
        for (qsizetype cut = random.bounded(1, 30); cut < stream.size();
             cut += random.bounded(1, 30))
            randomCuts.append(cut);
        QVERIFY2(run(everyByte) == whole,
                 qPrintable(QString::fromLatin1(stream.toPercentEncoding())));
        QVERIFY2(run(randomCuts) == whole,
                 qPrintable(QString::fromLatin1(stream.toPercentEncoding())));
    }
}

// The parameters of a sequence read alike whatever write they end in. A sequence with
// more parameters than are kept is dropped whole, also one too long to be held back.
void TestEmulator::sequenceParametersReadAlikeAtEverySplit()
{
    // 33 parameters: 32 times "1;", then "4".
    const QByteArray tooMany = QByteArray("1;").repeated(32) + "4";
    // A has foreground 196, an RGB background and bold. The 33-parameter SGR before B and the 33
    // colon parts before C are dropped. The CUP with a 1100-digit parameter before D is dropped
    // too, so D stays on row 0. E is red despite the huge first parameter, and the empty
    // parameters before 4 still underline F. G goes to (1, 3). CUP 12;1 stops at row 5, and CUU 3
    // puts H on row 2.
    const QByteArray output = "\x1b[38;5;196;48;2;10;20;30;1mA\x1b[0m"
                              "\x1b[" +
                              tooMany + "mB\x1b[" + QByteArray("1:").repeated(32) + "4mC\x1b[" +
                              QByteArray(1100, '2') + ";" + tooMany + "HD" +
                              "\x1b[99999999999;31mE\x1b[0m"
                              "\x1b[;;4mF\x1b[0m"
                              "\x1b[2;4HG\x1b[12;1H\x1b[3AH";
    Emulator whole(30, 6);
    whole.feed(output);
    const ScreenLine &top = whole.screen().line(0);
    QCOMPARE(top.cell(0).attributes.foreground, Color::indexed(196));
    QCOMPARE(top.cell(0).attributes.background, Color::rgb(10, 20, 30));
    QVERIFY(top.cell(0).attributes.has(CellStyle::Bold));
    QCOMPARE(whole.rowText(0), QStringLiteral("ABCDEF"));
    for (int column = 1; column <= 3; ++column)
        QCOMPARE(top.cell(column).attributes, CellAttributes{});
    QCOMPARE(top.cell(4).attributes.foreground, Color::indexed(1));
    QVERIFY(top.cell(5).attributes.has(CellStyle::Underline));
    QCOMPARE(whole.rowText(1), QStringLiteral("   G"));
    QCOMPARE(whole.rowText(2), QStringLiteral("H"));
    const QString expected = cellDump(whole);
    // Every split must give the same cells and cursor as the whole feed.
    for (qsizetype split = 0; split <= output.size(); ++split) {
        Emulator emulator(30, 6);
        feedSplit(emulator, output, split);
        QVERIFY2(cellDump(emulator) == expected,
                 qPrintable(QStringLiteral("split at %1").arg(split)));
    }
}

VEL_TEST_MAIN_CORE(TestEmulator)
#include "test_emulator.moc"
