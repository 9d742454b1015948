#pragma once

#include <QtGlobal>

#include <array>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_set>

namespace Remote::Protocol {

// The nonces of the most recently opened boxes, bounded: when full, the oldest is
// forgotten. Nonces are random, so their first eight bytes make a good hash.
class ReplayMemory
{
public:
    using Nonce = std::array<unsigned char, 12>;

    explicit ReplayMemory(qsizetype capacity) : m_capacity(capacity) {}

    // Records the nonce; false when it was already there.
    bool insertIfNew(const Nonce &nonce)
    {
        std::lock_guard lock(m_mutex);
        if (!m_seen.insert(nonce).second)
            return false;
        m_order.push_back(nonce);
        if (qsizetype(m_order.size()) > m_capacity) {
            m_seen.erase(m_order.front());
            m_order.pop_front();
        }
        return true;
    }

private:
    struct NonceHash
    {
        size_t operator()(const Nonce &nonce) const
        {
            quint64 h = 0;
            std::memcpy(&h, nonce.data(), sizeof h);
            return size_t(h);
        }
    };

    const qsizetype m_capacity;
    std::mutex m_mutex;
    std::unordered_set<Nonce, NonceHash> m_seen;
    std::deque<Nonce> m_order;
};

} // namespace Remote::Protocol
