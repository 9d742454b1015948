#pragma once

#include "glyph_cache.h"
#include "terminal/screen_line.h"
#include "terminal/terminal_colors.h"

#include <QFont>
#include <memory>

class QPainter;

namespace Terminal::Ui {

// The fonts and cell size a terminal is drawn with.
struct CellMetrics
{
    QFont regular;
    QFont bold;
    QFont italic;
    QFont boldItalic;
    qreal cellWidth = 8;
    qreal cellHeight = 16;
    qreal ascent = 12;
    std::shared_ptr<GlyphCache> glyphs = std::make_shared<GlyphCache>();

    static CellMetrics forFont(const QFont &font, qreal lineSpacing);
    const QFont &fontFor(const CellAttributes &attributes) const;
    // 0 regular, 1 bold, 2 italic, 3 bold italic.
    static int styleOf(const CellAttributes &attributes);
};

// Looks for the fonts that draw wide characters in every style, so that they are known
// before the first frame that shows one: finding them takes the toolkit several
// milliseconds, done on the glyph cache's own thread.
void loadFallbackFonts(const CellMetrics &metrics);

// Which columns of a row are selected: [first, last], or none when first > last.
struct SelectedColumns
{
    int first = 1;
    int last = 0;
    bool contains(int column) const { return column >= first && column <= last; }
};

// Paints one row of cells, every one of them from the first column to `columns`, so that
// nothing needs clearing first: backgrounds, then characters in runs of equal attributes
// (box drawing, blocks and scan lines as shapes that fill their cells), then underlines
// and strike-through lines.
void paintRow(QPainter &painter, const ScreenLine &line, int columns, qreal top,
              const CellMetrics &metrics, const TerminalColors &colors, bool screenReversed,
              SelectedColumns selected);

// Paints the character of one cell in `color`, without its background or decorations
// (the text under a block cursor), from the same glyphs as the rows.
void paintCellCharacter(QPainter &painter, const ScreenLine &line, int column, qreal top,
                        const CellMetrics &metrics, const QColor &color);

} // namespace Terminal::Ui
