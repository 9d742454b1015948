#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace Terminal::Ui {

// Box drawing (U+2500 to U+257F), block elements (U+2580 to U+259F) and the scan lines
// of the DEC line-drawing set (U+23BA to U+23BD) are drawn as shapes, not taken from a
// font: many monospaced fonts lack some of them, and a font's strokes rarely reach the
// edges of a cell whose size is not the font's own, so lines that should meet from
// cell to cell would leave gaps.
//
// Draws one of those characters in `cell`. Returns false, drawing nothing, for any
// other character.
bool drawShape(QPainter &painter, char32_t code, const QRectF &cell, const QColor &color);

} // namespace Terminal::Ui
