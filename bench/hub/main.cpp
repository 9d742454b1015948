// The remote hub under load on loopback: 50 companions watch one session that prints
// 20 MB in 4 KiB pieces over the local-network listener, against a plain WebSocket
// fan-out on the same loopback that sends each of the same companions a text of the same
// length per piece, without sealing or encoding it: what the transport alone costs. The
// two run in alternating rounds (hub, plain, hub, plain, ...) and the ratio of their
// times is taken round by round. Reports messages delivered per second and the time
// from the session's output to a companion's receive (opened and decoded, for the hub),
// p50 and p99; then the hub once more through a velmora-relay, without a peer.
//
// The companions run on threads of their own, each with its own sealer, so that their
// opening does not slow the hub down. How many pieces may be on their way at once is
// held fixed: with four pieces in flight the sender is kept busy; with one piece at a
// time the figures are its own delay.

#include "../support/bench_measure.h"
#include "../support/bench_rounds.h"
#include "core/remote_terminal_source.h"
#include "remote_protocol/remote_messages.h"
#include "remote_protocol/remote_relay.h"
#include "remote_protocol/remote_sealer.h"
#include "remote_server/remote_hub.h"
#include "remote_server/remote_lan_server.h"
#include "remote_server/remote_relay_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace Remote::Protocol;
using Remote::Server::RemoteHub;

namespace {

using Bench::percentile;
using Bench::raiseDescriptorLimit;
using Bench::waitFor;

QTextStream out(stdout);

constexpr int companionCount = 50;
constexpr qsizetype pieceBytes = 4096;
constexpr qint64 printedBytes = 20 * 1000 * 1000;
constexpr int roundPairs = 5;
const QString sessionPath = QStringLiteral("/bench");

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One session that only prints.
class PrintingSession final : public Core::RemoteTerminalSource
{
public:
    QList<Core::RemoteTerminalInfo> remoteSessions() const override
    {
        Core::RemoteTerminalInfo info;
        info.path = sessionPath;
        return {info};
    }
    QByteArray remoteSnapshot(const QString &) const override { return "\x1b[H\x1b[2J$ "; }
    void remoteInput(const QString &, const QByteArray &) override {}
    void remoteResize(const QString &, qint64, qint64) override {}
    void remoteRestoreSize(const QString &) override {}
};

// A piece of terminal output that carries the time it was printed.
QByteArray piece()
{
    static const QByteArray text = [] {
        QByteArray line = "drwxr-xr-x  12 user  staff   384 Dec 13 02:00 some-folder-name\r\n";
        QByteArray all;
        while (all.size() < pieceBytes)
            all += line;
        return all.first(pieceBytes);
    }();
    QByteArray data = text;
    const qint64 now = nowNs();
    std::memcpy(data.data(), &now, sizeof now);
    return data;
}

// What the companion threads share with the main thread.
struct Progress
{
    std::atomic<int> watching{0};
    std::atomic<qint64> received{0};
    std::atomic<bool> measuring{false};
    // Told on the main thread each time every companion may have had one more piece.
    std::atomic<QObject *> waker{nullptr};
    std::function<void()> wake; // set before waker, called on the main thread only
};

// A group of companions on one thread: each subscribes to the session once it is
// greeted and notes when every piece of output reaches it.
class Companions : public QObject
{
public:
    explicit Companions(Progress &progress) : m_progress(progress) {}

    std::vector<qint64> latencies; // touched on the group's thread only

    void open(const QList<QUrl> &urls, const QString &token, bool plain)
    {
        m_plain = plain;
        for (const QUrl &url : urls) {
            auto socket = std::make_unique<QWebSocket>();
            QWebSocket *raw = socket.get();
            auto sealer = std::make_shared<RemoteSealer>(token);
            if (plain)
                connect(raw, &QWebSocket::connected, this, [this] { ++m_progress.watching; });
            connect(raw, &QWebSocket::textMessageReceived, this,
                    [this, raw, sealer](const QString &text) { handle(*raw, *sealer, text); });
            raw->open(url);
            m_sockets.push_back(std::move(socket));
        }
    }
    void close() { m_sockets.clear(); }

private:
    void handle(QWebSocket &socket, const RemoteSealer &sealer, const QString &text)
    {
        if (m_plain) {
            // The plain peer's text: the time it was printed, in decimal, then padding.
            delivered(QStringView(text).sliced(1, 19).toLongLong());
            return;
        }
        if (RemoteRelay::clientEvent(text))
            return;
        const auto opened = sealer.openUtf8(text.toLatin1());
        const auto message = opened ? RemoteInbound::decodeUtf8(*opened) : std::nullopt;
        if (!message)
            return;
        if (const auto *sessions = message->as<RemoteInbound::Sessions>()) {
            if (!sessions->sessions.isEmpty())
                socket.sendTextMessage(sealer.seal(
                    RemoteOutbound(RemoteOutbound::Subscribe{sessions->sessions[0].id}).encoded()));
        } else if (message->as<RemoteInbound::Snapshot>()) {
            ++m_progress.watching;
        } else if (const auto *output = message->as<RemoteInbound::Output>()) {
            qint64 printed = 0;
            std::memcpy(&printed, output->data.constData(), sizeof printed);
            delivered(printed);
        }
    }

    void delivered(qint64 printed)
    {
        if (m_progress.measuring)
            latencies.push_back(nowNs() - printed);
        // Exactly one receiver sees each multiple.
        if ((m_progress.received.fetch_add(1) + 1) % companionCount == 0) {
            if (QObject *waker = m_progress.waker.load())
                QMetaObject::invokeMethod(
                    waker, [&progress = m_progress] { progress.wake(); }, Qt::QueuedConnection);
        }
    }

    Progress &m_progress;
    bool m_plain = false; // the peers are the plain fan-out's, not the hub's
    std::vector<std::unique_ptr<QWebSocket>> m_sockets;
};

// The companions spread over a few threads, as if on their own devices.
struct CompanionThreads
{
    static constexpr int threadCount = 4;
    Progress progress;
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<std::unique_ptr<Companions>> groups;

    CompanionThreads(const QList<QUrl> &urls, const QString &token, bool plain = false)
    {
        for (int t = 0; t < threadCount; ++t) {
            threads.push_back(std::make_unique<QThread>());
            groups.push_back(std::make_unique<Companions>(progress));
            groups.back()->moveToThread(threads.back().get());
            threads.back()->start();
            QList<QUrl> mine;
            for (qsizetype i = t; i < urls.size(); i += threadCount)
                mine.append(urls[i]);
            Companions *group = groups.back().get();
            QMetaObject::invokeMethod(
                group, [group, mine, token, plain] { group->open(mine, token, plain); });
        }
    }
    ~CompanionThreads()
    {
        for (size_t t = 0; t < groups.size(); ++t) {
            Companions *group = groups[t].get();
            QMetaObject::invokeMethod(
                group, [group] { group->close(); }, Qt::BlockingQueuedConnection);
            threads[t]->quit();
            threads[t]->wait();
        }
    }
    // Runs on each group's thread in turn and waits for it.
    void onEachGroup(const std::function<void(Companions &)> &action)
    {
        for (const auto &group : groups) {
            Companions *g = group.get();
            QMetaObject::invokeMethod(
                g, [g, &action] { action(*g); }, Qt::BlockingQueuedConnection);
        }
    }
};

struct RoundFigures
{
    double seconds = 0;
    double rate = 0; // messages delivered per second
    double p50 = 0, p99 = 0;
    bool complete = true;
};

// Prints `pieces` pieces with at most `inFlight` pieces not yet received by every
// companion, and measures the rate and latencies. The main thread sleeps in its event
// loop as the application's would, waking for the sockets and for the companions' news
// that a piece has arrived everywhere.
RoundFigures run(const std::function<void()> &printOne, CompanionThreads &companions, qint64 pieces,
                 int inFlight)
{
    Progress &progress = companions.progress;
    QEventLoop loop;
    const qint64 start = progress.received.load();
    const qint64 target = start + pieces * companionCount;
    qint64 printed = 0;
    bool done = false;
    progress.wake = [&] {
        const qint64 got = progress.received.load();
        while (printed < pieces &&
               printed * companionCount - (got - start) < inFlight * companionCount) {
            printOne();
            ++printed;
        }
        if (got >= target) {
            done = true;
            loop.quit();
        }
    };
    companions.onEachGroup([&](Companions &group) {
        group.latencies.clear();
        group.latencies.reserve(size_t(pieces * companionCount));
    });
    progress.measuring = true;
    progress.waker = &loop;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, &loop, [&] { progress.wake(); });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    RoundFigures figures;
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    progress.waker = nullptr;
    progress.measuring = false;
    std::vector<qint64> latencies;
    companions.onEachGroup([&](Companions &group) {
        latencies.insert(latencies.end(), group.latencies.begin(), group.latencies.end());
    });
    // Wakes already on their way find nothing more to print.
    progress.wake = [] {};
    QCoreApplication::processEvents();
    figures.rate = double(progress.received.load() - start) / figures.seconds;
    figures.p50 = percentile(latencies, 0.5);
    figures.p99 = percentile(latencies, 0.99);
    figures.complete = done;
    return figures;
}

void report(const QString &who, const QString &what, const RoundFigures &f)
{
    out << QStringLiteral("  %1, %2: %3 %4-byte pieces/s delivered, p50 %5 ms, p99 %6 ms%7\n")
               .arg(who, what)
               .arg(qRound64(f.rate))
               .arg(pieceBytes)
               .arg(f.p50, 0, 'f', 3)
               .arg(f.p99, 0, 'f', 3)
               .arg(f.complete ? QString() : QStringLiteral(" (stopped early)"));
    out.flush();
}

bool allWatching(CompanionThreads &companions)
{
    if (waitFor([&] { return companions.progress.watching.load() == companionCount; }))
        return true;
    out << QStringLiteral("  only %1 companions got in\n").arg(companions.progress.watching.load());
    return false;
}

// A plain WebSocket server on the loopback that sends every connection the same text for
// each piece, with the same socket options as the hub's listener.
class PlainFanOut
{
public:
    PlainFanOut()
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_listener, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                m_server.handleConnection(socket);
            }
        });
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket *socket = m_server.nextPendingConnection())
                m_sockets.push_back(socket);
        });
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_listener.serverPort()));
    }
    void send(const QString &text)
    {
        for (QWebSocket *socket : m_sockets)
            socket->sendTextMessage(text);
    }

private:
    QTcpServer m_listener;
    QWebSocketServer m_server{QStringLiteral("plain"), QWebSocketServer::NonSecureMode};
    std::vector<QWebSocket *> m_sockets;
};

// The plain text for a piece: as long as the hub's sealed output message for it.
QString plainPiece(qsizetype length)
{
    QString text = QStringLiteral("T%1").arg(nowNs(), 19, 10, QLatin1Char('0'));
    text.resize(length, QLatin1Char('A'));
    return text;
}

QList<QUrl> times(const QUrl &url)
{
    return QList<QUrl>(companionCount, url);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Bench::LoadSpan load;
    raiseDescriptorLimit();
    const QString token = RemoteSealer::makeToken();
    PrintingSession session;

    out << QStringLiteral("%1 companions watching one session\n").arg(companionCount);
    {
        RemoteHub hub(QStringLiteral("bench"), RemoteSealer(token), &session, nullptr);
        // Every companion of the benchmark comes from the loopback address.
        Remote::Server::RemoteLANLimits limits;
        limits.maxConnections = limits.maxConnectionsPerAddress = 2 * companionCount;
        Remote::Server::RemoteLANServer listener(&hub, nullptr, limits);
        const quint16 port = listener.start(0, QHostAddress::LocalHost);
        const qsizetype sealedLength =
            RemoteSealer(token)
                .seal(RemoteInbound(RemoteInbound::Output{1, piece()}).encoded())
                .size();
        PlainFanOut plain;
        CompanionThreads viaHub(times(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port))), token);
        CompanionThreads viaPlain(times(plain.url()), token, true);
        if (!allWatching(viaHub) || !allWatching(viaPlain))
            return 1;
        const auto hubPrints = [&] { hub.output(sessionPath, piece()); };
        const auto plainPrints = [&] { plain.send(plainPiece(sealedLength)); };
        out << QStringLiteral("local network, hub against a plain WebSocket fan-out of the same "
                              "bytes (%1-character texts); hub/plain time:\n")
                   .arg(sealedLength);
        struct Job
        {
            QString what;
            qint64 pieces;
            int inFlight;
        };
        for (const Job &job :
             {Job{QStringLiteral("20 MB, four pieces in flight"), printedBytes / pieceBytes, 4},
              Job{QStringLiteral("one piece at a time"), 1000, 1}}) {
            std::vector<RoundFigures> ours, theirs;
            const Bench::Pairs rounds = Bench::alternate(
                roundPairs,
                [&] {
                    ours.push_back(run(hubPrints, viaHub, job.pieces, job.inFlight));
                    return ours.back().seconds;
                },
                [&] {
                    theirs.push_back(run(plainPrints, viaPlain, job.pieces, job.inFlight));
                    return theirs.back().seconds;
                });
            const auto middle = [](std::vector<RoundFigures> figures) {
                std::sort(figures.begin(), figures.end(),
                          [](const auto &a, const auto &b) { return a.seconds < b.seconds; });
                return figures[figures.size() / 2];
            };
            report(QStringLiteral("hub"), job.what, middle(ours));
            report(QStringLiteral("plain"), job.what, middle(theirs));
            out << QStringLiteral("  %1: hub/plain time, per round min / median / max %2 (for "
                                  "scale: the plain "
                                  "side neither seals nor encodes)\n")
                       .arg(job.what, QString::fromLatin1(Bench::spreadText(rounds.ratio())));
            out.flush();
        }
        listener.stop();
    }

    QProcess relay;
    relay.setProgram(QStringLiteral(VELMORA_RELAY_EXECUTABLE));
    relay.setArguments({QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("--max-clients-per-room"), QStringLiteral("64"),
                        // Every peer of the benchmark comes from the loopback address.
                        QStringLiteral("--max-connections-per-address"), QStringLiteral("100000")});
    relay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    relay.start();
    if (!relay.waitForStarted() || !waitFor([&] { return relay.canReadLine(); })) {
        out << "velmora-relay did not start\n";
        return 1;
    }
    const QString base =
        QString::fromUtf8(relay.readLine()).trimmed().section(QLatin1Char(' '), -1);
    const QString room = RemoteSealer::makeRoom();
    RemoteHub hub(QStringLiteral("bench"), RemoteSealer(token), &session, nullptr);
    Remote::Server::RemoteRelayLink link(&hub, base, room, RemoteSealer::makeToken());
    link.connectToRelay();
    if (!waitFor([&] { return link.isOnline(); })) {
        out << "the relay link could not connect\n";
        return 1;
    }
    out << "through velmora-relay (no peer, figures only):\n";
    {
        CompanionThreads companions(times(*RemoteRelay::joinURL(base, room)), token);
        if (allWatching(companions)) {
            const auto hubPrints = [&] { hub.output(sessionPath, piece()); };
            report(QStringLiteral("hub"), QStringLiteral("20 MB, four pieces in flight"),
                   run(hubPrints, companions, printedBytes / pieceBytes, 4));
            report(QStringLiteral("hub"), QStringLiteral("one piece at a time"),
                   run(hubPrints, companions, 1000, 1));
        }
    }
    link.stop();
    relay.terminate();
    relay.waitForFinished();
    out << Bench::processorsNow() << " processor(s) as given, not pinned; " << load.text()
        << Qt::endl;
    return 0;
}
