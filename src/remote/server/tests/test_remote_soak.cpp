#include "remote_server/remote_lan_server.h"

#include "remote_protocol/remote_replay_memory.h"

#include "fake_remote_sources.h"

#include "testsupport/test_main.h"

#include <QWebSocket>

#include <malloc.h>

#include <memory>
#include <vector>

using namespace Remote::Protocol;
using Remote::Server::RemoteHub;
using Remote::Server::RemoteLANServer;

namespace {

const QString soakToken = QStringLiteral("Zq3vN8xYt2LmP5rK7wB1cD4fG6hJ9sA0");

// Companions come in waves that fit the listener's queue of connections not yet
// accepted and the default limit of open files (each connection is two sockets here).
constexpr int waves = 25;
constexpr int waveSize = 40;

// Bytes the heap hands out now; unlike the resident size it does not depend on what the
// allocator keeps for later.
qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

// A companion that watches the first session: greeted with the greeting and the session
// list, it subscribes and then counts the snapshot as its third message.
struct Companion
{
    QWebSocket socket;
    int received = 0;

    explicit Companion(quint16 port)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &) {
            if (++received == 2)
                socket.sendTextMessage(RemoteSealer(soakToken).seal(
                    RemoteOutbound(RemoteOutbound::Subscribe{1}).encoded()));
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    }
};

} // namespace

class TestRemoteSoak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thousandCompanionsLeaveNothingBehind();
};

// Every wave connects, watches a session and goes away, half closing properly and half
// vanishing; afterwards no client, connection or memory of them is left.
void TestRemoteSoak::thousandCompanionsLeaveNothingBehind()
{
    FakeTerminals terminals;
    terminals.add(QStringLiteral("/a"));
    FakeFiles files;
    // The nonces of opened boxes are kept on purpose; a memory that the first thousand
    // fill keeps their count out of the measurement.
    const auto seen = std::make_shared<RemoteReplayMemory>(waves * waveSize);
    RemoteHub hub(QStringLiteral("desk"), RemoteSealer(soakToken, seen), &terminals, &files);
    // Every companion comes from the loopback address, a whole wave at once.
    Remote::Server::RemoteLANLimits limits;
    limits.maxConnections = limits.maxConnectionsPerAddress = 2 * waveSize;
    RemoteLANServer lan(&hub, nullptr, limits);
    const quint16 port = lan.start(0, QHostAddress::LocalHost);
    QVERIFY(port != 0);

    // The first thousand warm up what Qt and the allocator keep for later connections;
    // the second must then leave the heap as it found it.
    qint64 start = 0;
    for (int wave = 0; wave < 2 * waves; ++wave) {
        std::vector<std::unique_ptr<Companion>> companions;
        for (int i = 0; i < waveSize; ++i)
            companions.push_back(std::make_unique<Companion>(port));
        VEL_TRY_VERIFY(std::all_of(companions.begin(), companions.end(),
                                   [](const auto &c) { return c->received >= 3; }));
        QCOMPARE(hub.clientCount(), waveSize);
        for (int i = 0; i < waveSize; ++i) {
            if (i % 2 == 0)
                companions[size_t(i)]->socket.close();
            else
                companions[size_t(i)]->socket.abort();
        }
        companions.clear();
        VEL_TRY_COMPARE(hub.clientCount(), 0);
        VEL_TRY_COMPARE(lan.connectionCount(), 0);
        if (wave == waves - 1) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            start = heapInUse();
        }
    }
    // A leak of even a few dozen bytes per companion would show over a thousand.
    constexpr qint64 slack = 32 * 1024;
    VEL_TRY_VERIFY((QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete),
                    heapInUse() - start < slack));
}

VEL_TEST_MAIN_CORE(TestRemoteSoak)
#include "test_remote_soak.moc"
