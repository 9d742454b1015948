#pragma once

#include <chrono>
#include <optional>

namespace Remote::Server {

// When the relay link tries again after losing its connection: one second after the
// first loss, then twice as long after each further one, never more than thirty
// seconds; a connection that opens starts over at one second. Told the time; the link's
// one timer waits until `due()`.
class RelayBackoff
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds firstDelay = std::chrono::seconds(1);
    static constexpr std::chrono::milliseconds longestDelay = std::chrono::seconds(30);

    // The connection was lost, or an attempt failed, at `now`: plans the next attempt and
    // returns its time.
    Clock::time_point lost(Clock::time_point now);
    // The relay accepted the connection.
    void opened();
    // Nothing is planned any more (the link stopped, or the attempt began).
    void cancel() { m_due.reset(); }
    // True once, when the planned attempt is due at `now`.
    bool takeDue(Clock::time_point now);

    std::optional<Clock::time_point> due() const { return m_due; }
    std::chrono::milliseconds nextDelay() const { return m_delay; }

private:
    std::chrono::milliseconds m_delay = firstDelay;
    std::optional<Clock::time_point> m_due;
};

} // namespace Remote::Server
