/*
 * Spaces out relay reconnects: each loss sets a due time of now plus the delay and doubles the
 * delay up to longestDelay. opened() resets the delay, and takeDue reports a due time once.
 */
#include "remote_server/relay_backoff.h"

#include <algorithm>

namespace Remote::Server {

RelayBackoff::Clock::time_point RelayBackoff::lost(Clock::time_point now)
{
    m_due = now + m_delay;
    m_delay = std::min(m_delay * 2, longestDelay);
    return *m_due;
}

void RelayBackoff::opened()
{
    m_delay = firstDelay;
}

bool RelayBackoff::takeDue(Clock::time_point now)
{
    if (!m_due || now < *m_due)
        return false;
    m_due.reset();
    return true;
}

} // namespace Remote::Server
