#pragma once

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>

namespace Window::Ui {

// Wakes a state machine that is told the time when its next step is due: the one timer
// starts for the time left until then, or stops when nothing is pending.
inline void wakeWhenDue(QTimer &timer, std::optional<std::chrono::steady_clock::time_point> due,
                        std::chrono::steady_clock::time_point now)
{
    if (!due) {
        timer.stop();
        return;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - now);
    timer.start(std::max<int>(0, int(wait.count())));
}

} // namespace Window::Ui
