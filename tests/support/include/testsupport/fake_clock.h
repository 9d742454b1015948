#pragma once

#include <chrono>

namespace TestSupport {

// A clock that moves only when the test says so. Models that take "now" as a
// parameter are driven with it instead of sleeping.
class FakeClock
{
public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    TimePoint now() const { return m_now; }
    void advance(Duration by) { m_now += by; }

private:
    TimePoint m_now{std::chrono::hours(1)};
};

} // namespace TestSupport
