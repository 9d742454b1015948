/*
 * Watches many descriptors through one epoll set that the event loop sees as a single readable
 * notifier. add registers a descriptor under a caller-chosen token, watch replaces the events
 * wanted for it, and remove drops it. When the epoll descriptor becomes readable, dispatch takes
 * up to 256 ready events and passes each token with readable, writable and failed flags to the
 * Ready callback.
 */
#include "peer_poller.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace Remote::Relay {

namespace {

// Events taken per turn of the event loop; more wait for the next turn.
constexpr int eventsPerTurn = 256;

} // namespace

PeerPoller::PeerPoller(Ready ready, QObject *parent)
    : QObject(parent), m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_ready(std::move(ready))
{
    // Without an epoll descriptor no notifier is made, so dispatch never runs; isValid reports the
    // failure.
    if (m_epoll < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_epoll, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PeerPoller::dispatch);
}

PeerPoller::~PeerPoller()
{
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    if (m_epoll >= 0)
        ::close(m_epoll);
}

bool PeerPoller::add(int descriptor, quint64 token)
{
    epoll_event event{};
    // A new descriptor is watched for reading only; writes are asked for later through watch.
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = token;
    return epoll_ctl(m_epoll, EPOLL_CTL_ADD, descriptor, &event) == 0;
}

void PeerPoller::watch(int descriptor, quint64 token, bool reads, bool writes)
{
    epoll_event event{};
    // A half-closed connection is read to its end, so it is news only while reading.
    event.events = (reads ? EPOLLIN | EPOLLRDHUP : 0u) | (writes ? EPOLLOUT : 0u);
    event.data.u64 = token;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, descriptor, &event);
}

void PeerPoller::remove(int descriptor)
{
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, descriptor, nullptr);
}

void PeerPoller::dispatch()
{
    epoll_event events[eventsPerTurn];
    // A zero timeout never blocks, since the notifier has already said events wait. Events past
    // 256 stay in the set, which keeps it readable, so the notifier fires again.
    const int count = epoll_wait(m_epoll, events, eventsPerTurn, 0);
    for (int i = 0; i < count; ++i) {
        const quint32 flags = events[i].events;
        // An error, a hangup or the peer's half-close counts as failure and also as readable, so
        // the peer is read to its end. For example, EPOLLRDHUP alone gives readable true, writable
        // false, failed true.
        const bool failed = (flags & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) != 0;
        m_ready(events[i].data.u64, failed || (flags & EPOLLIN) != 0, (flags & EPOLLOUT) != 0,
                failed);
    }
}

} // namespace Remote::Relay
