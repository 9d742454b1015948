/*
 * Tests text selection in an Emulator: a selection starts at an anchor with a unit of character,
 * word or line, is extended, and is read with selectedText. Further tests follow a selection while
 * output scrolls, clear it when its lines are rewritten, scrolled off in a full-screen program,
 * resized or dropped from the scroll-back, and check what selectAll takes. Positions are {line,
 * column}, with line numbers counted from the top of the scroll-back, so screen().firstRowNumber()
 * is the number of the screen's top row.
 */
#include "terminal/emulator.h"

#include "testsupport/test_main.h"

#include <QSignalSpy>

using namespace Terminal;

// Lets SelectionUnit be a QTest data column.
Q_DECLARE_METATYPE(Terminal::SelectionUnit)

class TestSelection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void selectedText_data();
    void selectedText();
    void selectionStaysOnItsTextWhileOutputScrolls();
    void selectionClearsWhenItsLinesChange();
    void selectionClearsWhenItsLinesAreDropped();
    void selectAll_data();
    void selectAll();
};

void TestSelection::selectedText_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QPoint>("anchor"); // column, line
    QTest::addColumn<QPoint>("extent");
    QTest::addColumn<Terminal::SelectionUnit>("unit");
    QTest::addColumn<QString>("expected");

    const auto character = SelectionUnit::Character;
    QTest::newRow("characters") << QByteArray("hello world") << QPoint(0, 0) << QPoint(4, 0)
                                << character << "hello";
    QTest::newRow("dragged backwards")
        << QByteArray("hello world") << QPoint(10, 0) << QPoint(6, 0) << character << "world";
    // Only trailing blanks go; the two leading spaces of the second line stay.
    QTest::newRow("across lines, blanks at line ends removed")
        << QByteArray("ab   \r\n  cd") << QPoint(0, 0) << QPoint(3, 1) << character << "ab\n  cd";
    // On the 4-row screen, the extent on row 2 takes in the empty rows 1 and 2 as two newlines.
    QTest::newRow("past the end of the text")
        << QByteArray("ab") << QPoint(0, 0) << QPoint(15, 2) << character << "ab\n\n";
    // Each character takes two cells, so column 5 is the right half of the third one.
    QTest::newRow("two-cell characters once")
        << QByteArray("日本語") << QPoint(0, 0) << QPoint(5, 0) << character
        << QStringLiteral("日本語");
    // Column 1 is the first character's right half and column 2 the second's left half, and both
    // whole characters are taken.
    QTest::newRow("starting on the right half of a character")
        << QByteArray("日本語") << QPoint(1, 0) << QPoint(2, 0) << character
        << QStringLiteral("日本");
    // Column 8 falls inside the path that starts at column 3: slashes stay within a word, while
    // the semicolon ends it.
    QTest::newRow("word is a whole path")
        << QByteArray("ls /usr/local/bin; echo") << QPoint(8, 0) << QPoint(8, 0)
        << SelectionUnit::Word << "/usr/local/bin";
    QTest::newRow("a delimiter is a word of its own")
        << QByteArray("ls /usr/local/bin; echo") << QPoint(17, 0) << QPoint(17, 0)
        << SelectionUnit::Word << ";";
    // Column 1 lies in "one" and column 5 in "two", and both words are taken whole.
    QTest::newRow("words dragged over") << QByteArray("one two three") << QPoint(1, 0)
                                        << QPoint(5, 0) << SelectionUnit::Word << "one two";
    QTest::newRow("word of two-cell characters")
        << QByteArray("漢字 かな") << QPoint(3, 0) << QPoint(3, 0) << SelectionUnit::Word
        << QStringLiteral("漢字");
    QTest::newRow("line") << QByteArray("first line\r\nsecond") << QPoint(3, 0) << QPoint(3, 0)
                          << SelectionUnit::Line << "first line";
    // 40 characters wrap on 30 columns into rows 0 and 1, with the next line on row 2.
    const QByteArray wrapped = QByteArray(40, 'w') + "\r\nnext";
    QTest::newRow("line clicked on its wrapped row")
        << wrapped << QPoint(3, 1) << QPoint(3, 1) << SelectionUnit::Line << QString(40, u'w');
    QTest::newRow("line clicked on its first row")
        << wrapped << QPoint(3, 0) << QPoint(3, 0) << SelectionUnit::Line << QString(40, u'w');
    // Dragging from row 2 back into the wrapped row takes both logical lines whole.
    QTest::newRow("lines dragged from a wrapped row")
        << wrapped << QPoint(0, 2) << QPoint(5, 1) << SelectionUnit::Line
        << QString(40, u'w') + QStringLiteral("\nnext");
    QTest::newRow("lines dragged over")
        << QByteArray("first line\r\nsecond") << QPoint(3, 1) << QPoint(0, 0) << SelectionUnit::Line
        << "first line\nsecond";
}

// The emulator is 30 by 4, and each QPoint is swapped into the {line, column} order startSelection
// takes.
void TestSelection::selectedText()
{
    QFETCH(QByteArray, output);
    QFETCH(QPoint, anchor);
    QFETCH(QPoint, extent);
    QFETCH(Terminal::SelectionUnit, unit);
    QFETCH(QString, expected);

    Emulator emulator(30, 4);
    emulator.feed(output);
    emulator.startSelection({anchor.y(), anchor.x()}, unit);
    emulator.extendSelection({extent.y(), extent.x()});
    QCOMPARE(emulator.selectedText(), expected);
}

void TestSelection::selectionStaysOnItsTextWhileOutputScrolls()
{
    Emulator emulator(10, 3);
    emulator.feed("a\r\nb\r\nc");
    emulator.startSelection({1, 0}, SelectionUnit::Line);
    emulator.feed("\r\nd\r\ne\r\nf");
    QVERIFY(emulator.selection().isActive());
    QCOMPARE(emulator.selectedText(), QStringLiteral("b"));
    // Output below a selection on the screen leaves it alone too.
    emulator.startSelection({emulator.screen().firstRowNumber(), 0}, SelectionUnit::Line);
    emulator.feed("\x1b[3;1Hchanged");
    QCOMPARE(emulator.selectedText(), QStringLiteral("d"));
}

void TestSelection::selectionClearsWhenItsLinesChange()
{
    Emulator emulator(10, 3);
    QSignalSpy changes(&emulator, &Emulator::selectionChanged);
    emulator.feed("one\r\ntwo");
    emulator.startSelection({1, 0}, SelectionUnit::Line);
    emulator.feed("\x1b[2;1Hz");
    QVERIFY(!emulator.selection().isActive());
    QCOMPARE(emulator.selectedText(), QString());
    // Two signals: one when the selection started and one when the rewrite cleared it.
    QCOMPARE(changes.count(), 2);

    // A full-screen program scrolls its region without any scroll-back.
    emulator.feed("\x1b[?1049h1\r\n2\r\n3");
    emulator.startSelection({emulator.screen().firstRowNumber(), 0}, SelectionUnit::Line);
    emulator.feed("\r\n4");
    QVERIFY(!emulator.selection().isActive());

    emulator.startSelection({emulator.screen().firstRowNumber(), 0}, SelectionUnit::Line);
    emulator.resize(12, 3);
    QVERIFY(!emulator.selection().isActive());
}

// With two screen rows and a limit of 2, a stays in the scroll-back after c and d, then is dropped
// when e arrives.
void TestSelection::selectionClearsWhenItsLinesAreDropped()
{
    Emulator emulator(10, 2);
    emulator.setScrollbackLimit(2);
    emulator.feed("a\r\nb\r\nc");
    emulator.startSelection({0, 0}, SelectionUnit::Line);
    QCOMPARE(emulator.selectedText(), QStringLiteral("a"));
    emulator.feed("\r\nd");
    QCOMPARE(emulator.selectedText(), QStringLiteral("a"));
    emulator.feed("\r\ne");
    QVERIFY(!emulator.selection().isActive());

    // One above the screen's top row is the newest scroll-back line, c; the erase-scroll-back
    // sequence then removes it.
    emulator.startSelection({emulator.screen().firstRowNumber() - 1, 0}, SelectionUnit::Line);
    QCOMPARE(emulator.selectedText(), QStringLiteral("c"));
    emulator.feed("\x1b[3J");
    QVERIFY(!emulator.selection().isActive());
}

void TestSelection::selectAll_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("expected");

    QTest::newRow("scroll-back and screen, empty rows below left out")
        << QByteArray("one\r\ntwo\r\nthree\r\nfour\r\n  five") << "one\ntwo\nthree\nfour\n  five";
    // The cursor ends on row 2, so the blank rows up to it are included.
    QTest::newRow("up to the cursor's row, blank as it may be")
        << QByteArray("one\r\n\r\n") << "one\n\n";
    // Text on row 4 is included although the cursor is back on row 1.
    QTest::newRow("text below the cursor")
        << QByteArray("one\x1b[4;1Hlast\x1b[1;1H") << "one\n\n\nlast";
    // Twelve characters on ten columns wrap, and the two rows join without a newline.
    QTest::newRow("a wrapped row joins the next") << QByteArray("0123456789ab") << "0123456789ab";
}

void TestSelection::selectAll()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, expected);

    Emulator emulator(10, 4);
    QSignalSpy changes(&emulator, &Emulator::selectionChanged);
    emulator.feed(output);
    emulator.selectAll();
    QCOMPARE(emulator.selectedText(), expected);
    // selectAll emits selectionChanged once.
    QCOMPARE(changes.count(), 1);
}

VEL_TEST_MAIN_CORE(TestSelection)
#include "test_selection.moc"
