/*
 * The first due check sends a ping. If a ping is still awaited at the next due time, the link is
 * lost.
 */
#include "remote_server/relay_heartbeat.h"

namespace Remote::Server {

RelayHeartbeat::Due RelayHeartbeat::check(Clock::time_point now)
{
    if (now < next())
        return Due::Nothing;
    if (m_awaitingSince)
        return Due::Lost;
    m_awaitingSince = now;
    return Due::Ping;
}

} // namespace Remote::Server
