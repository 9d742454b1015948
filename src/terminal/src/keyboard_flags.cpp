/*
 * Keeps a bounded stack of keyboard enhancement flag sets, plus a base value that applies while
 * the stack is empty.
 */
#include "terminal/keyboard_flags.h"

#include <algorithm>

namespace Terminal {

void KeyboardFlagStack::push(int flags)
{
    // At maxDepth the oldest entry is dropped to make room, and unknown bits are masked off.
    if (static_cast<int>(m_entries.size()) >= maxDepth)
        m_entries.erase(m_entries.begin());
    m_entries.push_back(flags & knownFlags);
}

void KeyboardFlagStack::pop(int count)
{
    // A count below 1 pops one entry; popping all of them or more empties the stack.
    count = std::max(count, 1);
    if (count >= static_cast<int>(m_entries.size())) {
        // Emptying the stack turns every enhancement off.
        m_entries.clear();
        m_base = 0;
        return;
    }
    m_entries.resize(m_entries.size() - static_cast<size_t>(count));
}

void KeyboardFlagStack::set(int flags, int mode)
{
    // Changes the top entry, or the base when the stack is empty. An unknown mode matches no case
    // and changes nothing.
    int &target = m_entries.empty() ? m_base : m_entries.back();
    flags &= knownFlags;
    switch (static_cast<SetMode>(mode)) {
    case SetMode::Replace:
        target = flags;
        break;
    case SetMode::Add:
        target |= flags;
        break;
    case SetMode::Remove:
        target &= ~flags;
        break;
    }
}

void KeyboardFlagStack::reset()
{
    m_entries.clear();
    m_base = 0;
}

} // namespace Terminal
