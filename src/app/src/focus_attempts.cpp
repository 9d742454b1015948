/*
 * Keeps sorted due times for focus attempts: schedule adds one per configured delay, takeDue
 * counts and removes those reached, and nextDue reports the earliest one left.
 */
#include "app/focus_attempts.h"

#include <algorithm>

namespace App {

void FocusAttempts::schedule(Clock::time_point now)
{
    for (const auto delay : focusAttemptDelays)
        m_due.push_back(now + delay);
    std::sort(m_due.begin(), m_due.end());
}

int FocusAttempts::takeDue(Clock::time_point now)
{
    // upper_bound also takes times equal to now, so an attempt due exactly now is counted.
    const auto firstLater = std::upper_bound(m_due.begin(), m_due.end(), now);
    const int due = int(firstLater - m_due.begin());
    m_due.erase(m_due.begin(), firstLater);
    return due;
}

std::optional<FocusAttempts::Clock::time_point> FocusAttempts::nextDue() const
{
    if (m_due.empty())
        return std::nullopt;
    return m_due.front();
}

} // namespace App
