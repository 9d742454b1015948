#include "glyph_advances.h"

#include <QtEndian>

namespace Terminal::Ui {
namespace {

// Where the font header keeps the size of the em square the advances are given in.
constexpr qsizetype unitsPerEmAt = 18;
// Where the horizontal header keeps the number of glyphs with an advance of their own;
// the glyphs after them share the last one's.
constexpr qsizetype longMetricsCountAt = 34;
constexpr qsizetype longMetricSize = 4;

} // namespace

GlyphAdvances::GlyphAdvances(const QRawFont &font) : m_font(font)
{
    if (!font.isValid() || font.unitsPerEm() <= 0)
        return;
    // A font of bitmaps at a few sizes (colour emoji) has the table too, but the toolkit
    // scales the bitmaps as a whole and says so in an em square of its own: its advances
    // are the toolkit's to give.
    const QByteArray fontHeader = font.fontTable("head");
    if (fontHeader.size() < unitsPerEmAt + 2 ||
        qFromBigEndian<quint16>(fontHeader.constData() + unitsPerEmAt) != font.unitsPerEm())
        return;
    const QByteArray header = font.fontTable("hhea");
    if (header.size() < longMetricsCountAt + 2)
        return;
    const quint32 count = qFromBigEndian<quint16>(header.constData() + longMetricsCountAt);
    QByteArray metrics = font.fontTable("hmtx");
    if (count == 0 || metrics.size() < qsizetype(count) * longMetricSize)
        return;
    metrics.truncate(qsizetype(count) * longMetricSize);
    m_metrics = std::move(metrics);
    m_count = count;
    m_scale = font.pixelSize() / font.unitsPerEm();
    m_font = QRawFont();
}

qreal GlyphAdvances::advance(quint32 glyph) const
{
    if (m_count == 0)
        return m_font.isValid() ? m_font.advancesForGlyphIndexes({glyph}).value(0).x() : 0;
    const quint32 entry = std::min(glyph, m_count - 1);
    return qFromBigEndian<quint16>(m_metrics.constData() + entry * longMetricSize) * m_scale;
}

} // namespace Terminal::Ui
