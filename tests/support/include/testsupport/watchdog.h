#pragma once

#include "testsupport/hang_guard.h"

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace TestSupport {

// Fails the whole test program when what runs while it lives has not returned within
// its limit: a read that waits on a FIFO or fills the memory from an endless device
// would otherwise hold the suite until the runner's own timeout, and then say nothing
// about which call it was. The limit is the suite's hang guard.
class Watchdog
{
public:
    explicit Watchdog(const char *what) : m_thread([this, what] { watch(what, hangGuard); }) {}
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_returned = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    void watch(const char *what, std::chrono::seconds limit)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, limit, [this] { return m_returned; }))
            qFatal("%s did not return within %lld s", what, static_cast<long long>(limit.count()));
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_returned = false;
    std::thread m_thread; // last: it starts with everything above made
};

} // namespace TestSupport
