#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stop_token>

namespace Core {

// Sorts as std::stable_sort does, a piece at a time, and looks at the stop before each
// piece and each merge: sorting a million items takes a good part of a second, which a
// quit must not wait for. False, the items left in some order, when the stop came first.
// `piece` is how many items are sorted between two looks.
template <typename Items, typename Less>
bool sortUnlessStopped(Items &items, Less less, const std::stop_token &stop,
                       std::size_t piece = std::size_t(1) << 14)
{
    const auto begin = std::begin(items);
    const std::size_t count = std::size(items);
    const auto at = [&](std::size_t index) {
        return begin + static_cast<std::ptrdiff_t>(std::min(index, count));
    };
    for (std::size_t from = 0; from < count; from += piece) {
        if (stop.stop_requested())
            return false;
        std::stable_sort(at(from), at(from + piece), less);
    }
    for (std::size_t width = piece; width < count; width *= 2) {
        for (std::size_t from = 0; from + width < count; from += 2 * width) {
            if (stop.stop_requested())
                return false;
            std::inplace_merge(at(from), at(from + width), at(from + 2 * width), less);
        }
    }
    return true;
}

} // namespace Core
