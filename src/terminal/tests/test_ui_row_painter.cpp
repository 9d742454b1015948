#include "../src/ui/row_painter.h"

#include "testsupport/test_main.h"

#include <QEventLoop>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <QTimer>
#include <QtEndian>

#include <chrono>
#include <functional>

using namespace Terminal;
using namespace Terminal::Ui;

namespace {

constexpr int cellWidth = 10;
constexpr int cellHeight = 20;

// The system's monospaced font in cells of whole pixels.
CellMetrics wholePixelMetrics()
{
    CellMetrics metrics =
        CellMetrics::forFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 1.0);
    metrics.cellWidth = cellWidth;
    metrics.cellHeight = cellHeight;
    metrics.ascent = 15;
    return metrics;
}

// Runs events until the cache has heard about every character it looks for in other
// fonts; false when it has not within the hang guard.
bool waitForFallbackFonts(GlyphCache &glyphs)
{
    QEventLoop loop;
    glyphs.setFoundHandler([&] {
        if (!glyphs.isLooking())
            loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    guard.start(std::chrono::minutes(5));
    const bool heard = !glyphs.isLooking() || loop.exec() == 0;
    glyphs.setFoundHandler({});
    return heard;
}

// Paints with `paint` once so that the characters' fonts are looked for, and again once
// they are known, as the view does.
void paintWithFallbackFonts(const CellMetrics &metrics, const std::function<void()> &paint)
{
    paint();
    QVERIFY(waitForFallbackFonts(*metrics.glyphs));
    paint();
}

// One row of the same narrow character in every column, painted with whole-pixel cells.
QImage paintRepeated(char32_t code, int columns, SelectedColumns selected = {})
{
    const CellMetrics metrics = wholePixelMetrics();
    ScreenLine line(columns);
    for (int column = 0; column < columns; ++column)
        line.put(column, &code, 1, 1, CellAttributes{});
    QImage image(columns * cellWidth, cellHeight, QImage::Format_RGB32);
    paintWithFallbackFonts(metrics, [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        paintRow(painter, line, columns, 0, metrics, TerminalColors::defaults(), false, selected);
    });
    return image;
}

// Rows of text, one character a cell, painted under each other with whole-pixel cells.
QImage paintRows(const QStringList &rows)
{
    const CellMetrics metrics = wholePixelMetrics();
    int columns = 0;
    for (const QString &row : rows)
        columns = std::max(columns, int(row.toUcs4().size()));
    QImage image(columns * cellWidth, int(rows.size()) * cellHeight, QImage::Format_RGB32);
    std::vector<ScreenLine> lines;
    for (const QString &row : rows) {
        ScreenLine line(columns);
        const QList<uint> codes = row.toUcs4();
        for (int column = 0; column < codes.size(); ++column) {
            const char32_t code = codes.at(column);
            line.put(column, &code, 1, 1, CellAttributes{});
        }
        lines.push_back(line);
    }
    paintWithFallbackFonts(metrics, [&] {
        QPainter painter(&image);
        for (int row = 0; row < rows.size(); ++row)
            paintRow(painter, lines[row], columns, row * cellHeight, metrics,
                     TerminalColors::defaults(), false, {});
    });
    return image;
}

bool isInk(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y) == TerminalColors::defaults().foreground;
}

// Whether every pixel from `from` to `to` (both included) along a row or a column is ink.
bool inkedAlong(const QImage &image, QPoint from, QPoint to)
{
    const QPoint step(to.x() > from.x() ? 1 : 0, to.y() > from.y() ? 1 : 0);
    for (QPoint at = from;; at += step) {
        if (!isInk(image, at.x(), at.y()))
            return false;
        if (at == to)
            return true;
    }
}

// The first pixel row filled with ink across the whole cell, or -1.
int firstFullRow(const QImage &cell)
{
    for (int y = 0; y < cell.height(); ++y) {
        if (inkedAlong(cell, QPoint(0, y), QPoint(cell.width() - 1, y)))
            return y;
    }
    return -1;
}

} // namespace

class TestUiRowPainter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void narrowCharactersStayInTheirCells_data();
    void narrowCharactersStayInTheirCells();
    void glyphsAreShapedOnceInTheFontThatHasThem();
    void fallbackGlyphsDrawAsTheToolkitDrawsThem_data();
    void fallbackGlyphsDrawAsTheToolkitDrawsThem();
    void characterNoFontHasSettlesOnTheCellFont();
    void aPaintPreparesOnlySoManyNewGlyphs();
    void advancesAreReadFromTheFontsTable_data();
    void advancesAreReadFromTheFontsTable();
    void combiningMarksDrawOverTheirCharacter();
    void overlineRunsAlongTheTopOfItsCells();
    void underlinesTakeTheirOwnColour();
    void scanLinesRunFromTopToBottom();
    void boxLinesMeetFromCellToCell();
    void blocksFillTheirPartOfTheCell_data();
    void blocksFillTheirPartOfTheCell();
    void eachRunDrawsOnlyItsOwnGlyphs();
    void selectionColoursItsCellsOnly_data();
    void selectionColoursItsCellsOnly();
    void everyCellGetsItsBackground_data();
    void everyCellGetsItsBackground();
};

void TestUiRowPainter::narrowCharactersStayInTheirCells_data()
{
    QTest::addColumn<uint>("code");
    // Half-width katakana and box drawing usually come from a fallback font whose
    // advance is not the cell width.
    QTest::newRow("half-width katakana") << uint(U'\uFF85');
    QTest::newRow("box drawing") << uint(U'\u2500');
}

void TestUiRowPainter::narrowCharactersStayInTheirCells()
{
    QFETCH(uint, code);
    const int columns = 12;
    const QImage row = paintRepeated(char32_t(code), columns);
    // Every inner cell looks the same as the second one: nothing drifts along the row.
    const QImage second = row.copy(cellWidth, 0, cellWidth, cellHeight);
    for (int column = 2; column < columns - 1; ++column)
        QVERIFY2(row.copy(column * cellWidth, 0, cellWidth, cellHeight) == second,
                 qPrintable(QStringLiteral("column %1").arg(column)));
}

// Painting a frame lays out no text: each character is shaped once, in the font that
// has it (the cell's or a fallback), and later paints draw the kept glyph. A fallback
// font is looked for away from the painting thread: meanwhile the cell's font draws the
// character, and the cache says when the font is known.
void TestUiRowPainter::glyphsAreShapedOnceInTheFontThatHasThem()
{
    const CellMetrics metrics =
        CellMetrics::forFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 1.0);
    const QRawFont primary = QRawFont::fromFont(metrics.regular);
    const GlyphCache::Glyph latin = *metrics.glyphs->find(metrics.regular, 0, U'a');
    QVERIFY(!latin.provisional && latin.fresh);
    QCOMPARE(latin.font.familyName(), primary.familyName());
    QCOMPARE(latin.index, primary.glyphIndexesForString(QStringLiteral("a")).value(0));
    const GlyphCache::Glyph *again = metrics.glyphs->find(metrics.regular, 0, U'a');
    QVERIFY(!again->fresh);
    QCOMPARE(again->index, latin.index);
    // Bold is a font of its own.
    QVERIFY(metrics.glyphs->find(metrics.bold, 1, U'a')->fresh);
    QVERIFY(!metrics.glyphs->isLooking());

    if (primary.supportsCharacter(U'\u65E5'))
        QSKIP("the monospaced font has the kanji itself");
    const GlyphCache::Glyph *waiting = metrics.glyphs->find(metrics.regular, 0, U'\u65E5');
    QVERIFY(waiting->provisional);
    QCOMPARE(waiting->font.familyName(), primary.familyName());
    // Another character of the script waits for the same answer.
    QVERIFY(metrics.glyphs->find(metrics.regular, 0, U'\u672C')->provisional);
    QVERIFY(waitForFallbackFonts(*metrics.glyphs));
    for (const char32_t code : {U'\u65E5', U'\u672C'}) {
        const GlyphCache::Glyph *kanji = metrics.glyphs->find(metrics.regular, 0, code);
        QVERIFY(!kanji->provisional);
        QVERIFY(kanji->font.supportsCharacter(code));
        QVERIFY(kanji->font.familyName() != primary.familyName());
        QCOMPARE(kanji->index,
                 kanji->font.glyphIndexesForString(QString::fromUcs4(&code, 1)).value(0));
    }
    QVERIFY(!metrics.glyphs->isLooking());
}

void TestUiRowPainter::fallbackGlyphsDrawAsTheToolkitDrawsThem_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("regular") << 0;
    QTest::newRow("bold") << 1;
    QTest::newRow("italic") << 2;
    QTest::newRow("bold italic") << 3;
}

// A fallback font is made on another thread than the one that paints: its glyphs look
// as those of the same font made where it paints, in the cell's style (a bold the font
// lacks made up by emboldening) and at the cell's size.
void TestUiRowPainter::fallbackGlyphsDrawAsTheToolkitDrawsThem()
{
    QFETCH(int, style);
    const CellMetrics metrics =
        CellMetrics::forFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 1.0);
    CellAttributes attributes;
    attributes.set(CellStyle::Bold, style & 1);
    attributes.set(CellStyle::Italic, style & 2);
    const QFont &font = metrics.fontFor(attributes);
    const char32_t kanji = U'\u65E5';
    if (QRawFont::fromFont(font).supportsCharacter(kanji))
        QSKIP("the monospaced font has the kanji itself");
    QVERIFY(metrics.glyphs->find(font, style, kanji)->provisional);
    QVERIFY(waitForFallbackFonts(*metrics.glyphs));
    const GlyphCache::Glyph glyph = *metrics.glyphs->find(font, style, kanji);
    QVERIFY(!glyph.provisional);

    QFont alone = font;
    alone.setStyleStrategy(QFont::NoFontMerging);
    alone.setFamilies({glyph.font.familyName()});
    const QRawFont here = QRawFont::fromFont(alone);
    QCOMPARE(glyph.font.pixelSize(), here.pixelSize());
    QCOMPARE(glyph.index, here.glyphIndexesForString(QStringLiteral("\u65E5")).value(0));
    QVERIFY(qAbs(glyph.advance - here.advancesForGlyphIndexes({glyph.index}).value(0).x()) < 0.05);
    QImage blank(4 * cellHeight, 2 * cellHeight, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto draw = [&](const QRawFont &raw) {
        QImage image = blank;
        QPainter painter(&image);
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes({glyph.index});
        run.setPositions({QPointF(cellHeight, 1.5 * cellHeight)});
        painter.drawGlyphRun(QPointF(), run);
        return image;
    };
    const QImage drawn = draw(glyph.font);
    QVERIFY(drawn != blank);
    QCOMPARE(drawn, draw(here));
}

// A character no font has (an unassigned code point) is looked for once and then drawn
// with the cell's font for good, never looked for again.
void TestUiRowPainter::characterNoFontHasSettlesOnTheCellFont()
{

    const CellMetrics metrics =
        CellMetrics::forFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 1.0);
    const char32_t unassigned = U'\U000E0FFF';
    QVERIFY(metrics.glyphs->find(metrics.italic, 2, unassigned)->provisional);
    QVERIFY(metrics.glyphs->isLooking());
    QVERIFY(waitForFallbackFonts(*metrics.glyphs));
    const GlyphCache::Glyph *glyph = metrics.glyphs->find(metrics.italic, 2, unassigned);
    QVERIFY(!glyph->provisional);
    QCOMPARE(glyph->font.familyName(), QRawFont::fromFont(metrics.italic).familyName());
    QVERIFY(!metrics.glyphs->isLooking());
}

// A paint whose time for new glyphs is up draws only the few it always may and leaves
// the other characters out, saying so; the next paint draws them.
void TestUiRowPainter::aPaintPreparesOnlySoManyNewGlyphs()
{
    const QStringList text{QStringLiteral("abcdef")};
    const QImage whole = paintRows(text);
    const QImage blank = paintRows({QStringLiteral("      ")});
    const CellMetrics metrics = wholePixelMetrics();
    ScreenLine line(6);
    for (int column = 0; column < 6; ++column) {
        const char32_t code = text.front().at(column).unicode();
        line.put(column, &code, 1, 1, CellAttributes{});
    }
    const auto paint = [&] {
        // No time at all: only the glyphs every paint may draw.
        metrics.glyphs->startPaint(GlyphCache::Clock::now() - std::chrono::seconds(1), 4);
        QImage image(whole.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        paintRow(painter, line, 6, 0, metrics, TerminalColors::defaults(), false, {});
        return image;
    };
    const QImage first = paint();
    QVERIFY(metrics.glyphs->hasDeferred());
    const int drawn = 4 * cellWidth;
    QCOMPARE(first.copy(0, 0, drawn, cellHeight), whole.copy(0, 0, drawn, cellHeight));
    QCOMPARE(first.copy(drawn, 0, 2 * cellWidth, cellHeight),
             blank.copy(drawn, 0, 2 * cellWidth, cellHeight));
    QCOMPARE(paint(), whole);
    QVERIFY(!metrics.glyphs->hasDeferred());
}

void TestUiRowPainter::advancesAreReadFromTheFontsTable_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<uint>("code");
    QTest::newRow("cell font") << false << uint(U'a');
    QTest::newRow("cell font, bold") << true << uint(U'a');
    QTest::newRow("ideographs") << false << uint(U'\u65E5');
    QTest::newRow("emoji") << false << uint(U'\U0001F600');
    // Bitmaps at a few sizes, which the toolkit scales as a whole.
    QTest::newRow("colour emoji") << false << uint(U'\U0001F9D1');
}

// Every glyph's advance, also those of glyphs past the table's last own entry (which share
// it, as in most monospaced fonts), is the toolkit's at the font's size.
void TestUiRowPainter::advancesAreReadFromTheFontsTable()
{
    QFETCH(bool, bold);
    QFETCH(uint, code);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(bold);
    QTextLayout layout(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVERIFY(!runs.isEmpty());
    const QRawFont raw = runs.front().rawFont();
    if (!raw.supportsCharacter(code))
        QSKIP("no font has the character");
    const QByteArray profile = raw.fontTable("maxp");
    QVERIFY(profile.size() >= 6);
    const quint32 glyphs = qFromBigEndian<quint16>(profile.constData() + 4);
    const GlyphAdvances advances(raw);
    for (quint32 glyph = 0; glyph < glyphs; glyph += std::max<quint32>(1, glyphs / 500)) {
        const qreal expected = raw.advancesForGlyphIndexes({glyph}).value(0).x();
        if (qAbs(advances.advance(glyph) - expected) >= 0.5)
            QFAIL(qPrintable(QStringLiteral("glyph %1 of %2: %3, not %4")
                                 .arg(glyph)
                                 .arg(raw.familyName())
                                 .arg(advances.advance(glyph))
                                 .arg(expected)));
    }
}

// A combining mark shows over the character it follows, inside that character's cell.
void TestUiRowPainter::combiningMarksDrawOverTheirCharacter()
{
    const CellMetrics metrics = wholePixelMetrics();
    const auto paint = [&](std::initializer_list<char32_t> codes) {
        ScreenLine line(3);
        line.put(1, codes.begin(), int(codes.size()), 1, CellAttributes{});
        QImage image(3 * cellWidth, cellHeight, QImage::Format_RGB32);
        paintWithFallbackFonts(metrics, [&] {
            QPainter painter(&image);
            paintRow(painter, line, 3, 0, metrics, TerminalColors::defaults(), false, {});
        });
        return image;
    };
    const QImage plain = paint({U'e'});
    const QImage accented = paint({U'e', U'\u0301'});
    QVERIFY(accented != plain);
    // The neighbouring cells stay blank.
    const QImage blank = paint({U' '});
    QCOMPARE(accented.copy(0, 0, cellWidth, cellHeight), blank.copy(0, 0, cellWidth, cellHeight));
    QCOMPARE(accented.copy(2 * cellWidth, 0, cellWidth, cellHeight),
             blank.copy(2 * cellWidth, 0, cellWidth, cellHeight));
}

void TestUiRowPainter::overlineRunsAlongTheTopOfItsCells()
{
    const CellMetrics metrics = wholePixelMetrics();
    CellAttributes overlined;
    overlined.set(CellStyle::Overline, true);
    ScreenLine line(4);
    const char32_t codes[] = {U'a', U' ', U'b', U'c'};
    for (int column = 0; column < 4; ++column)
        line.put(column, &codes[column], 1, 1, column < 2 ? overlined : CellAttributes{});
    QImage image(4 * cellWidth, cellHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    const TerminalColors colors = TerminalColors::defaults();
    paintRow(painter, line, 4, 0, metrics, colors, false, {});
    painter.end();
    for (int x = 0; x < 2 * cellWidth; ++x)
        QVERIFY2(image.pixelColor(x, 0) == colors.foreground, qPrintable(QString::number(x)));
    for (int x = 2 * cellWidth; x < 4 * cellWidth; ++x)
        QVERIFY2(image.pixelColor(x, 0) == colors.background, qPrintable(QString::number(x)));
}

// An underline colour the program set colours the underline of its cells only, neither
// their text nor the strike through them; without one the underline is the text's colour.
void TestUiRowPainter::underlinesTakeTheirOwnColour()
{
    const CellMetrics metrics = wholePixelMetrics();
    CellAttributes coloured;
    coloured.set(CellStyle::Underline, true);
    coloured.set(CellStyle::Strike, true);
    coloured.underline = Color::rgb(255, 0, 0);
    CellAttributes plain;
    plain.set(CellStyle::Underline, true);
    ScreenLine line(4);
    const char32_t space = U' ';
    for (int column = 0; column < 4; ++column)
        line.put(column, &space, 1, 1, column < 2 ? coloured : plain);
    QImage image(4 * cellWidth, cellHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    const TerminalColors colors = TerminalColors::defaults();
    paintRow(painter, line, 4, 0, metrics, colors, false, {});
    painter.end();
    // The middle of each line: the underline lies one line's thickness below the
    // baseline, the strike above it.
    const qreal thickness = std::max(1.0, cellHeight / 16.0);
    const int underlineRow = int(metrics.ascent + thickness * 1.5);
    const int strikeRow = int(metrics.ascent * 0.65 + thickness / 2);
    for (int x = 0; x < 4 * cellWidth; ++x) {
        const QColor expected = x < 2 * cellWidth ? QColor(255, 0, 0) : colors.foreground;
        QVERIFY2(image.pixelColor(x, underlineRow) == expected, qPrintable(QString::number(x)));
    }
    QCOMPARE(image.pixelColor(0, strikeRow), colors.foreground);
}

// The DEC line-drawing set's scan lines 1, 3, 5, 7 and 9 are drawn whatever the font
// has: each a line across its whole cell, the first on the top pixel row and the last on
// the bottom one.
void TestUiRowPainter::scanLinesRunFromTopToBottom()
{
    const QImage row = paintRows({QStringLiteral("\u23BA\u23BB\u2500\u23BC\u23BD")});
    int previous = -1;
    for (int column = 0; column < 5; ++column) {
        const int line = firstFullRow(row.copy(column * cellWidth, 0, cellWidth, cellHeight));
        QVERIFY2(line > previous, qPrintable(QStringLiteral("scan line %1 at %2, after %3")
                                                 .arg(2 * column + 1)
                                                 .arg(line)
                                                 .arg(previous)));
        previous = line;
    }
    QCOMPARE(firstFullRow(row.copy(0, 0, cellWidth, cellHeight)), 0);
    QCOMPARE(previous, cellHeight - 1);
}

// A box's edges run on without a gap from cell to cell and from row to row; a double
// box has two lines with a gap between them that meet at the corners.
void TestUiRowPainter::boxLinesMeetFromCellToCell()
{
    const int middleX = cellWidth / 2;
    const int middleY = cellHeight / 2;
    const QImage single =
        paintRows({QStringLiteral("\u250C\u2500\u2500\u2510"), QStringLiteral("\u2502  \u2502"),
                   QStringLiteral("\u2514\u2500\u2500\u2518")});
    const int right = 3 * cellWidth + middleX;
    const int bottom = 2 * cellHeight + middleY;
    QVERIFY(inkedAlong(single, {middleX, middleY}, {right, middleY}));
    QVERIFY(inkedAlong(single, {middleX, bottom}, {right, bottom}));
    QVERIFY(inkedAlong(single, {middleX, middleY}, {middleX, bottom}));
    QVERIFY(inkedAlong(single, {right, middleY}, {right, bottom}));
    QVERIFY(!isInk(single, middleX - 2, middleY));
    QVERIFY(!isInk(single, middleX, middleY - 2));
    QVERIFY(!isInk(single, 2 * cellWidth, cellHeight + middleY));

    const QImage doubled =
        paintRows({QStringLiteral("\u2554\u2550\u2557"), QStringLiteral("\u2551 \u2551"),
                   QStringLiteral("\u255A\u2550\u255D")});
    const int outerRight = 2 * cellWidth + middleX + 1;
    const int outerBottom = 2 * cellHeight + middleY + 1;
    QVERIFY(inkedAlong(doubled, {middleX - 1, middleY - 1}, {outerRight, middleY - 1}));
    QVERIFY(inkedAlong(doubled, {middleX - 1, middleY - 1}, {middleX - 1, outerBottom}));
    QVERIFY(inkedAlong(doubled, {middleX + 1, middleY + 1}, {outerRight - 2, middleY + 1}));
    QVERIFY(inkedAlong(doubled, {middleX + 1, middleY + 1}, {middleX + 1, outerBottom - 2}));
    QVERIFY(inkedAlong(doubled, {middleX - 1, outerBottom}, {outerRight, outerBottom}));
    QVERIFY(!isInk(doubled, cellWidth + middleX, middleY));
    QVERIFY(!isInk(doubled, middleX, cellHeight + middleY));
    QVERIFY(!isInk(doubled, middleX, middleY));
}

void TestUiRowPainter::blocksFillTheirPartOfTheCell_data()
{
    QTest::addColumn<QString>("block");
    // Ink at the middle of the upper left, upper right, lower left and lower right quarter.
    QTest::addColumn<QString>("quarters");
    QTest::newRow("upper half") << QStringLiteral("\u2580") << "1100";
    QTest::newRow("lower half") << QStringLiteral("\u2584") << "0011";
    QTest::newRow("full block") << QStringLiteral("\u2588") << "1111";
    QTest::newRow("left half") << QStringLiteral("\u258C") << "1010";
    QTest::newRow("right half") << QStringLiteral("\u2590") << "0101";
    QTest::newRow("upper left and lower right") << QStringLiteral("\u259A") << "1001";
    QTest::newRow("all but the upper right") << QStringLiteral("\u2599") << "1011";
    QTest::newRow("upper right and lower left") << QStringLiteral("\u259E") << "0110";
}

void TestUiRowPainter::blocksFillTheirPartOfTheCell()
{
    QFETCH(QString, block);
    QFETCH(QString, quarters);
    const QImage cell = paintRows({block});
    QString inked;
    for (const QPoint at : {QPoint(2, 5), QPoint(7, 5), QPoint(2, 15), QPoint(7, 15)})
        inked += isInk(cell, at.x(), at.y()) ? u'1' : u'0';
    QCOMPARE(inked, quarters);
}

// Runs and rows follow each other through the same painter: each draws its own
// characters in its own colour, nothing of the run or row before it.
void TestUiRowPainter::eachRunDrawsOnlyItsOwnGlyphs()
{
    const CellMetrics metrics = wholePixelMetrics();
    const TerminalColors colors = TerminalColors::defaults();
    const auto in = [](int colour) {
        CellAttributes attributes;
        attributes.foreground = Color::indexed(colour);
        return attributes;
    };
    const char32_t w = U'W';
    const int columns = 6;
    ScreenLine first(columns);
    first.put(0, &w, 1, 1, in(1));
    first.put(3, &w, 1, 1, in(2));
    ScreenLine second(columns);
    second.put(4, &w, 1, 1, in(4));
    QImage image(columns * cellWidth, 2 * cellHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        paintRow(painter, first, columns, 0, metrics, colors, false, {});
        paintRow(painter, second, columns, cellHeight, metrics, colors, false, {});
    }
    // The colours found in a cell, other than its background.
    const auto inkIn = [&](int column, int row) {
        QSet<QRgb> found;
        for (int y = row * cellHeight; y < (row + 1) * cellHeight; ++y) {
            for (int x = column * cellWidth; x < (column + 1) * cellWidth; ++x) {
                if (image.pixel(x, y) != colors.background.rgb())
                    found.insert(image.pixel(x, y));
            }
        }
        return found;
    };
    const QRgb red = colors.palette[1].rgb();
    const QRgb green = colors.palette[2].rgb();
    QVERIFY(inkIn(0, 0).contains(red) && !inkIn(0, 0).contains(green));
    QVERIFY(inkIn(3, 0).contains(green) && !inkIn(3, 0).contains(red));
    QVERIFY(inkIn(4, 1).contains(colors.palette[4].rgb()));
    for (const int column : {0, 3})
        QVERIFY2(inkIn(column, 1).isEmpty(), qPrintable(QStringLiteral("column %1").arg(column)));
}

void TestUiRowPainter::selectionColoursItsCellsOnly_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("inside a run") << 3 << 5;
    QTest::newRow("from the first column") << 0 << 2;
    QTest::newRow("to the last column") << 6 << 100;
    QTest::newRow("one cell") << 4 << 4;
}

// A row of one run, part of it selected: the selected cells take the selection's
// background and the others keep theirs, whichever cell the run's colours came from.
void TestUiRowPainter::selectionColoursItsCellsOnly()
{
    QFETCH(int, first);
    QFETCH(int, last);
    const TerminalColors colors = TerminalColors::defaults();
    const int columns = 8;
    const QImage image = paintRepeated(U'.', columns, {first, last});
    for (int column = 0; column < columns; ++column) {
        const QRgb expected =
            column >= first && column <= last ? colors.selection.rgb() : colors.background.rgb();
        QVERIFY2(image.pixel(column * cellWidth + 1, 1) == expected,
                 qPrintable(QStringLiteral("column %1").arg(column)));
    }
}

void TestUiRowPainter::everyCellGetsItsBackground_data()
{
    // A cell each, apart by spaces: a letter or an empty cell (.), a wide character (W, which takes
    // the next column too) or the right half of a wide character (>), then the palette entry of its
    // background (- for the terminal's own).
    QTest::addColumn<QString>("cellText");
    QTest::newRow("empty cells") << QStringLiteral(".- .- .-");
    QTest::newRow("runs of colours") << QStringLiteral("a1 a1 b2 .- c1");
    QTest::newRow("wide characters") << QStringLiteral("W3 a1 W3 .-");
    QTest::newRow("right half whose left half is gone") << QStringLiteral("a1 a1 >4 a1 .-");
    QTest::newRow("right half in the first column") << QStringLiteral(">4 a1 >-");
}

// A row is painted over whatever was there before: every cell gets its own background,
// also the right half of a wide character whose left half was overwritten, and the
// cells after it stay where they are.
void TestUiRowPainter::everyCellGetsItsBackground()
{
    QFETCH(QString, cellText);
    const QStringList cells = cellText.split(u' ');
    const CellMetrics metrics = wholePixelMetrics();
    const TerminalColors colors = TerminalColors::defaults();
    const char32_t wide = U'\u3042';
    int columns = 0;
    for (const QString &cell : cells)
        columns += cell.front() == u'W' ? 2 : 1;
    ScreenLine line(columns);
    QList<QColor> expected;
    int column = 0;
    for (const QString &cell : cells) {
        CellAttributes attributes;
        QColor background = colors.background;
        if (cell.back() != u'-') {
            attributes.background = Color::indexed(cell.back().digitValue());
            background = colors.palette[cell.back().digitValue()];
        }
        const char32_t code = cell.front() == u'W' ? wide : cell.front().unicode();
        if (cell.front() == u'>')
            line.setContinuation(column, attributes);
        else if (cell.front() != u'.')
            line.put(column, &code, 1, cell.front() == u'W' ? 2 : 1, attributes);
        const int width = cell.front() == u'W' ? 2 : 1;
        for (int i = 0; i < width; ++i)
            expected.append(background);
        column += width;
    }
    const QColor stale(1, 2, 3);
    QImage image(columns * cellWidth, cellHeight, QImage::Format_RGB32);
    image.fill(stale);
    {
        QPainter painter(&image);
        paintRow(painter, line, columns, 0, metrics, colors, false, {});
    }
    for (int at = 0; at < columns; ++at)
        QVERIFY2(image.pixelColor(at * cellWidth + 1, 1) == expected.at(at),
                 qPrintable(QStringLiteral("column %1").arg(at)));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(image.pixelColor(x, y) != stale,
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
}

VEL_TEST_MAIN(TestUiRowPainter)
#include "test_ui_row_painter.moc"
