#pragma once

#include <chrono>
#include <optional>

namespace Terminal {

// When a terminal view repaints while output streams. A program printing without pause
// changes the screen hundreds of times a second, more often than the screen shows
// frames: repainting for each change spends the time the output needs. The first
// change after a quiet spell paints at once (a typed key echoes without delay);
// changes within a frame of the last paint wait for the rest of that frame, and are
// painted together. Told the time; the view's one timer waits the delays it returns.
class RepaintPacer
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration defaultFrame = std::chrono::microseconds(16667);

    explicit RepaintPacer(Clock::duration frame = defaultFrame) : m_frame(frame) {}

    // A frame of the screen's refresh rate (60 Hz when it tells none).
    static Clock::duration frameForRefreshRate(double hertz);
    void setFrame(Clock::duration frame) { m_frame = frame; }

    // How long a change made at `now` waits before it is painted; zero paints at once.
    Clock::duration delayForChange(Clock::time_point now) const;
    void painted(Clock::time_point now) { m_lastPaint = now; }

private:
    Clock::duration m_frame;
    std::optional<Clock::time_point> m_lastPaint;
};

} // namespace Terminal
