#pragma once

#include <QRect>
#include <QVariant>

#include <chrono>

namespace App {

// The width arithmetic of showing and hiding the terminal pane: the window grows by
// the pane's width when the pane opens and shrinks by it when the pane closes, so the
// browser keeps its width. Pure functions; the window applies their frames.

inline constexpr int defaultTerminalPaneWidth = 420;
inline constexpr int minimumTerminalPaneWidth = 260;
// The list's columns shown at first (the name at its narrowest, the date and the size)
// with its scroll bar.
inline constexpr int minimumBrowserWidth = 460;
// Hiding the pane never makes the window narrower than this.
inline constexpr int minimumNarrowedWindowWidth = 480;

// The stored "terminalPaneWidth" when it is a number of at least the pane's minimum,
// else the default width.
int effectiveTerminalPaneWidth(const QVariant &stored);

// The frame grown by width + 1 (never wider than the visible area), moved left only as
// far as needed to keep its right edge inside the visible area and never past its left
// edge. The top edge and the height are kept. A width of 0 or less changes nothing.
QRect widenedWindowFrame(const QRect &frame, int width, const QRect &visible);

// The frame shrunk by width + 1, but not below the narrowed minimum; the origin and
// the height are kept.
QRect narrowedWindowFrame(const QRect &frame, int width);

// The pane does not store its width while it is being shown or hidden: the window's
// own resizing would otherwise be taken for a width the user chose. Each show or hide
// holds the width for one second.
class TerminalPaneWidthHold
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto holdTime = std::chrono::seconds(1);

    void hold(Clock::time_point now) { m_until = now + holdTime; }
    bool mayStoreWidth(int width, Clock::time_point now) const
    {
        return width >= minimumTerminalPaneWidth && now >= m_until;
    }

private:
    Clock::time_point m_until{};
};

} // namespace App
