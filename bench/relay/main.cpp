// velmora-relay under load on loopback: one host and 50 clients exchanging messages of
// 256 bytes, 4 KiB and 64 KiB (each client message is echoed by the host), then 1,000
// idle clients held in 20 rooms whose hosts are present, with the relay's resident
// memory before and after.

#include "remote_protocol/remote_limits.h"
#include "remote_protocol/remote_relay.h"
#include "remote_protocol/remote_sealer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QWebSocket>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Remote::Protocol;

namespace {

QTextStream out(stdout);

constexpr int clientCount = 50;
constexpr int window = 8; // messages in flight per client
constexpr int idleClients = 1000;
constexpr qsizetype messageSizes[] = {256, 4096, 64 * 1024};
constexpr int idleRooms = 20;

// Spins the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(status.readAll());
    const auto match = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

struct Client
{
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    std::vector<qint64> sentAt; // by sequence number
    bool online = false;
};

// 50 clients join the room and each keeps `window` messages of the size in flight; the
// host echoes every one.
void exchange(const QString &base, const QString &room, qsizetype messageBytes, int &opened)
{
    opened = 0;
    QElapsedTimer clock;
    clock.start();
    std::vector<Client> clients(clientCount);
    std::vector<qint64> latencies;
    latencies.reserve(400000);
    bool measuring = true;
    const QString padding(messageBytes - 16, QLatin1Char('A'));
    const auto sendNext = [&](Client &client) {
        const qsizetype seq = qsizetype(client.sentAt.size());
        client.sentAt.push_back(clock.nsecsElapsed());
        client.socket->sendTextMessage(QStringLiteral("%1:").arg(seq, 15, 10, QLatin1Char('0')) +
                                       padding);
    };
    for (Client &client : clients) {
        Client *c = &client;
        QObject::connect(c->socket.get(), &QWebSocket::textMessageReceived,
                         [&, c](const QString &text) {
                             if (RemoteRelay::clientEvent(text)) {
                                 c->online = true;
                                 return;
                             }
                             const qsizetype seq = QStringView(text).first(15).toLongLong();
                             latencies.push_back(clock.nsecsElapsed() - c->sentAt[size_t(seq)]);
                             if (measuring)
                                 sendNext(*c);
                         });
        c->socket->setOutgoingFrameSize(quint64(RemoteLimits::relayFrameBytes));
        c->socket->open(*RemoteRelay::joinURL(base, room));
    }
    if (!waitFor([&] { return opened == clientCount; }))
        qFatal("the clients could not join");

    latencies.clear();
    QElapsedTimer run;
    run.start();
    for (Client &client : clients) {
        for (int i = 0; i < window; ++i)
            sendNext(client);
    }
    waitFor([&] { return run.elapsed() >= 3000; }, 4000);
    measuring = false;
    const double seconds = double(run.nsecsElapsed()) / 1e9;
    const qsizetype echoes = qsizetype(latencies.size());
    waitFor([&] { return false; }, 300); // let the last messages drain
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&](double p) {
        return latencies.empty()
                   ? 0.0
                   : double(latencies[size_t(double(latencies.size() - 1) * p)]) / 1e6;
    };
    out << QStringLiteral("1 host, %1 clients, %2-byte messages, %3 in flight per client\n")
               .arg(clientCount)
               .arg(messageBytes)
               .arg(window);
    out << QStringLiteral("  messages relayed: %1/s (%2 round trips/s; each is two messages)\n")
               .arg(qRound64(2.0 * double(echoes) / seconds))
               .arg(qRound64(double(echoes) / seconds));
    out << QStringLiteral("  round-trip latency: p50 %1 ms, p99 %2 ms\n")
               .arg(percentile(0.5), 0, 'f', 2)
               .arg(percentile(0.99), 0, 'f', 2);

    // The relay's own delay: one message at a time, nothing else in flight.
    latencies.clear();
    measuring = true;
    run.restart();
    sendNext(clients.front());
    waitFor([&] { return run.elapsed() >= 1000; }, 2000);
    measuring = false;
    waitFor([&] { return false; }, 100);
    std::sort(latencies.begin(), latencies.end());
    out << QStringLiteral("  one message at a time: p50 %1 ms, p99 %2 ms\n")
               .arg(percentile(0.5), 0, 'f', 3)
               .arg(percentile(0.99), 0, 'f', 3);

    for (Client &client : clients)
        client.socket->close();
    waitFor([&] { return false; }, 300);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    raiseDescriptorLimit();

    QProcess relay;
    relay.setProgram(QStringLiteral(VELMORA_RELAY_EXECUTABLE));
    relay.setArguments({QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("--max-clients-per-room"), QStringLiteral("2000"),
                        QStringLiteral("--max-rooms"), QStringLiteral("64"),
                        QStringLiteral("--max-rooms-per-address"), QStringLiteral("64"),
                        // Every peer of the benchmark comes from the loopback address.
                        QStringLiteral("--max-connections-per-address"), QStringLiteral("100000")});
    relay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    relay.start();
    if (!relay.waitForStarted() || !waitFor([&] { return relay.canReadLine(); }))
        qFatal("velmora-relay did not start");
    const QString banner = QString::fromUtf8(relay.readLine()).trimmed();
    const QString base = banner.section(QLatin1Char(' '), -1);
    const qint64 pid = relay.processId();
    out << banner << '\n';
    const qint64 startRss = residentKiB(pid);

    const QString room = RemoteSealer::makeRoom();
    QWebSocket host;
    int opened = 0;
    QObject::connect(&host, &QWebSocket::textMessageReceived, [&](const QString &text) {
        const auto event = RemoteRelay::HostEvent::fromText(text);
        if (!event)
            return;
        if (event->kind == RemoteRelay::HostEvent::Kind::Open)
            ++opened;
        else if (event->kind == RemoteRelay::HostEvent::Kind::Payload)
            host.sendTextMessage(RemoteRelay::hostFrame(event->client, event->sealed));
    });
    host.setOutgoingFrameSize(quint64(RemoteLimits::relayFrameBytes));
    host.open(*RemoteRelay::hostURL(base, room, RemoteSealer::makeToken()));
    if (!waitFor([&] { return host.state() == QAbstractSocket::ConnectedState; }))
        qFatal("the host could not connect");

    qint64 busyRss = 0;
    for (const qsizetype messageBytes : messageSizes) {
        exchange(base, room, messageBytes, opened);
        busyRss = std::max(busyRss, residentKiB(pid));
    }
    host.close();
    waitFor([&] { return false; }, 500);
    const qint64 beforeIdle = residentKiB(pid);

    // Joins to a room without a host keep no room, so the idle clients wait in rooms whose
    // hosts are connected, as a household's phones would.
    std::vector<std::unique_ptr<QWebSocket>> idleHosts;
    for (int r = 0; r < idleRooms; ++r) {
        auto socket = std::make_unique<QWebSocket>();
        socket->open(*RemoteRelay::hostURL(base, QStringLiteral("idle%1").arg(r),
                                           RemoteSealer::makeToken()));
        idleHosts.push_back(std::move(socket));
    }
    if (!waitFor([&] {
            return std::all_of(idleHosts.begin(), idleHosts.end(), [](const auto &socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        }))
        qFatal("the idle rooms' hosts could not connect");
    waitFor([&] { return false; }, 300);
    const qint64 withHosts = residentKiB(pid);

    std::vector<std::unique_ptr<QWebSocket>> idle;
    int idleOnline = 0;
    for (int i = 0; i < idleClients; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived, [&](const QString &text) {
            if (RemoteRelay::clientEvent(text))
                ++idleOnline;
        });
        socket->open(*RemoteRelay::joinURL(base, QStringLiteral("idle%1").arg(i % idleRooms)));
        idle.push_back(std::move(socket));
        if (i % 100 == 99)
            waitFor([&] { return idleOnline > i - 50; }, 20000);
    }
    if (!waitFor([&] { return idleOnline == idleClients; }, 30000))
        out << QStringLiteral("  only %1 idle clients got in\n").arg(idleOnline);
    waitFor([&] { return false; }, 500);
    const qint64 withIdle = residentKiB(pid);
    out << QStringLiteral("relay memory: %1 MiB at start, %2 MiB under load, %3 MiB after it\n")
               .arg(double(startRss) / 1024, 0, 'f', 1)
               .arg(double(busyRss) / 1024, 0, 'f', 1)
               .arg(double(beforeIdle) / 1024, 0, 'f', 1);
    out << QStringLiteral("  with %1 idle clients in %2 rooms: %3 MiB (%4 KiB per client)\n")
               .arg(idleOnline)
               .arg(idleRooms)
               .arg(double(withIdle) / 1024, 0, 'f', 1)
               .arg(double(withIdle - withHosts) / qMax(1, idleOnline), 0, 'f', 1);

    for (auto &socket : idle)
        socket->abort();
    for (auto &socket : idleHosts)
        socket->abort();
    relay.terminate();
    relay.waitForFinished();
    return 0;
}
