#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace Remote::Relay {

// Watches the relay's peer sockets with one epoll set, which the event loop sees as a
// single descriptor: a busy relay then pays for the sockets that are ready, not for every
// idle peer on each turn of the loop, and an idle peer costs no notifier object.
class PeerPoller : public QObject
{
    Q_OBJECT

public:
    // Told the peer's token, whether its socket can be read, whether it can be written and
    // whether the connection has failed or ended (which also makes it readable).
    using Ready = std::function<void(quint64 token, bool readable, bool writable, bool failed)>;

    explicit PeerPoller(Ready ready, QObject *parent = nullptr);
    ~PeerPoller() override;

    bool isValid() const { return m_epoll >= 0; }
    bool add(int descriptor, quint64 token);
    // Which of the socket's events are wanted; its failure is always told.
    void watch(int descriptor, quint64 token, bool reads, bool writes);
    void remove(int descriptor);

private:
    void dispatch();

    int m_epoll = -1;
    Ready m_ready;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace Remote::Relay
