/*
 * Checks that a ScreenLine packed into a ScrollbackLine and unpacked again holds the same cells.
 * Each data row is a LineMaker that builds one line, and cellsOf turns a line into text covering
 * every field of every cell, so a comparison of two dumps catches any lost code, width, mark,
 * colour or style. The first test expects the line cut to keptLength back. The second builds lines
 * through erases, resizes, copies and runs, widens the unpacked line back to the full size and
 * compares it with the whole original, so a non-empty cell beyond keptLength shows up as a
 * difference.
 */
#include "terminal/scrollback_line.h"

#include "testsupport/test_main.h"

#include <array>
#include <bit>
#include <functional>

using namespace Terminal;

namespace {

using LineMaker = std::function<ScreenLine()>;

// The background is always an RGB colour whose red part is the given number, so colours(1, 2)
// gives indexed foreground 1 on rgb(2, 20, 40), and nearby calls differ in both colours.
CellAttributes colours(int foreground, int background, CellStyle style = CellStyle::None)
{
    CellAttributes attributes;
    attributes.foreground = Color::indexed(foreground);
    attributes.background = Color::rgb(background, 20, 40);
    attributes.styles = static_cast<std::uint16_t>(style);
    return attributes;
}

void put(ScreenLine &line, int column, std::u32string_view codes, int width = 1,
         const CellAttributes &attributes = {})
{
    line.put(column, codes.data(), static_cast<int>(codes.size()), width, attributes);
}

// Every cell (code, width, marks, attributes) and the wrap, one cell per line.
QString cellsOf(const ScreenLine &line)
{
    // The wrap flag comes first, so a lost wrap fails the comparison as well as a lost cell.
    QString dump = QStringLiteral("wrapped %1\n").arg(line.isWrapped());
    for (int column = 0; column < line.size(); ++column) {
        const Cell &cell = line.cell(column);
        // The colours are dumped as raw 32-bit patterns in hexadecimal, so any difference in their
        // bits shows, not only one in the parts a Color exposes.
        dump += QStringLiteral("%1 %2 %3 %4 [%5] %6/%7/%8/%9\n")
                    .arg(column)
                    .arg(uint(cell.code), 0, 16)
                    .arg(cell.width)
                    .arg(cell.hasMarks)
                    .arg(line.characterText(column))
                    .arg(std::bit_cast<std::uint32_t>(cell.attributes.foreground), 0, 16)
                    .arg(std::bit_cast<std::uint32_t>(cell.attributes.background), 0, 16)
                    .arg(std::bit_cast<std::uint32_t>(cell.attributes.underline), 0, 16)
                    .arg(cell.attributes.styles);
    }
    return dump;
}

// The line as packing should give it back: its cells up to the last one that holds
// something.
ScreenLine kept(ScreenLine line)
{
    // resize cuts off every cell after keptLength, which is what the first test expects packing to
    // return.
    line.resize(line.keptLength());
    return line;
}

} // namespace

// Lets a std::function be a QTest data column.
Q_DECLARE_METATYPE(LineMaker)

class TestScrollbackLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void packedLinesComeBackCellForCell_data();
    void packedLinesComeBackCellForCell();
    void editedLinesComeBackWhole_data();
    void editedLinesComeBackWhole();
};

// Lines packed one after the other, as output scrolls them away: each must come back
// as it was, whatever the line packed before it left behind.
void TestScrollbackLine::packedLinesComeBackCellForCell_data()
{
    QTest::addColumn<LineMaker>("make");

    QTest::newRow("plain text with empty cells at the end") << LineMaker([] {
        ScreenLine line(20);
        put(line, 0, U"h");
        put(line, 1, U"i");
        put(line, 3, U"!");
        return line;
    });
    // Foreground column%7 changes on every cell, so each of the 300 cells starts a run of its own,
    // far more than the shorter lines that follow need.
    QTest::newRow("a long line, then shorter ones reuse what it left") << LineMaker([] {
        ScreenLine line(300);
        for (int column = 0; column < 300; ++column)
            put(line, column, std::u32string(1, char32_t(U'a' + column % 26)), 1,
                colours(column % 7, column % 3));
        line.setWrapped(true);
        return line;
    });
    QTest::newRow("two-cell characters and runs of colour") << LineMaker([] {
        ScreenLine line(12);
        put(line, 0, U"日", 2, colours(1, 2));
        put(line, 2, U"本", 2, colours(1, 2));
        put(line, 4, U"x", 1, colours(3, 4, CellStyle::Bold));
        put(line, 5, U"語", 2, colours(5, 6, CellStyle::Underline));
        return line;
    });
    // Only the right half gets colours(9, 9), so a packer that stores one attribute per character
    // would lose it.
    QTest::newRow("a two-cell character whose halves differ in colour") << LineMaker([] {
        ScreenLine line(6);
        put(line, 0, U"漢", 2, colours(1, 2));
        line.setAttributes(1, colours(9, 9));
        put(line, 2, U"z");
        return line;
    });
    // U+0800 and U+FFFF are the smallest and largest three-byte UTF-8 code points and U+07FF is
    // the largest two-byte one; the last character fills columns 8 and 9, the end of the 10-cell
    // line.
    QTest::newRow("two-cell characters at the ends of three-byte UTF-8, with marks, last")
        << LineMaker([] {
               ScreenLine line(10);
               put(line, 0, U"\u0800", 2);
               put(line, 2, U"\uFFFF", 2, colours(1, 2));
               put(line, 4, U"\u65E5\u0301", 2, colours(1, 2));
               put(line, 6, U"\u07FF", 2);
               put(line, 8, U"\u672C", 2, colours(3, 4));
               return line;
           });
    // Column 2 is a right half with no left half at column 1, which the packed line must reproduce
    // as it is.
    QTest::newRow("a right half without its left") << LineMaker([] {
        ScreenLine line(6);
        put(line, 0, U"a");
        line.setContinuation(2, colours(4, 4));
        put(line, 3, U"b");
        return line;
    });
    // The line mixes a base with two marks, a control code, a code point above U+FFFF taking two
    // cells, a base plus a mark, and a precomposed character, each of which must come back with
    // its own codes.
    QTest::newRow("combining marks, control characters and beyond U+FFFF") << LineMaker([] {
        ScreenLine line(10);
        put(line, 0, U"e\u0301\u0302");
        put(line, 1, U"\x01");
        put(line, 2, U"\U0001F600", 2, colours(1, 1));
        put(line, 4, U"a\u0308");
        put(line, 5, U"é");
        return line;
    });
    // 200 cells with five marks each make 1000 mark code points on one line.
    QTest::newRow("marks on a line long enough to outgrow the room kept") << LineMaker([] {
        ScreenLine line(200);
        for (int column = 0; column < 200; ++column)
            put(line, column, U"o\u0301\u0302\u0303\u0304\u0305");
        return line;
    });
    // The underline colour changes from RGB to none to indexed across runs, so each run must carry
    // its own.
    QTest::newRow("underline colours in some runs, then a line without") << LineMaker([] {
        ScreenLine line(12);
        CellAttributes underlined = colours(1, 2, CellStyle::Underline);
        underlined.underline = Color::rgb(250, 128, 1);
        put(line, 0, U"u", 1, underlined);
        put(line, 1, U"v");
        underlined.underline = Color::indexed(196);
        put(line, 2, U"語", 2, underlined);
        put(line, 4, U"w", 1, colours(3, 4));
        return line;
    });
    // Every cell starts with colours(0, 7), and only column 1 gets text.
    QTest::newRow("blank cells that keep a background") << LineMaker([] {
        ScreenLine line(8, colours(0, 7));
        put(line, 1, U"q");
        return line;
    });
    // An empty line is compared with its keptLength cut.
    QTest::newRow("nothing at all") << LineMaker([] { return ScreenLine(40); });
}

// The expected line is the original cut to keptLength.
void TestScrollbackLine::packedLinesComeBackCellForCell()
{
    QFETCH(LineMaker, make);
    const ScreenLine line = make();
    QCOMPARE(cellsOf(ScrollbackLine(line).unpacked()), cellsOf(kept(line)));
}

// A line keeps track of how far its cells may hold anything, so that packing and
// emptying it stop there: after every kind of edit, the packed line, widened again with
// empty cells, must be the whole line.
void TestScrollbackLine::editedLinesComeBackWhole_data()
{
    QTest::addColumn<LineMaker>("make");

    // Cells 10 to 19 are empty but coloured, so they hold something past the text at column 0.
    QTest::newRow("erased with a background after the text") << LineMaker([] {
        ScreenLine line(20);
        put(line, 0, U"a");
        line.erase(10, 20, colours(1, 2));
        return line;
    });
    // After the uncoloured erase from 5, only columns 0 to 4 keep the colour.
    QTest::newRow("erased without colour within a coloured erase") << LineMaker([] {
        ScreenLine line(20);
        line.erase(0, 20, colours(1, 2));
        line.erase(5, 20, {});
        return line;
    });
    // After the whole erase, columns 0 to 17 are empty again, so what is kept must reach column 18
    // for the z alone.
    QTest::newRow("erased whole, then written further on") << LineMaker([] {
        ScreenLine line(20);
        for (int column = 0; column < 16; ++column)
            put(line, column, U"x", 1, colours(3, 4));
        line.erase(0, 20, {});
        put(line, 18, U"z");
        return line;
    });
    QTest::newRow("erased in the middle without colour") << LineMaker([] {
        ScreenLine line(20);
        for (int column = 0; column < 16; ++column)
            put(line, column, U"x");
        line.erase(4, 8, {});
        return line;
    });
    // Growing from 5 to 12 cells fills the new cells with the given background.
    QTest::newRow("grown with a background") << LineMaker([] {
        ScreenLine line(5);
        put(line, 1, U"b");
        line.resize(12, colours(5, 6));
        return line;
    });
    // The y at 15 goes with the shrink to 10, so growing back to 20 must give empty cells, not the
    // y.
    QTest::newRow("shrunk, then grown without colour") << LineMaker([] {
        ScreenLine line(20);
        put(line, 15, U"y");
        line.resize(10);
        line.resize(20);
        return line;
    });
    // A lone right half at 17 with colour, and nothing else on the line.
    QTest::newRow("a right half alone far out") << LineMaker([] {
        ScreenLine line(20);
        line.setContinuation(17, colours(4, 4));
        return line;
    });
    // Column 15 holds only a colour, no character.
    QTest::newRow("a colour set on an empty cell") << LineMaker([] {
        ScreenLine line(20);
        line.setAttributes(15, colours(2, 9));
        return line;
    });
    QTest::newRow("cells copied to the right") << LineMaker([] {
        ScreenLine source(20);
        put(source, 0, U"c", 1, colours(1, 1));
        put(source, 1, U"日", 2);
        ScreenLine line(20);
        line.copyCells(source, 0, 5, 14);
        return line;
    });
    // Two-cell characters sit at columns 0, 2, ..., 10; run widths 1, 2 and 1 from column 3 cover
    // columns 3 to 6, the right half of the character at 2 and the left half of the one at 6.
    QTest::newRow("a run over the halves of two-cell characters") << LineMaker([] {
        ScreenLine line(20);
        for (int column = 0; column < 12; column += 2)
            put(line, column, U"語", 2, colours(7, 8));
        const std::array<ScreenLine::RunCharacter, 3> run{{{U'a', 1}, {U'本', 2}, {U'b', 1}}};
        line.putRun(3, run.data(), int(run.size()), colours(1, 2));
        return line;
    });
    // The first run covers columns 3 to 5 and overwrites the marked o at 4; the second writes
    // default cells at 15 to 17, far past the text.
    QTest::newRow("a run over combining marks, beyond the text") << LineMaker([] {
        ScreenLine line(20);
        put(line, 2, U"e\u0301");
        put(line, 4, U"o\u0308");
        const std::array<ScreenLine::RunCharacter, 3> run{{{U'w', 1}, {U'x', 1}, {U'y', 1}}};
        line.putRun(3, run.data(), 3, colours(1, 2));
        line.putRun(15, run.data(), 3, {});
        return line;
    });
}

// The unpacked line is widened with empty cells to the original's size and given the original's
// wrap flag, so the comparison judges cells alone.
void TestScrollbackLine::editedLinesComeBackWhole()
{
    QFETCH(LineMaker, make);
    const ScreenLine line = make();
    ScreenLine unpacked = ScrollbackLine(line).unpacked();
    unpacked.resize(line.size());
    unpacked.setWrapped(line.isWrapped());
    QCOMPARE(cellsOf(unpacked), cellsOf(line));
}

VEL_TEST_MAIN_CORE(TestScrollbackLine)
#include "test_scrollback_line.moc"
