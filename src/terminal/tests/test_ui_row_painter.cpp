#include "../src/ui/row_painter.h"

#include "testsupport/test_main.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

using namespace Terminal;
using namespace Terminal::Ui;

namespace {

constexpr int cellWidth = 10;
constexpr int cellHeight = 20;

// One row of the same narrow character in every column, painted with whole-pixel cells.
QImage paintRepeated(char32_t code, int columns)
{
    CellMetrics metrics =
        CellMetrics::forFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 1.0);
    metrics.cellWidth = cellWidth;
    metrics.cellHeight = cellHeight;
    metrics.ascent = 15;
    ScreenLine line(columns);
    for (int column = 0; column < columns; ++column)
        line.put(column, &code, 1, 1, CellAttributes{});
    QImage image(columns * cellWidth, cellHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintRow(painter, line, columns, 0, metrics, TerminalColors::defaults(), false, {});
    return image;
}

} // namespace

class TestUiRowPainter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void narrowCharactersStayInTheirCells_data();
    void narrowCharactersStayInTheirCells();
    void overlineRunsAlongTheTopOfItsCells();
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

void TestUiRowPainter::overlineRunsAlongTheTopOfItsCells()
{
    CellMetrics metrics =
        CellMetrics::forFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 1.0);
    metrics.cellWidth = cellWidth;
    metrics.cellHeight = cellHeight;
    metrics.ascent = 15;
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

VEL_TEST_MAIN(TestUiRowPainter)
#include "test_ui_row_painter.moc"
