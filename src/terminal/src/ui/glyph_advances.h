#pragma once

#include <QByteArray>
#include <QRawFont>

namespace Terminal::Ui {

// The advances of a font's glyphs, read from its horizontal metrics table once: asking
// the toolkit for a glyph's advance loads the glyph and runs its hinting, which costs as
// much as drawing it, for a figure the table holds. The advance is the design one,
// scaled to the font's pixel size; a font without the table (a bitmap font) is asked
// the toolkit's way. Belongs to one raw font, on the thread that paints with it.
class GlyphAdvances
{
public:
    GlyphAdvances() = default;
    explicit GlyphAdvances(const QRawFont &font);

    qreal advance(quint32 glyph) const;

private:
    // Asked for the advances when it has no table.
    QRawFont m_font;
    // The table's advance widths, two bytes of every four, big-endian.
    QByteArray m_metrics;
    quint32 m_count = 0;
    qreal m_scale = 0;
};

} // namespace Terminal::Ui
