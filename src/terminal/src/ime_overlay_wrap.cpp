/*
 * Splits IME composition text into grapheme clusters, gives each one or two cells, and wraps them
 * into rows for an overlay of a given column count. rows walks the clusters from characters,
 * measures each with cellWidth (which asks isWide about the cluster's first code point), and emits
 * a Row whenever the next cluster would pass the right edge. Only the first row begins at the
 * requested column; every later row begins at column 0.
 */
#include "terminal/ime_overlay_wrap.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <utility>

namespace Terminal::IMEOverlayWrap {

bool isWide(char32_t scalar)
{
    // Inclusive ranges, scanned one by one; a scalar inside any of the 13 counts as two cells.
    static constexpr std::array<std::pair<char32_t, char32_t>, 13> wideRanges{{
        {0x1100, 0x115F},
        {0x2E80, 0x303E},
        {0x3041, 0x4DBF},
        {0x4E00, 0xA4CF},
        {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF},
        {0xFE10, 0xFE19},
        {0xFE30, 0xFE6F},
        {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6},
        {0x1F300, 0x1F64F},
        {0x1F900, 0x1F9FF},
        {0x20000, 0x3FFFD},
    }};
    return std::any_of(wideRanges.begin(), wideRanges.end(), [scalar](const auto &range) {
        return scalar >= range.first && scalar <= range.second;
    });
}

int cellWidth(QStringView character)
{
    if (character.isEmpty())
        return 1;
    // Width comes from the first code point alone. A high surrogate with no partner is measured as
    // itself and falls in no range, so it gets one cell.
    const char32_t first = QChar::isHighSurrogate(character.at(0).unicode()) && character.size() > 1
                               ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                               : character.at(0).unicode();
    return isWide(first) ? 2 : 1;
}

QStringList characters(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each boundary offset closes the cluster that began at the previous one; the loop stops once
    // the finder reports no positive boundary.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

QList<Row> rows(const QString &text, int startColumn, int columns)
{
    QList<Row> result;
    if (text.isEmpty())
        return result;
    // A column count below 1 is treated as 1, and the start column is clamped into 0..width.
    const int width = std::max(columns, 1);
    int column = std::clamp(startColumn, 0, width);
    int rowStart = column;
    QString current;
    // A Row holds its start column, its text and its cell count; an empty row is never appended,
    // which happens when the very first cluster already has to wrap.
    const auto finishRow = [&] {
        if (!current.isEmpty())
            result.append({rowStart, current, column - rowStart});
    };
    for (const QString &character : characters(text)) {
        const int cells = cellWidth(character);
        // For example, with width 10, column 9 and a wide cluster, 9 + 2 > 10, so the cluster
        // opens a new row. At column 0 nothing wraps, so a wide cluster at width 1 still gets a
        // row of two cells.
        if (column > 0 && column + cells > width) {
            finishRow();
            current.clear();
            column = 0;
            rowStart = 0;
        }
        current += character;
        column += cells;
    }
    finishRow();
    return result;
}

} // namespace Terminal::IMEOverlayWrap
