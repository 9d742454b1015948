#pragma once

#include <chrono>
#include <optional>

namespace Remote::Server {

// Tells the relay link when to ping the relay and when a connection that went quiet is
// lost. A connection can vanish without a sign (a router that forgets it, a laptop lid
// closed mid-way), and only a question that goes unanswered shows it: after `interval`
// without hearing from the relay the link pings it, and when nothing has come `timeout`
// after a ping (or after the link began waiting for the handshake) the connection
// counts as lost. Told the time; the link's one timer waits until `next()`. The
// local-network listener keeps one for each companion's connection in the same way.
class RelayHeartbeat
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Due
    {
        Nothing,
        Ping, // send a ping now; the answer is awaited from now on
        Lost
    };

    RelayHeartbeat(std::chrono::milliseconds interval, std::chrono::milliseconds timeout)
        : m_interval(interval), m_timeout(timeout)
    {
    }

    // An answer is awaited from `now` on: a handshake under way, or a ping just sent.
    void awaitAnswer(Clock::time_point now) { m_awaitingSince = now; }
    // Something came from the relay.
    void heard(Clock::time_point now)
    {
        m_lastHeard = now;
        m_awaitingSince.reset();
    }
    bool isAwaitingAnswer() const { return m_awaitingSince.has_value(); }
    Due check(Clock::time_point now);
    Clock::time_point next() const
    {
        return m_awaitingSince ? *m_awaitingSince + m_timeout : m_lastHeard + m_interval;
    }

private:
    std::chrono::milliseconds m_interval;
    std::chrono::milliseconds m_timeout;
    Clock::time_point m_lastHeard;
    std::optional<Clock::time_point> m_awaitingSince;
};

} // namespace Remote::Server
