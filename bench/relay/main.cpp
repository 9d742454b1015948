// velmora-relay under load on loopback, next to a small relay of the same protocol
// written for node with the `ws` module (the usual way to stand up such a relay), both as
// processes of their own, timed in alternating rounds (velmora, node, velmora, node, ...)
// with the same clients on the same machine: 50 clients in a few rooms, each room with
// its host, exchanging messages of 256 bytes, 4 KiB, 64 KiB and 1 MiB (each client
// message is echoed by its host), single 64 KiB and 1 MiB messages one at a time, and
// 1,000 idle clients held in 20 rooms whose hosts are present (measured first, on fresh
// processes), with each relay's resident memory. A loaded round lasts two seconds, longer
// where too few messages came back by then (large messages), so that each relay carries at
// least the same number of messages. Ratios are velmora's time over node's,
// round by round: below 1 is faster. Each job first runs once on each relay unmeasured,
// so that node's compiler has warmed to it. Both relays are one process with one thread
// of work. The hosts and clients are this process, one room per thread and one thread
// per processor they are given, so that they keep up with either relay. They speak
// WebSocket through a lean client of their own (lean_socket.h: each message framed and
// masked once, only its number rewritten, nothing converted to text), the same for both
// relays, so that the time per message is the relay's rather than the clients'. Beside
// the time per message, each relay's own processor time per message (read from the
// system), its busy share of the round and the share it spent waiting for its processor
// (which another program held), and the busiest host-and-clients thread's share are
// printed, which tell which side set the pace. The node peer runs when `node` and the
// `ws` module are found (the module's folder in VELMORA_BENCH_WS, else
// velmora-relay-bench-node/node_modules/ws in the temporary folder), with ws's native
// masking (the `bufferutil` module beside it) where installed, as ws advises for
// production; otherwise only velmora-relay's own figures are printed. Both relays run
// pinned to the first processor this process was given, the hosts and clients to up to
// three others. Each job prints its goal beside its ratio (where it has one), the
// processors pinned and the machine's load before and after it.

#include "../support/bench_measure.h"
#include "../support/bench_rounds.h"
#include "lean_socket.h"
#include "remote_protocol/remote_limits.h"
#include "remote_protocol/remote_relay.h"
#include "remote_protocol/remote_sealer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Remote::Protocol;

namespace {

using Bench::percentile;
using Bench::raiseDescriptorLimit;
using Bench::waitFor;

QTextStream out(stdout);

constexpr int clientCount = 50;
constexpr int window = 8; // messages in flight per client, up to 64 KiB each
// At most this many bytes in flight per client: one 1 MiB message rather than eight.
constexpr qsizetype bytesInFlight = window * 64 * 1024;
constexpr int idleClients = 1000;
constexpr qsizetype messageSizes[] = {256, 4096, 64 * 1024, 1024 * 1024};
constexpr qsizetype singleSizes[] = {64 * 1024, 1024 * 1024};
constexpr int idleRooms = 20;
constexpr int roundPairs = 5;
constexpr int loadMs = 2000;
// The most velmora-relay's time per 64 KiB or 1 MiB message may be, over node's (the
// median).
constexpr double largeMessageGoal = 0.8;
// A loaded round in which fewer messages than this come back measures little but its own
// length (one message more or less moves its figure by a tenth), so it fails the
// benchmark instead of giving a figure.
constexpr int fewestReturned = 10;
// Large messages fill the relay with all that is in flight at once (50 MiB of 1 MiB
// messages): the first come back only once the relay has carried most of the others,
// which can take longer than a round. A loaded round therefore goes on past its length
// until this many messages per client have come back, and a relay that passes fewer
// within the longest wait fails the benchmark.
constexpr int returnedPerClient = 4;
constexpr int longestLoadMs = 300000;

// A round that could not be measured: a relay dropped a connection or passed too few
// messages. The benchmark stops with the reason and a non-zero exit, its relays ended.
struct RoundFailed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The node relay: rooms with one host and numbered clients, the frames of the protocol.
constexpr char nodeRelay[] = R"JS(
const { WebSocketServer } = require(process.argv[2]);
const wss = new WebSocketServer({ host: '127.0.0.1', port: 0, perMessageDeflate: false,
                                  maxPayload: 24 * 1024 * 1024 });
const rooms = new Map();
wss.on('listening', () => console.log('node ws relay listening on ws://127.0.0.1:' +
                                      wss.address().port));
wss.on('connection', (ws, req) => {
  const m = /\/v1\/room\/([A-Za-z0-9]+)\/(host|join)/.exec(req.url);
  if (!m) { ws.close(1008); return; }
  let room = rooms.get(m[1]);
  if (!room) { room = { host: null, clients: new Map(), next: 1 }; rooms.set(m[1], room); }
  if (m[2] === 'host') {
    room.host = ws;
    for (const [n, c] of room.clients) {
      ws.send(JSON.stringify({ c: n, ev: 'open' }));
      c.send('{"ev":"host","on":true}');
    }
    ws.on('message', (data) => {
      let f;
      try { f = JSON.parse(data.toString()); } catch { return; }
      if (!f || typeof f.c !== 'number' || typeof f.d !== 'string') return;
      const c = room.clients.get(f.c);
      if (c) c.send(f.d);
    });
    ws.on('close', () => {
      if (room.host !== ws) return;
      room.host = null;
      for (const c of room.clients.values()) c.send('{"ev":"host","on":false}');
    });
  } else {
    const n = room.next++;
    room.clients.set(n, ws);
    ws.send(JSON.stringify({ ev: 'host', on: room.host !== null }));
    if (room.host) room.host.send(JSON.stringify({ c: n, ev: 'open' }));
    ws.on('message', (data) => {
      if (room.host) room.host.send(JSON.stringify({ c: n, d: data.toString() }));
    });
    ws.on('close', () => {
      room.clients.delete(n);
      if (room.host) room.host.send(JSON.stringify({ c: n, ev: 'close' }));
    });
  }
});
)JS";

void pause(int ms)
{
    waitFor([] { return false; }, ms);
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

// User and system CPU time the process has used, in milliseconds.
double cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.sliced(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 /
           double(sysconf(_SC_CLK_TCK));
}

// How long the process's main thread (each relay's one thread of work) has waited, ready to
// run, for a processor that something else held, in milliseconds.
double waitingMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().trimmed().split(' ');
    return fields.size() < 2 ? 0 : double(fields[1].toLongLong()) / 1e6;
}

// A relay process that prints its address on its first line.
struct RelayProcess
{
    QString name;
    QProcess process;
    QString base;

    bool start(const QString &program, const QStringList &arguments)
    {
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted() || !waitFor([&] { return process.canReadLine(); }, 10000))
            return false;
        base = QString::fromUtf8(process.readLine()).trimmed().section(QLatin1Char(' '), -1);
        return base.startsWith(QLatin1String("ws://"));
    }
    qint64 pid() const { return process.processId(); }
    ~RelayProcess()
    {
        process.terminate();
        process.waitForFinished();
    }
};

// A host that echoes every client text back to its sender. A relay's frame of a client's
// text, {"c":n,"d":"text"}, is also the host frame that sends the text back to that
// client, so it goes back as it came; other frames (a client's arrival) are read as events.
struct EchoHost
{
    Bench::LeanSocket socket;
    std::atomic<int> &opened;

    EchoHost(const QString &base, const QString &room, std::atomic<int> &openedCount)
        : opened(openedCount)
    {
        socket.onText = [this](QByteArrayView frame) {
            // Both relays write the client's number first, then its text.
            if (frame.startsWith("{\"c\":") && frame.first(std::min<qsizetype>(frame.size(), 32))
                                                   .contains(QByteArrayView("\"d\":\""))) {
                socket.sendText(frame);
                return;
            }
            const auto event = RemoteRelay::HostEvent::fromText(QString::fromUtf8(frame));
            if (!event)
                return;
            if (event->kind == RemoteRelay::HostEvent::Kind::Open)
                ++opened;
            else if (event->kind == RemoteRelay::HostEvent::Kind::Payload)
                socket.sendText(RemoteRelay::hostFrame(event->client, event->sealed).toUtf8());
        };
        socket.open(*RemoteRelay::hostURL(base, room, RemoteSealer::makeToken()));
    }
};

struct Client
{
    std::unique_ptr<Bench::LeanSocket> socket = std::make_unique<Bench::LeanSocket>();
    std::vector<qint64> sentAt; // by sequence number
    QByteArray frame;           // the client's message, masked once; only its number changes
    qsizetype payloadAt = 0;    // where the message starts in the frame
};

struct Figures
{
    double rate = 0; // messages relayed per second
    double p50 = 0, p99 = 0;
    double singleP50 = 0;
    double cpuMicrosPerMessage = 0;  // the relay's own CPU time per message relayed
    double sideMicrosPerMessage = 0; // the host's and clients' CPU time per message relayed
    double relayBusy = 0;            // the relay's CPU time over the wall time of the load
    double busiestThread = 0;        // the same for the busiest thread of hosts and clients
    double relayWaiting = 0; // the relay's time waiting for its processor over the wall time
};

// How many threads carry the hosts and clients (one room each); set from the
// processors the benchmark was given.
int sideThreads = 1;

// The steps of one exchange, which the main thread sets and the threads of the hosts
// and clients follow.
enum class Phase
{
    Join,
    Load,
    Drain,
    Single,
    Close
};

// What the main thread and the threads of one exchange share.
struct Exchange
{
    QString base;
    qsizetype messageBytes = 0;
    int window = 1; // messages in flight per client
    std::atomic<Phase> phase{Phase::Join};
    std::atomic<int> hostsUp{0};
    std::atomic<int> opened{0};      // clients the hosts were told of
    std::atomic<int> online{0};      // clients told that their host is there
    std::atomic<qint64> returned{0}; // messages back at their senders while loaded
    std::atomic<int> lost{0};        // connections that ended before the exchange closed
    QElapsedTimer clock;

    void ended()
    {
        if (phase.load() != Phase::Close)
            ++lost;
    }
};

// One thread's room: a host and its clients, each client keeping `window` messages in
// flight while the exchange is loaded; the first room's first client then sends one
// message at a time.
struct Room
{
    int clients = 0;
    bool first = false;
    std::vector<qint64> loaded; // round trips while loaded, in nanoseconds
    std::vector<qint64> single; // round trips one at a time
    qint64 loadCpu = 0;         // this thread's processor time while loaded

    void run(Exchange &x)
    {
        QEventLoop loop;
        const QString room = RemoteSealer::makeRoom();
        EchoHost host(x.base, room, x.opened);
        host.socket.onOpen = [&] { ++x.hostsUp; };
        host.socket.onClose = [&] { x.ended(); };
        std::vector<Client> peers(static_cast<size_t>(clients));
        loaded.reserve(200000);
        // Each client's message is framed and masked once; only its number, the first
        // sixteen bytes, is written and masked again for each message.
        const QByteArray message(x.messageBytes, 'A');
        for (Client &client : peers)
            client.payloadAt = Bench::LeanSocket::buildTextFrame(message, client.frame);
        const auto sendNext = [&](Client &client) {
            const qsizetype seq = qsizetype(client.sentAt.size());
            client.sentAt.push_back(x.clock.nsecsElapsed());
            char number[16];
            qsizetype value = seq;
            for (int digit = 14; digit >= 0; --digit, value /= 10)
                number[digit] = char('0' + value % 10);
            number[15] = ':';
            Bench::LeanSocket::applyMask(number, 16);
            std::memcpy(client.frame.data() + client.payloadAt, number, 16);
            client.socket->sendFrame(client.frame);
        };
        bool joining = false;
        const auto join = [&] {
            for (Client &client : peers) {
                Client *c = &client;
                c->socket->onText = [&, c](QByteArrayView text) {
                    if (text.startsWith('{')) {
                        if (RemoteRelay::clientEvent(QString::fromUtf8(text)))
                            ++x.online;
                        return;
                    }
                    if (text.size() != x.messageBytes)
                        qFatal("a message came back changed");
                    const qsizetype seq = QByteArrayView(text).first(15).toLongLong();
                    const qint64 took = x.clock.nsecsElapsed() - c->sentAt[size_t(seq)];
                    const Phase now = x.phase.load();
                    if (now == Phase::Single) {
                        single.push_back(took);
                        sendNext(*c);
                        return;
                    }
                    loaded.push_back(took);
                    if (now == Phase::Load) {
                        ++x.returned;
                        sendNext(*c);
                    }
                };
                c->socket->onClose = [&] { x.ended(); };
                c->socket->open(*RemoteRelay::joinURL(x.base, room));
            }
        };
        // Follows the main thread's steps; a timer rather than a wake-up, as cheap.
        Phase seen = Phase::Join;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!joining && x.hostsUp.load() == sideThreads) {
                joining = true; // every host is up: the rooms are made
                join();
            }
            const Phase now = x.phase.load();
            if (now == seen)
                return;
            seen = now;
            switch (now) {
            case Phase::Join:
                break;
            case Phase::Load:
                loadCpu = Bench::threadCpuNanoseconds();
                for (Client &client : peers)
                    for (int i = 0; i < x.window; ++i)
                        sendNext(client);
                break;
            case Phase::Drain:
                loadCpu = Bench::threadCpuNanoseconds() - loadCpu;
                break;
            case Phase::Single:
                if (first)
                    sendNext(peers.front());
                break;
            case Phase::Close:
                for (Client &client : peers)
                    client.socket->close();
                host.socket.close();
                QTimer::singleShot(300, &loop, &QEventLoop::quit);
                break;
            }
        });
        poll.start();
        loop.exec();
    }
};

// Processor time of this process (the hosts and clients), in milliseconds.
double sideCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    for (int waited = 0; !condition(); waited += 1) {
        if (waited > timeoutMs)
            return false;
        sleepMs(1);
    }
    return true;
}

// `clients` clients keep `window` messages of the size in flight each, spread over
// `sideThreads` rooms of one host each (one room per thread), and every host echoes
// what its clients send. Then the first room's first client sends one message at a
// time. The main thread only sets the steps and reads the clocks.
Figures exchange(const RelayProcess &relay, qsizetype messageBytes, int clients = clientCount)
{
    const qint64 pid = relay.pid();
    Exchange x;
    x.base = relay.base;
    x.messageBytes = messageBytes;
    x.window = int(std::clamp<qsizetype>(bytesInFlight / messageBytes, 1, window));
    x.clock.start();
    std::vector<Room> rooms(static_cast<size_t>(sideThreads));
    for (size_t r = 0; r < rooms.size(); ++r) {
        // The clients shared out as evenly as they go; every room has at least one.
        rooms[r].clients =
            std::max(1, clients / sideThreads + (int(r) < clients % sideThreads ? 1 : 0));
        rooms[r].first = r == 0;
    }
    int total = 0;
    for (const Room &room : rooms)
        total += room.clients;
    std::vector<std::unique_ptr<QThread>> threads;
    for (Room &room : rooms) {
        threads.emplace_back(QThread::create([&x, &room] { room.run(x); }));
        threads.back()->start();
    }
    const auto abandon = [&](const QString &why) {
        x.phase = Phase::Close;
        for (auto &thread : threads)
            thread->wait();
        throw RoundFailed(QStringLiteral("%1, %2-byte messages: %3")
                              .arg(relay.name)
                              .arg(messageBytes)
                              .arg(why)
                              .toStdString());
    };
    if (!waitUntil([&] { return x.opened.load() == total && x.online.load() == total; }))
        abandon(QStringLiteral("the clients could not join"));

    Figures figures;
    const bool loaded = clients > 1;
    if (loaded) {
        QElapsedTimer run;
        run.start();
        const double cpuBefore = cpuMs(pid);
        const double waitingBefore = waitingMs(pid);
        const double sideBefore = sideCpuMs();
        x.phase = Phase::Load;
        sleepMs(loadMs);
        const qint64 enough = qint64(returnedPerClient) * total;
        const bool carried = waitUntil(
            [&] { return x.returned.load() >= enough || x.lost.load() > 0; }, longestLoadMs);
        x.phase = Phase::Drain;
        const double seconds = double(run.nsecsElapsed()) / 1e9;
        if (x.lost.load() > 0)
            abandon(QStringLiteral("the relay dropped %1 of its %2 connections while loaded")
                        .arg(x.lost.load())
                        .arg(total + sideThreads));
        if (!carried || x.returned.load() < fewestReturned)
            abandon(QStringLiteral("only %1 messages came back in %2 s, fewer than %3")
                        .arg(x.returned.load())
                        .arg(seconds, 0, 'f', 1)
                        .arg(carried ? qint64(fewestReturned) : enough));
        const double messages = 2.0 * double(x.returned.load());
        const double relayMs = cpuMs(pid) - cpuBefore;
        figures.rate = messages / seconds;
        figures.cpuMicrosPerMessage = relayMs * 1000.0 / messages;
        figures.sideMicrosPerMessage = (sideCpuMs() - sideBefore) * 1000.0 / messages;
        figures.relayBusy = relayMs / 1000.0 / seconds;
        figures.relayWaiting = (waitingMs(pid) - waitingBefore) / 1000.0 / seconds;
        sleepMs(300); // let the last messages drain
        for (const Room &room : rooms)
            figures.busiestThread =
                std::max(figures.busiestThread, double(room.loadCpu) / 1e9 / seconds);
    }

    // The relay's own delay: one message at a time, nothing else in flight.
    const double singleCpuBefore = cpuMs(pid);
    x.phase = Phase::Single;
    sleepMs(1000);
    x.phase = Phase::Close;
    for (auto &thread : threads)
        thread->wait();
    Room &firstRoom = rooms.front();
    if (!loaded)
        figures.cpuMicrosPerMessage = (cpuMs(pid) - singleCpuBefore) * 1000.0 /
                                      qMax(1.0, 2.0 * double(firstRoom.single.size()));
    figures.singleP50 = percentile(firstRoom.single, 0.5);
    std::vector<qint64> latencies;
    for (const Room &room : rooms)
        latencies.insert(latencies.end(), room.loaded.begin(), room.loaded.end());
    figures.p50 = percentile(latencies, 0.5);
    figures.p99 = percentile(latencies, 0.99);
    return figures;
}

// Idle clients in rooms whose hosts are present, as a household's phones would wait;
// returns the relay's resident memory per client in KiB.
double idleMemoryPerClient(const QString &base, qint64 pid, int &joined)
{
    std::vector<std::unique_ptr<QWebSocket>> hosts;
    for (int r = 0; r < idleRooms; ++r) {
        auto socket = std::make_unique<QWebSocket>();
        socket->open(*RemoteRelay::hostURL(base, QStringLiteral("idle%1").arg(r),
                                           RemoteSealer::makeToken()));
        hosts.push_back(std::move(socket));
    }
    if (!waitFor([&] {
            return std::all_of(hosts.begin(), hosts.end(), [](const auto &socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        }))
        qFatal("the idle rooms' hosts could not connect");
    pause(300);
    const qint64 withHosts = residentKiB(pid);

    std::vector<std::unique_ptr<QWebSocket>> idle;
    joined = 0;
    for (int i = 0; i < idleClients; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived, [&](const QString &text) {
            if (RemoteRelay::clientEvent(text))
                ++joined;
        });
        socket->open(*RemoteRelay::joinURL(base, QStringLiteral("idle%1").arg(i % idleRooms)));
        idle.push_back(std::move(socket));
        if (i % 100 == 99)
            waitFor([&] { return joined > i - 50; }, 20000);
    }
    waitFor([&] { return joined == idleClients; }, 30000);
    pause(500);
    const qint64 withIdle = residentKiB(pid);
    for (auto &socket : idle)
        socket->abort();
    for (auto &socket : hosts)
        socket->abort();
    pause(300);
    return double(withIdle - withHosts) / qMax(1, joined);
}

struct Relays
{
    RelayProcess ours;
    std::unique_ptr<RelayProcess> theirs; // absent without node and ws
};

// What one round of a job gives: its time, and the relay's own processor time per
// message relayed (one way), in microseconds.
struct Round
{
    double time = 0;
    double cpuMicros = 0;
    double sideMicros = 0;    // the hosts' and clients' processor time per message
    double relayBusy = 0;     // the relay's processor time over the wall time
    double busiestThread = 0; // the same for the busiest thread of hosts and clients
    double relayWaiting = 0;  // the relay's time waiting for its processor over the wall time
};

// The busy shares of one side's rounds, as the median per cent.
struct Load
{
    std::vector<double> side, relay, thread, waiting;
};

// Rounds of one job on both relays, alternating, after one unmeasured round on each;
// prints each side's median figures and the per-round ratios. Without the peer,
// velmora-relay's rounds alone.
void compare(Relays &relays, const QString &job, const QString &unit, double goal,
             const std::function<Round(RelayProcess &)> &round)
{
    const Bench::LoadSpan machine;
    (void)round(relays.ours);
    if (relays.theirs)
        (void)round(*relays.theirs);
    Bench::Pairs time;
    Bench::Pairs cpu;
    Load loadOf[2];
    const auto measured = [&](RelayProcess &relay, std::vector<double> &cpuOf) {
        const Round r = round(relay);
        cpuOf.push_back(r.cpuMicros);
        Load &load = loadOf[&relay == &relays.ours ? 0 : 1];
        load.side.push_back(r.sideMicros);
        load.relay.push_back(r.relayBusy * 100);
        load.thread.push_back(r.busiestThread * 100);
        load.waiting.push_back(r.relayWaiting * 100);
        return r.time;
    };
    // Which side sets the pace: the relay near 100 % busy while the busiest thread of
    // the hosts and clients is well below it means the relay is measured. A relay that
    // waits for its processor a large share of the round shares it with other programs,
    // and its time then says more about them than about the relay.
    const auto busy = [&](int side) {
        const Load &load = loadOf[side];
        if (load.relay.empty() || Bench::spreadOf(load.relay).median <= 0)
            return QString();
        return QStringLiteral("; busy: relay %1 % (waiting for its processor %4 %), busiest "
                              "host-and-clients thread %2 %; hosts' and clients' processor time "
                              "%3 us per message")
            .arg(Bench::spreadOf(load.relay).median, 0, 'f', 0)
            .arg(Bench::spreadOf(load.thread).median, 0, 'f', 0)
            .arg(Bench::spreadOf(load.side).median, 0, 'f', 1)
            .arg(Bench::spreadOf(load.waiting).median, 0, 'f', 0);
    };
    if (!relays.theirs) {
        for (int i = 0; i < roundPairs; ++i)
            time.a.push_back(measured(relays.ours, cpu.a));
        out << QStringLiteral("  %1: velmora-relay %2 %3; its processor time %4 us per message%6\n"
                              "      %5\n")
                   .arg(job)
                   .arg(Bench::spreadOf(time.a).median, 0, 'f', 3)
                   .arg(unit)
                   .arg(Bench::spreadOf(cpu.a).median, 0, 'f', 1)
                   .arg(QString::fromLatin1(machine.text()), busy(0));
        out.flush();
        return;
    }
    time = Bench::alternate(
        roundPairs, [&] { return measured(relays.ours, cpu.a); },
        [&] { return measured(*relays.theirs, cpu.b); });
    const Bench::Spread ratio = time.ratio();
    const QString goalText =
        goal > 0 ? QStringLiteral("goal at most %1: %2")
                       .arg(goal, 0, 'f', 2)
                       .arg(ratio.median <= goal ? QStringLiteral("met") : QStringLiteral("missed"))
                 : QStringLiteral("no goal");
    out << QStringLiteral("  %1: velmora-relay %2 %3, node ws %4 %3; velmora/node time per round "
                          "min / median / max %5 (%9)\n"
                          "      relay processor time per message: velmora-relay %6 us, node ws "
                          "%7 us; ratio %8\n"
                          "      velmora-relay rounds%11\n"
                          "      node ws rounds%12\n"
                          "      %10\n")
               .arg(job)
               .arg(Bench::spreadOf(time.a).median, 0, 'f', 3)
               .arg(unit)
               .arg(Bench::spreadOf(time.b).median, 0, 'f', 3)
               .arg(QString::fromLatin1(Bench::spreadText(ratio)))
               .arg(Bench::spreadOf(cpu.a).median, 0, 'f', 1)
               .arg(Bench::spreadOf(cpu.b).median, 0, 'f', 1)
               .arg(QString::fromLatin1(Bench::spreadText(cpu.ratio())))
               .arg(goalText)
               .arg(QString::fromLatin1(machine.text()))
               .arg(busy(0), busy(1));
    out.flush();
}

void memory(RelayProcess &relay, qint64 startRss, qint64 busyRss, double idleKiB, int joined)
{
    out << QStringLiteral("  %1: memory %2 MiB at start, %3 MiB after the load; %4 idle clients "
                          "in %5 rooms: %6 KiB per client\n")
               .arg(relay.name)
               .arg(double(startRss) / 1024, 0, 'f', 1)
               .arg(double(busyRss) / 1024, 0, 'f', 1)
               .arg(joined)
               .arg(idleRooms)
               .arg(idleKiB, 0, 'f', 1);
}

// Moves this process off the first of the processors it was pinned to, which the
// relays keep; returns how many it has left.
int leaveFirstProcessor(int pinned)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &set))
        ++first;
    Bench::pinProcessors(pinned);
    sched_getaffinity(0, sizeof set, &set);
    CPU_CLR(first, &set);
    sched_setaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

std::optional<QString> wsModule()
{
    QString dir = qEnvironmentVariable("VELMORA_BENCH_WS");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/velmora-relay-bench-node/node_modules/ws");
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() ||
        !QFile::exists(dir + QStringLiteral("/package.json")))
        return std::nullopt;
    return dir;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    raiseDescriptorLimit();
    // The relays start on the first processor and keep it; this process then moves to
    // the others (up to three), so that both relays meet the same clients on the same
    // terms, and the hosts and clients, spread over a thread per processor, keep up with
    // either relay.
    const int pinned = Bench::pinProcessors(4);
    if (pinned < 2)
        qFatal("the benchmark needs two processors");
    const QByteArray loadAtStart = Bench::loadAverage();
    Bench::pinProcessors(1);

    Relays relays;
    relays.ours.name = QStringLiteral("velmora-relay");
    if (!relays.ours.start(QStringLiteral(VELMORA_RELAY_EXECUTABLE),
                           {QStringLiteral("--port"), QStringLiteral("0"),
                            QStringLiteral("--max-clients-per-room"), QStringLiteral("2000"),
                            QStringLiteral("--max-rooms"), QStringLiteral("64"),
                            QStringLiteral("--max-rooms-per-address"), QStringLiteral("64"),
                            // Every peer of the benchmark comes from the loopback address.
                            QStringLiteral("--max-connections-per-address"),
                            QStringLiteral("100000")}))
        qFatal("velmora-relay did not start");

    QTemporaryDir scripts;
    if (const auto module = wsModule()) {
        const QString script = scripts.filePath(QStringLiteral("relay.js"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(nodeRelay) < 0)
            qFatal("cannot write the node relay");
        file.close();
        const bool nativeMasking =
            QFile::exists(*module + QStringLiteral("/../bufferutil/package.json"));
        out << QStringLiteral("node ws relay: ws %1 ws's native masking (bufferutil)\n")
                   .arg(nativeMasking ? QStringLiteral("with") : QStringLiteral("without"));
        relays.theirs = std::make_unique<RelayProcess>();
        relays.theirs->name = QStringLiteral("node ws");
        if (!relays.theirs->start(QStandardPaths::findExecutable(QStringLiteral("node")),
                                  {script, *module})) {
            out << "node ws relay: did not start; velmora-relay alone\n";
            relays.theirs.reset();
        }
    } else {
        out << QStringLiteral("node ws relay: skipped (needs node and the ws module: npm install "
                              "ws --prefix %1/velmora-relay-bench-node, or VELMORA_BENCH_WS)\n")
                   .arg(QDir::tempPath());
    }

    sideThreads = leaveFirstProcessor(pinned);
    out << QStringLiteral("pinned: each relay to 1 processor, the hosts and clients (this "
                          "process, %2 threads of work) to %2 others; load average at the start "
                          "%1\n")
               .arg(QString::fromLatin1(loadAtStart))
               .arg(sideThreads);

    // Idle clients first, while each relay's heap holds nothing from other work.
    std::vector<RelayProcess *> each{&relays.ours};
    if (relays.theirs)
        each.push_back(relays.theirs.get());
    std::vector<qint64> startRss;
    std::vector<double> idleKiB;
    std::vector<int> joined(each.size());
    for (size_t i = 0; i < each.size(); ++i) {
        startRss.push_back(residentKiB(each[i]->pid()));
        idleKiB.push_back(idleMemoryPerClient(each[i]->base, each[i]->pid(), joined[i]));
    }

    out << QStringLiteral("Both relays are one process with one thread of work; the hosts and "
                          "clients are this process, one room (a host and its clients) per "
                          "thread, the same for both relays. Each time per message is set by "
                          "the busier side: the relay's busy share and the busiest thread of the "
                          "hosts and clients are printed beside it. Each job runs once on each "
                          "relay before it is measured.\n");
    out << QStringLiteral("%1 clients in %4 rooms, %2 messages in flight per client (one for "
                          "1 MiB), %3 s per round and longer until %5 messages per client came "
                          "back; a message relayed is one way\n")
               .arg(clientCount)
               .arg(window)
               .arg(loadMs / 1000.0)
               .arg(sideThreads)
               .arg(returnedPerClient);
    // Sizes named on the command line run those loaded jobs alone.
    std::vector<qsizetype> sizes(std::begin(messageSizes), std::end(messageSizes));
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(QByteArray(argv[i]).toLongLong());
    }
    try {
        for (const qsizetype size : sizes) {
            compare(relays, QStringLiteral("%1-byte messages").arg(size),
                    QStringLiteral("us per message relayed"),
                    size >= 64 * 1024 ? largeMessageGoal : 0, [&](RelayProcess &relay) {
                        const Figures f = exchange(relay, size);
                        return Round{1e6 / f.rate, f.cpuMicrosPerMessage, f.sideMicrosPerMessage,
                                     f.relayBusy,  f.busiestThread,       f.relayWaiting};
                    });
        }
        if (argc > 1)
            return 0;
        for (const qsizetype size : singleSizes) {
            compare(relays, QStringLiteral("one %1-byte message there and back").arg(size),
                    QStringLiteral("ms"), 0, [&](RelayProcess &relay) {
                        const Figures f = exchange(relay, size, 1);
                        return Round{f.singleP50, f.cpuMicrosPerMessage, 0, 0, 0};
                    });
        }
    } catch (const RoundFailed &failure) {
        out.flush();
        std::fprintf(stderr, "bench_relay: FAILED: %s\n", failure.what());
        return 1;
    }
    for (size_t i = 0; i < each.size(); ++i)
        memory(*each[i], startRss[i], residentKiB(each[i]->pid()), idleKiB[i], joined[i]);
    return 0;
}
