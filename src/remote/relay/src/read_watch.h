#pragma once

#include <QtGlobal>

namespace Remote::Relay {

// Whether a peer takes what is sent to it. While bytes wait for the peer, it must take
// some of them within its time limit; each time it takes some, the limit starts again, so
// a slow reader keeps its connection and only one that takes nothing at all loses it.
// Told the time (in milliseconds of any steady clock) rather than reading a clock.
class ReadWatch
{
public:
    // After a write to the peer or a flush of what waits for it: whether bytes still
    // wait, and whether the peer took any this time.
    void update(bool waiting, bool took, qint64 now)
    {
        if (!waiting)
            m_since = -1;
        else if (took || m_since < 0)
            m_since = now;
    }
    bool isWaiting() const { return m_since >= 0; }
    bool overdue(qint64 now, qint64 limit) const { return m_since >= 0 && now - m_since >= limit; }

private:
    qint64 m_since = -1; // when bytes began to wait, or the peer last took some
};

} // namespace Remote::Relay
