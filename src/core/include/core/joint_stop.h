#pragma once

#include <stop_token>

namespace Core {

// A stop asked for as soon as either of two is: typically the work's own (a new scan
// replaced it, its owner went) and the application's, asked for when it quits. Made
// where the work runs and kept while it runs; neither token needs to outlive it.
class JointStop
{
public:
    JointStop(const std::stop_token &first, const std::stop_token &second)
        : m_first(first, Request{m_joint}), m_second(second, Request{m_joint})
    {
    }

    std::stop_token token() const { return m_joint.get_token(); }

private:
    struct Request
    {
        std::stop_source source;
        void operator()() noexcept { source.request_stop(); }
    };

    // Before the callbacks, which are handed a share of it as they are made.
    std::stop_source m_joint;
    std::stop_callback<Request> m_first;
    std::stop_callback<Request> m_second;
};

} // namespace Core
