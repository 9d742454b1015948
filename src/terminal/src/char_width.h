#pragma once

namespace Terminal {

namespace CharWidthTable {
#include "char_width_table.inc"
} // namespace CharWidthTable

// The cells a character takes on the screen: 0 for a combining mark or another
// zero-width character (it joins the character before it), else 1 or 2. From a table
// generated from the Unicode data, looked up in constant time.
inline int characterWidth(char32_t code)
{
    if (code < 0x300)
        return code == 0xad || code >= 0x20 ? 1 : 0;
    if (code > 0x10ffff)
        return 1;
    const unsigned char block = CharWidthTable::widthBlockIndex[code >> 8];
    const unsigned char packed = CharWidthTable::widthBlocks[block][(code & 0xff) >> 2];
    return (packed >> ((code & 3) * 2)) & 3;
}

} // namespace Terminal
