#pragma once

#include "terminal/screen_line.h"

#include <QString>

#include <cstdio>

namespace Terminal {

// Every cell of a line (character, width, marks, colours and styles), so that two lines
// compare cell for cell.
inline QString cellsOf(const ScreenLine &line, int columns)
{
    // Written without QString::arg: the split tests dump thousands of screens, and a
    // string made per value was most of their time under the sanitizers.
    QString dump;
    dump.reserve(qsizetype(columns) * 48);
    char numbers[160];
    for (int column = 0; column < columns; ++column) {
        const Cell &cell = line.cell(column);
        const CellAttributes &a = cell.attributes;
        int length =
            std::snprintf(numbers, sizeof numbers, "%u/%d/", unsigned(cell.code), int(cell.width));
        dump += QLatin1StringView(numbers, length);
        dump += line.characterText(column);
        length = std::snprintf(numbers, sizeof numbers, "/%d.%d.%d.%d/%d.%d.%d.%d/%d ",
                               int(a.foreground.kind()), a.foreground.red(), a.foreground.green(),
                               a.foreground.blue(), int(a.background.kind()), a.background.red(),
                               a.background.green(), a.background.blue(), int(a.styles));
        dump += QLatin1StringView(numbers, length);
    }
    return dump;
}

} // namespace Terminal
