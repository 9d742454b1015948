#pragma once

#include "terminal/screen_line.h"
#include "terminal/terminal_colors.h"

#include <QFont>
#include <QHash>
#include <QRawFont>

#include <memory>
#include <optional>

class QPainter;

namespace Terminal::Ui {

// Characters shaped once: each character's glyph in the font that draws it (the cell's
// font or a fallback font), kept for every later paint, so that painting a frame lays
// out no text. Characters that are not one glyph (with combining marks, say) are not
// kept. Belongs to the fonts of one CellMetrics.
class GlyphCache
{
public:
    struct Glyph
    {
        QRawFont font;
        quint32 index = 0;
        qreal advance = 0;
    };
    // The glyph of `code` in `font`, the style-th of the metrics' fonts; null when it
    // is not one glyph. Valid until the next call.
    const Glyph *find(const QFont &font, int style, char32_t code);

private:
    // A character set of this many is more than any screen shows; past it the cache
    // starts again rather than grow without bound.
    static constexpr qsizetype limit = 8192;
    QHash<quint64, std::optional<Glyph>> m_glyphs;
};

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

// Looks up a wide character, so that the fonts that fall back for characters the cell's
// font lacks are found and loaded now rather than by the first frame that shows one:
// finding them takes the toolkit several milliseconds, which would hold up painting
// output that arrives at speed.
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

} // namespace Terminal::Ui
