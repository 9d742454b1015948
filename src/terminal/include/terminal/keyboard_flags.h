#pragma once

#include <vector>

namespace Terminal {

// The progressive keyboard enhancement flags of one screen (the kitty keyboard
// protocol): programs push their flags on start and pop them on exit, so a program
// that crashes in a nested shell leaves the outer one's flags intact.
class KeyboardFlagStack
{
public:
    // Bit 1: disambiguate escape codes; the protocol defines five bits.
    static constexpr int knownFlags = 0x1f;
    // A program that pushes without popping must not grow the stack without end.
    static constexpr int maxDepth = 64;

    enum class SetMode
    {
        Replace = 1,
        Add = 2,
        Remove = 3,
    };

    int current() const { return m_entries.empty() ? m_base : m_entries.back(); }
    void push(int flags);
    void pop(int count);
    void set(int flags, int mode);
    void reset();

private:
    std::vector<int> m_entries;
    int m_base = 0;
};

} // namespace Terminal
