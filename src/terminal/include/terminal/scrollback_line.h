#pragma once

#include "terminal/screen_line.h"

#include <cstdint>
#include <memory>

namespace Terminal {

// A line kept in the scroll-back, packed: its characters as UTF-8 and its attributes as
// runs of columns that share them, in one allocation. A line of plain text costs little
// more than its characters, where cells cost twenty bytes each; the scroll-back holds
// thousands of lines that are rarely looked at again. Unpacked to a ScreenLine when shown
// or copied.
class ScrollbackLine
{
public:
    ScrollbackLine() = default;
    // The cells up to the last one that holds a character or a colour of its own.
    explicit ScrollbackLine(const ScreenLine &line);

    ScrollbackLine(ScrollbackLine &&) noexcept = default;
    ScrollbackLine &operator=(ScrollbackLine &&) noexcept = default;

    ScreenLine unpacked() const;
    // The number of cells kept (the line's length without its empty end).
    int length() const;
    bool isWrapped() const;
    // The bytes the line holds on the heap.
    std::size_t packedSize() const { return m_size; }

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    std::uint32_t m_size = 0;
};

} // namespace Terminal
