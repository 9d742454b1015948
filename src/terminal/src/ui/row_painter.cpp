#include "row_painter.h"

#include "box_drawing.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

#include <cmath>

namespace Terminal::Ui {
namespace {

// A stretch of cells drawn with one font and one pair of colours.
struct Run
{
    int start = 0;
    int cells = 0;
    CellAttributes attributes;
    CellColors colors;
    // Every cell is empty or a space: only the background and decorations show.
    bool blank = true;
};

// A character of a run: where it stands and how many cells it takes.
struct RunCharacter
{
    int column = 0;
    int cells = 1;
    char32_t code = 0;
    bool hasMarks = false;
};

// A character beyond ASCII often comes from a fallback font whose advance is not the
// cell width: it is centred in its cells, so that it never pushes into its neighbours.
qreal centring(const RunCharacter &character, qreal advance, const CellMetrics &metrics)
{
    return character.code < 0x80 ? 0 : (character.cells * metrics.cellWidth - advance) / 2;
}

void drawDecorations(QPainter &painter, const Run &run, qreal top, const CellMetrics &metrics)
{
    const qreal left = run.start * metrics.cellWidth;
    const qreal width = run.cells * metrics.cellWidth;
    const qreal thickness = std::max<qreal>(1.0, metrics.cellHeight / 16.0);
    const auto line = [&](qreal y, const QColor &color) {
        painter.fillRect(QRectF(left, y, width, thickness), color);
    };
    const qreal underline = top + metrics.ascent + thickness;
    const QColor &underlineColor = run.colors.underline;
    if (run.attributes.has(CellStyle::Underline) || run.attributes.has(CellStyle::CurlyUnderline))
        line(underline, underlineColor);
    if (run.attributes.has(CellStyle::DoubleUnderline)) {
        line(underline, underlineColor);
        line(underline + 2 * thickness, underlineColor);
    }
    if (run.attributes.has(CellStyle::Strike))
        line(top + metrics.ascent * 0.65, run.colors.foreground);
    if (run.attributes.has(CellStyle::Overline))
        line(top, run.colors.foreground);
}

// The run's characters as glyphs shaped once and kept, each placed in its cells, in one
// glyph run per font: painting lays out no text, which would look through the fallback
// fonts on this thread (and wait for the font finder's thread while it does).
void drawCharacters(QPainter &painter, const ScreenLine &line, const Run &run,
                    const std::vector<RunCharacter> &characters, qreal top,
                    const CellMetrics &metrics)
{
    painter.setPen(run.colors.foreground);
    const QFont &font = metrics.fontFor(run.attributes);
    const int style = CellMetrics::styleOf(run.attributes);
    // Kept from run to run: a run hands them to its glyph run and takes them back
    // unshared, so painting a row allocates nothing for them once they are large
    // enough.
    thread_local QList<quint32> indexes;
    thread_local QList<QPointF> positions;
    indexes.clear();
    positions.clear();
    // Held by value: finding the next glyph may move the cache's entries.
    QRawFont runFont;
    const auto drawGathered = [&] {
        if (indexes.isEmpty())
            return;
        {
            QGlyphRun glyphs;
            glyphs.setRawFont(runFont);
            glyphs.setGlyphIndexes(indexes);
            glyphs.setPositions(positions);
            painter.drawGlyphRun(QPointF(0, top + metrics.ascent), glyphs);
        }
        indexes.clear();
        positions.clear();
    };
    for (const RunCharacter &character : characters) {
        if (character.code == U' ' && !character.hasMarks)
            continue;
        const QRectF cells(character.column * metrics.cellWidth, top,
                           character.cells * metrics.cellWidth, metrics.cellHeight);
        if (!character.hasMarks && drawShape(painter, character.code, cells, run.colors.foreground))
            continue;
        const auto place = [&](const GlyphCache::Glyph &glyph, qreal x) {
            if (!(glyph.font == runFont)) {
                drawGathered();
                runFont = glyph.font;
            }
            indexes.append(glyph.index);
            // On whole pixels: the toolkit draws a glyph anew for every fraction of a
            // pixel it is placed at, and cells of a fractional width put a character
            // at several, so known characters kept being drawn anew, without bound.
            positions.append(QPointF(std::round(x), 0));
        };
        const GlyphCache::Glyph *glyph = metrics.glyphs->find(font, style, character.code);
        if (glyph->deferred)
            continue;
        const qreal x =
            character.column * metrics.cellWidth + centring(character, glyph->advance, metrics);
        const qreal baseAdvance = glyph->advance;
        // A glyph drawn for the first time is drawn at once, so that the paint's time for
        // new glyphs sees what drawing it took.
        bool drawNow = glyph->fresh;
        place(*glyph, x);
        if (!character.hasMarks) {
            if (drawNow)
                drawGathered();
            continue;
        }
        // Nothing is laid out, which would look through the fallback fonts here, so
        // no font places the marks: each is centred over its character by its ink,
        // which holds whether a font gives marks a width of their own or none.
        const QList<uint> codes = line.characterText(character.column).toUcs4();
        for (qsizetype mark = 1; mark < codes.size(); ++mark) {
            const GlyphCache::Glyph &markGlyph =
                *metrics.glyphs->find(font, style, char32_t(codes.at(mark)));
            if (markGlyph.deferred)
                continue;
            drawNow = drawNow || markGlyph.fresh;
            const QRectF ink = markGlyph.font.boundingRect(markGlyph.index);
            place(markGlyph,
                  ink.isEmpty() ? x + baseAdvance : x + baseAdvance / 2 - ink.center().x());
        }
        if (drawNow)
            drawGathered();
    }
    drawGathered();
}

void drawRun(QPainter &painter, const ScreenLine &line, const Run &run,
             const std::vector<RunCharacter> &characters, qreal top, const CellMetrics &metrics)
{
    if (!run.blank && !run.attributes.has(CellStyle::Invisible))
        drawCharacters(painter, line, run, characters, top, metrics);
    drawDecorations(painter, run, top, metrics);
}

} // namespace

CellMetrics CellMetrics::forFont(const QFont &font, qreal lineSpacing)
{
    CellMetrics metrics;
    metrics.regular = font;
    metrics.regular.setKerning(false);
    metrics.bold = metrics.regular;
    metrics.bold.setBold(true);
    metrics.italic = metrics.regular;
    metrics.italic.setItalic(true);
    metrics.boldItalic = metrics.bold;
    metrics.boldItalic.setItalic(true);
    const QFontMetricsF fontMetrics(metrics.regular);
    metrics.cellWidth = std::max<qreal>(1.0, fontMetrics.horizontalAdvance(QLatin1Char('W')));
    const qreal natural = std::ceil(fontMetrics.height());
    metrics.cellHeight = std::max<qreal>(1.0, std::ceil(natural * std::max(lineSpacing, 0.5)));
    metrics.ascent = std::round(fontMetrics.ascent() + (metrics.cellHeight - natural) / 2);
    return metrics;
}

void loadFallbackFonts(const CellMetrics &metrics)
{
    // A common ideograph: fonts that lack it lack most wide characters, and the fallback
    // that has it serves the kana and other ideographs as well.
    CellAttributes attributes;
    for (const bool bold : {false, true}) {
        for (const bool italic : {false, true}) {
            attributes.set(CellStyle::Bold, bold);
            attributes.set(CellStyle::Italic, italic);
            metrics.glyphs->find(metrics.fontFor(attributes), CellMetrics::styleOf(attributes),
                                 U'\u65E5');
        }
    }
}

int CellMetrics::styleOf(const CellAttributes &attributes)
{
    return (attributes.has(CellStyle::Bold) ? 1 : 0) + (attributes.has(CellStyle::Italic) ? 2 : 0);
}

const QFont &CellMetrics::fontFor(const CellAttributes &attributes) const
{
    const bool isBold = attributes.has(CellStyle::Bold);
    const bool isItalic = attributes.has(CellStyle::Italic);
    if (isBold && isItalic)
        return boldItalic;
    if (isBold)
        return bold;
    return isItalic ? italic : regular;
}

void paintRow(QPainter &painter, const ScreenLine &line, int columns, qreal top,
              const CellMetrics &metrics, const TerminalColors &colors, bool screenReversed,
              SelectedColumns selected)
{
    Run run;
    thread_local std::vector<RunCharacter> characters;
    characters.clear();
    auto flush = [&] {
        if (run.cells > 0) {
            painter.fillRect(QRectF(run.start * metrics.cellWidth, top,
                                    run.cells * metrics.cellWidth, metrics.cellHeight),
                             run.colors.background);
            drawRun(painter, line, run, characters, top, metrics);
        }
        run = Run{};
        characters.clear();
    };
    // Whether the run's colours were worked out for a selected cell: a cell with the run's
    // attributes and the same selection has them too, so most cells need no colours of
    // their own.
    bool runSelected = false;
    // The first column that no run has reached yet. The row paints every one of its cells,
    // so the view need not clear them first: a right half whose left half is missing (cells
    // copied from the middle of a wide character) is painted as a blank cell.
    int covered = 0;
    for (int column = 0; column < columns; ++column) {
        const Cell &cell = line.cell(column);
        if (cell.isContinuation() && column < covered)
            continue;
        const bool isSelected = selected.contains(column);
        const auto sameColors = [&] {
            const CellColors own = cellColors(cell.attributes, colors, screenReversed, isSelected);
            return own.foreground == run.colors.foreground &&
                   own.background == run.colors.background;
        };
        const bool joins = run.cells > 0 && cell.attributes == run.attributes &&
                           (isSelected == runSelected || sameColors());
        if (!joins) {
            flush();
            run.start = column;
            run.attributes = cell.attributes;
            run.colors = cellColors(cell.attributes, colors, screenReversed, isSelected);
            runSelected = isSelected;
        }
        const int cells = cell.width == 2 ? 2 : 1;
        run.cells += cells;
        covered = column + cells;
        if (cell.isEmpty() || cell.isContinuation())
            continue;
        characters.push_back({column, cells, cell.code, cell.hasMarks});
        run.blank = run.blank && cell.code == U' ' && !cell.hasMarks;
    }
    flush();
}

void paintCellCharacter(QPainter &painter, const ScreenLine &line, int column, qreal top,
                        const CellMetrics &metrics, const QColor &color)
{
    const Cell &cell = line.cell(column);
    if (cell.isEmpty() || cell.isContinuation())
        return;
    Run run;
    run.start = column;
    run.cells = cell.width == 2 ? 2 : 1;
    run.attributes = cell.attributes;
    run.colors.foreground = color;
    run.blank = false;
    drawCharacters(painter, line, run, {{column, run.cells, cell.code, cell.hasMarks}}, top,
                   metrics);
}

} // namespace Terminal::Ui
