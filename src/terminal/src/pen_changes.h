#pragma once

#include "terminal/cell.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>

namespace Terminal {

// The colour changes met between the characters of a run of plain text, which the
// emulator puts on the screen itself. Each is applied to the pen where it stands, as the
// parser would apply it, and the parser is handed one sequence at the end of the run that
// leaves its pen where all of them would: colour-dense output changes colour every few
// characters, and the parser then reads one sequence a run instead of one a word.
//
// Only the parts the parser handles alike are followed: reset, bold, italic, single
// underline, blink, reverse, strike-through, their "off" forms, and the colours (the eight
// and the bright eight, 256 palette entries, 24-bit, the defaults). A sequence with any
// other part (fonts, other underlines, colons, a colour out of range) is the parser's to
// read, after what this holds was handed over.
class PenChanges
{
public:
    // Applies the SGR sequence `sgr` (ESC [ parameters m, whole) to `pen`. False, with
    // `pen` left as it was, when the sequence has a part not followed here.
    bool apply(QByteArrayView sgr, CellAttributes &pen);
    // The one SGR sequence that takes the parser's pen from `start`, the pen before the
    // first change applied, to `end`, after the last; empty when there is nothing to
    // hand over. Forgets the changes; the sequence holds until the next call.
    QByteArrayView take(const CellAttributes &start, const CellAttributes &end);
    bool isEmpty() const { return !m_pending; }

private:
    bool m_pending = false;
    // A reset among the changes: the parser also resets what the pen here does not hold.
    bool m_reset = false;
    // Room for the longest sequence: a reset, every style and two 24-bit colours.
    std::array<char, 80> m_sequence{};
};

} // namespace Terminal
