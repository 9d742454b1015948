#pragma once

#include "terminal/screen_line.h"

#include <QString>

namespace Terminal {

// Every cell of a line (character, width, marks, colours and styles), so that two lines
// compare cell for cell.
inline QString cellsOf(const ScreenLine &line, int columns)
{
    QString dump;
    for (int column = 0; column < columns; ++column) {
        const Cell &cell = line.cell(column);
        const CellAttributes &a = cell.attributes;
        dump += QStringLiteral("%1/%2/%3/%4.%5.%6.%7/%8.%9.%10.%11/%12 ")
                    .arg(uint(cell.code))
                    .arg(cell.width)
                    .arg(line.characterText(column))
                    .arg(int(a.foreground.kind()))
                    .arg(a.foreground.red())
                    .arg(a.foreground.green())
                    .arg(a.foreground.blue())
                    .arg(int(a.background.kind()))
                    .arg(a.background.red())
                    .arg(a.background.green())
                    .arg(a.background.blue())
                    .arg(a.styles);
    }
    return dump;
}

} // namespace Terminal
