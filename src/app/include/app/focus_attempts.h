#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <vector>

namespace App {

using namespace std::chrono_literals;

// When the application becomes active, a window becomes key, the active tab changes or
// the terminal pane is shown, the pane focus rule runs in a short burst: the terminal
// view may only be built on a later turn of the event loop, and the window manager may
// hand over the focus late. Later bursts do not cancel earlier ones.
inline constexpr std::array focusAttemptDelays{0ms, 50ms, 150ms, 350ms, 600ms};

// The window checks this often whether the terminal holds the keyboard focus, since
// Qt has no signal for the focus moving between two of its own child widgets that
// covers every case the dimming needs.
inline constexpr auto focusPollInterval = 200ms;

// The pending attempts of one window, driven by one timer.
class FocusAttempts
{
public:
    using Clock = std::chrono::steady_clock;

    void schedule(Clock::time_point now);
    // Removes the attempts whose time has come and answers how many there were.
    int takeDue(Clock::time_point now);
    std::optional<Clock::time_point> nextDue() const;
    bool isEmpty() const { return m_due.empty(); }

private:
    std::vector<Clock::time_point> m_due; // kept sorted
};

} // namespace App
