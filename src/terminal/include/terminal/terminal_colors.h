#pragma once

#include "terminal/cell.h"

#include <QColor>

#include <array>

namespace Terminal {

// The colours a terminal is drawn with: its default foreground and background, the
// cursor, the selection and the 256 palette entries: the 16 named colours, which themes
// choose, then the colour cube and grey ramp every 256-colour terminal shares.
struct TerminalColors
{
    QColor foreground;
    QColor background;
    QColor cursor;
    QColor cursorText;
    QColor selection;
    std::array<QColor, 256> palette;

    // Readable on a dark background, and its eight dark colours readable on a light one
    // (themes replace them).
    static TerminalColors defaults();

    // The colour a cell colour stands for; `isForeground` picks which default.
    QColor resolve(Color color, bool isForeground) const;

    friend bool operator==(const TerminalColors &, const TerminalColors &) = default;
};

// The colours one cell is painted with, after reverse video, dim, invisible text and
// selection have been applied.
struct CellColors
{
    QColor foreground;
    QColor background;
    // What underlines are drawn in: the program's underline colour, else the foreground.
    QColor underline;
};

CellColors cellColors(const CellAttributes &attributes, const TerminalColors &colors,
                      bool screenReversed, bool selected);

} // namespace Terminal
