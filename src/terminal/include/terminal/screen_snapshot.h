#pragma once

#include "terminal/cell.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Terminal {

class Emulator;

// The live screen of an emulator as escape text: fed into an empty terminal of the
// same size, it redraws the rows with their colours and styles and puts the cursor
// back. A companion watching a session gets this first, then the raw output. The
// scroll position of a view plays no part: the snapshot is always of the live screen.
QByteArray screenSnapshot(const Emulator &emulator);

// The select-graphic-rendition text that sets exactly these attributes: one sequence
// with a reset, the style flags, then the foreground and background colours; then,
// where the cell has an underline colour, a second sequence setting it.
QString sgrSequence(const CellAttributes &attributes);

// The sequence that sets the underline colour (SGR 58, colon form); none for the default.
QString underlineColorSequence(Color color);

// The SGR parameters of a colour; none for the default colour.
QList<int> sgrColor(Color color, bool foreground);

} // namespace Terminal
