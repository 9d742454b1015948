/*
 * Drives RemoteHub the way a companion would: requests are sealed under the shared token and
 * passed to receive(), and each attached client is a callback that collects sealed text per client
 * key. Tests then open what each client got with openAll and compare the decoded messages.
 * FakeTerminals and FakeFiles record the inputs, resizes, restores and reveals that reach the
 * sources. Several tests cover when the hub refuses to act: replayed or reflected boxes, requests
 * whose records are still pending with a recorder, and clients that are not yet counted.
 */
#include "remote_server/remote_hub.h"
#include "remote_server/replay_memory_file.h"

#include "remote_protocol/remote_replay_memory.h"

#include "fake_remote_sources.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>

#include <map>

using namespace Remote::Protocol;
using Remote::Server::RemoteClientKey;
using Remote::Server::RemoteHub;
using Remote::Server::RemoteTransport;

namespace {

// The pairing token shared by the hub's sealer and the companion's sealer; a box sealed under any
// other token does not open.
const QString token = QStringLiteral("Zq3vN8xYt2LmP5rK7wB1cD4fG6hJ9sA0");
// Same transport with different numbers, so the hub treats these as two separate clients.
constexpr RemoteClientKey lan1{RemoteTransport::LocalNetwork, 10000};
constexpr RemoteClientKey lan2{RemoteTransport::LocalNetwork, 10001};

// A hub over fake sources with companions that record what they were sent.
struct HubFixture
{
    // The constructor adds /a then /b; the tests show they get session numbers 1 and 2 in that
    // order.
    FakeTerminals terminals;
    FakeFiles files;
    RemoteSealer companionSealer{token};
    // Held by pointer so a test can destroy the hub and then check that late callbacks do nothing.
    std::unique_ptr<RemoteHub> hub;
    // Sealed text each attached client was sent, in arrival order; take() empties an entry.
    std::map<RemoteClientKey, QStringList> wire;

    // A fresh in-memory replay memory by default; the replay test passes a file-backed one so a
    // second hub shares what the first has seen.
    explicit HubFixture(
        std::shared_ptr<RemoteReplayMemory> memory = std::make_shared<RemoteReplayMemory>())
    {
        terminals.add(QStringLiteral("/a"));
        terminals.add(QStringLiteral("/b"));
        // The hub's sealer carries the replay memory, while companionSealer is a separate sealer
        // with the same token, so boxes the test seals are new to the hub.
        hub = std::make_unique<RemoteHub>(QStringLiteral("desk"), RemoteSealer(token, memory),
                                          &terminals, &files);
    }
    void attach(RemoteClientKey key)
    {
        // The key is captured by value so each client writes to its own wire entry; attaching a
        // key again replaces the earlier client.
        hub->attach(key, [this, key](const QByteArray &sealed) {
            wire[key].append(QString::fromLatin1(sealed));
        });
    }
    // Everything the client received since the last call.
    QList<RemoteInbound> take(RemoteClientKey key)
    {
        // std::exchange returns the collected text and leaves the entry empty, so each call sees
        // only what arrived since the last one.
        return openAll(token, std::exchange(wire[key], {}));
    }
    QString seal(const RemoteOutbound &message) const
    {
        return companionSealer.seal(message.encoded());
    }
    void request(const RemoteOutbound &message, RemoteClientKey from)
    {
        // Requests take the same path as a transport's text: opening, replay check, then dispatch.
        hub->receive(seal(message), from);
    }
};

} // namespace

class TestRemoteHub : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void greetsWithHelloThenSessions();
    void sessionNumbersAreNeverGivenTwice();
    void subscribeGivesSnapshotThenLiveOutput();
    void outputIsSealedOnceForAllWatchers();
    void inputGoesToTheSourceOnly();
    void resizeBounds_data();
    void resizeBounds();
    void resizeAndRestoreFollowUp();
    void sessionEndReachesEveryClient();
    void fileRequests();
    void lateOrSourcelessPreviews();
    void transportsHaveSeparateKeySpaces();
    void replayedBoxIsRefusedAlsoAfterARestart();
    void strangersActButHearNothing();
    void ownMessagesSentBackAreRefused();
    void messagesActOnceRecordedInOrder();
};

void TestRemoteHub::greetsWithHelloThenSessions()
{
    HubFixture f;
    f.terminals.add(QStringLiteral("/"));
    // The Hello message takes the address and port from this callback.
    f.hub->setLocalAddress([] { return std::pair(QStringLiteral("192.168.1.5"), quint16(50123)); });
    QList<int> countsSeenBeforeHello;
    connect(f.hub.get(), &RemoteHub::clientCountChanged, this, [&](qsizetype count) {
        // The wire size is added to the count: if the signal fires before any message is sent, the
        // entry is 1 + 0 = 1. If it fired after the greeting, the entry would be 1 + 2 = 3.
        countsSeenBeforeHello.append(int(count) + f.wire[lan1].size());
    });
    f.attach(lan1);
    QCOMPARE(countsSeenBeforeHello, QList<int>{1}); // the count came before any message
    const auto got = f.take(lan1);
    QCOMPARE(got.size(), 2);
    // The greeting carries the hub name given to the constructor, then 1, then the address and
    // port from setLocalAddress.
    QCOMPARE(got[0], RemoteInbound(RemoteInbound::Hello{QStringLiteral("desk"), 1,
                                                        QStringLiteral("192.168.1.5"), 50123}));
    const auto *sessions = got[1].as<RemoteInbound::Sessions>();
    QVERIFY(sessions);
    // The three sessions are /a and /b from the fixture plus "/" added here. A name is the last
    // path part, so "/a" is shown as "a", while "/" is kept whole.
    QCOMPARE(sessions->sessions.size(), 3);
    QCOMPARE(sessions->sessions[0].id, 1);
    QCOMPARE(sessions->sessions[0].name, QStringLiteral("a"));
    QCOMPARE(sessions->sessions[1].id, 2);
    QCOMPARE(sessions->sessions[2].name, QStringLiteral("/"));
}

void TestRemoteHub::sessionNumbersAreNeverGivenTwice()
{
    HubFixture f;
    QCOMPARE(f.hub->sessionID(QStringLiteral("/a")), 1);
    QCOMPARE(f.hub->sessionID(QStringLiteral("/b")), 2);
    f.hub->sessionClosed(QStringLiteral("/a"));
    // Closing /a retires number 1, so the same path gets the next unused number, 3. /b keeps 2.
    QCOMPARE(f.hub->sessionID(QStringLiteral("/a")), 3);
    QCOMPARE(f.hub->sessionID(QStringLiteral("/b")), 2);
    // Output while nobody is attached gives no number to a new path.
    f.hub->output(QStringLiteral("/new"), "x");
    // /new got no number from the output, so the next new path, /c, gets 4.
    QCOMPARE(f.hub->sessionID(QStringLiteral("/c")), 4);
}

void TestRemoteHub::subscribeGivesSnapshotThenLiveOutput()
{
    HubFixture f;
    f.attach(lan1);
    f.take(lan1);
    f.request(RemoteOutbound::Subscribe{1}, lan1);
    f.hub->output(QStringLiteral("/a"), "live");
    f.hub->output(QStringLiteral("/b"), "not watched");
    f.hub->output(QStringLiteral("/a"), {});
    // The snapshot comes first, and the fake screen text includes the width, 80. It is followed
    // only by /a's non-empty output; /b's output and the empty chunk send nothing.
    QCOMPARE(f.take(lan1), (QList<RemoteInbound>{RemoteInbound::Snapshot{1, "screen of /a at 80"},
                                                 RemoteInbound::Output{1, "live"}}));

    // An unknown number changes nothing; another session replaces the watched one.
    f.request(RemoteOutbound::Subscribe{99}, lan1);
    // Subscribing to the unknown session 99 leaves session 1 watched.
    QCOMPARE(f.hub->watching(lan1), std::optional<qint64>(1));
    f.request(RemoteOutbound::Subscribe{2}, lan1);
    f.take(lan1);
    f.hub->output(QStringLiteral("/a"), "old");
    f.hub->output(QStringLiteral("/b"), "new");
    // After switching to session 2, /a's output no longer reaches this client.
    QCOMPARE(f.take(lan1), (QList<RemoteInbound>{RemoteInbound::Output{2, "new"}}));
}

void TestRemoteHub::outputIsSealedOnceForAllWatchers()
{
    HubFixture f;
    for (const RemoteClientKey key : {lan1, lan2}) {
        f.attach(key);
        f.request(RemoteOutbound::Subscribe{1}, key);
        // The wire is cleared so that only the output box is compared below.
        f.wire[key].clear();
    }
    f.hub->output(QStringLiteral("/a"), "live");
    // One box for every watcher: the same sealed text, opened by each.
    QCOMPARE(f.wire[lan1].size(), 1);
    // Both clients got identical text, so the box was sealed once and the same copy was sent to
    // each watcher.
    QCOMPARE(f.wire[lan1], f.wire[lan2]);
    QCOMPARE(f.take(lan2), (QList<RemoteInbound>{RemoteInbound::Output{1, "live"}}));
}

void TestRemoteHub::inputGoesToTheSourceOnly()
{
    HubFixture f;
    f.attach(lan1);
    f.take(lan1);
    f.request(RemoteOutbound::Input{2, "ls\r"}, lan1);
    // There is no session 7, so this input is dropped. Neither input produces a reply.
    f.request(RemoteOutbound::Input{7, "rm -rf ~\r"}, lan1);
    QCOMPARE(f.terminals.inputs,
             (QList<QPair<QString, QByteArray>>{{QStringLiteral("/b"), "ls\r"}}));
    QVERIFY(f.take(lan1).isEmpty());
}

void TestRemoteHub::resizeBounds_data()
{
    QTest::addColumn<qint64>("cols");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<bool>("carried");
    // The bounds are inclusive: 20 to 1000 columns and 5 to 500 rows. Each refused row is one step
    // past an edge, except the two extremes at the end.
    QTest::newRow("smallest allowed") << qint64(20) << qint64(5) << true;
    QTest::newRow("largest allowed") << qint64(1000) << qint64(500) << true;
    QTest::newRow("too narrow") << qint64(19) << qint64(24) << false;
    QTest::newRow("too short") << qint64(80) << qint64(4) << false;
    QTest::newRow("too wide") << qint64(1001) << qint64(24) << false;
    QTest::newRow("too tall") << qint64(80) << qint64(501) << false;
    QTest::newRow("absurd") << qint64(1) << qint64(1) << false;
    QTest::newRow("huge") << qint64(1) << (qint64(1) << 40) << false;
}

void TestRemoteHub::resizeBounds()
{
    QFETCH(qint64, cols);
    QFETCH(qint64, rows);
    QFETCH(bool, carried);
    HubFixture f;
    f.attach(lan1);
    f.take(lan1);
    f.request(RemoteOutbound::Resize{1, cols, rows}, lan1);
    // On a carried resize, the only client, which watches nothing, gets just the session list.
    QCOMPARE(f.terminals.resizes.size(), carried ? 1 : 0);
    // A refused size leaves no trace on any client either.
    QCOMPARE(f.take(lan1).size(), carried ? 1 : 0);
}

void TestRemoteHub::resizeAndRestoreFollowUp()
{
    HubFixture f;
    f.attach(lan1);
    f.attach(lan2);
    f.request(RemoteOutbound::Subscribe{1}, lan1);
    f.take(lan1);
    f.take(lan2);

    // The watcher gets the list and a fresh snapshot; the other client the list only.
    f.request(RemoteOutbound::Resize{1, 40, 20}, lan1);
    QCOMPARE(f.terminals.resizes, QStringList{QStringLiteral("/a 40x20")});
    const auto watcher = f.take(lan1);
    QCOMPARE(watcher.size(), 2);
    // The list entry shows the new width, and the fresh snapshot is taken at 40 columns.
    QCOMPARE(watcher[0].as<RemoteInbound::Sessions>()->sessions[0].cols, 40);
    QCOMPARE(watcher[1], RemoteInbound(RemoteInbound::Snapshot{1, "screen of /a at 40"}));
    QCOMPARE(f.take(lan2).size(), 1);

    // Resizing a session one does not watch gives the list only.
    f.request(RemoteOutbound::Resize{1, 50, 20}, lan2);
    QCOMPARE(f.take(lan2).size(), 1);
    // lan1 watches session 1 but receives only the list, because the snapshot goes only to a
    // requester that watches the session.
    QCOMPARE(f.take(lan1).size(), 1);

    f.request(RemoteOutbound::RestoreSize{1}, lan1);
    f.request(RemoteOutbound::RestoreSize{42}, lan1);
    QCOMPARE(f.terminals.restores, QStringList{QStringLiteral("/a")});
    // Restoring session 1 gives the watcher a list and a snapshot; the unknown session 42 restores
    // nothing and sends nothing.
    QCOMPARE(f.take(lan1).size(), 2);
}

void TestRemoteHub::sessionEndReachesEveryClient()
{
    HubFixture f;
    f.attach(lan1);
    f.attach(lan2);
    f.request(RemoteOutbound::Subscribe{1}, lan1);
    f.take(lan1);
    f.take(lan2);
    // /a is removed from the source first, so the list sent after Exit holds only /b.
    f.terminals.remove(QStringLiteral("/a"));
    f.hub->sessionClosed(QStringLiteral("/a"));
    // A path that never had a number sends nothing.
    f.hub->sessionClosed(QStringLiteral("/never listed"));
    for (const RemoteClientKey key : {lan1, lan2}) {
        const auto got = f.take(key);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0], RemoteInbound(RemoteInbound::Exit{1}));
        QCOMPARE(got[1].as<RemoteInbound::Sessions>()->sessions.size(), 1);
    }
    // The watcher of the closed session is left watching nothing.
    QCOMPARE(f.hub->watching(lan1), std::nullopt);
}

void TestRemoteHub::fileRequests()
{
    HubFixture f;
    f.files.sections = {RemoteShelfSection{
        QStringLiteral("places"),
        QStringLiteral("Places"),
        {RemoteShelfItem{QStringLiteral("/home/me"), QStringLiteral("me"), true, {}}}}};
    const RemoteEntry entry{QStringLiteral("a.txt"), QStringLiteral("/home/me/a.txt"), false, 3, 0};
    f.files.folders[QStringLiteral("/home/me")] = {entry};
    f.attach(lan1);
    f.take(lan1);
    f.request(RemoteOutbound::Shelf{}, lan1);
    f.request(RemoteOutbound::List{QStringLiteral("/home/me")}, lan1);
    // The fake has no /root folder, so this request gets ListingFailed.
    f.request(RemoteOutbound::List{QStringLiteral("/root")}, lan1);
    f.request(RemoteOutbound::Reveal{QStringLiteral("/home/me/a.txt")}, lan1);
    // Reveal and Ping send no reply; only four answers are expected.
    f.request(RemoteOutbound::Ping{}, lan1);
    f.request(RemoteOutbound::Preview{QStringLiteral("/home/me/a.txt")}, lan1);
    // Previews are answered later: the fake holds each request until answerPreviews releases it.
    f.files.answerPreviews();
    QCOMPARE(f.take(lan1),
             (QList<RemoteInbound>{RemoteInbound::Shelf{f.files.sections},
                                   RemoteInbound::Listing{QStringLiteral("/home/me"), {entry}},
                                   RemoteInbound::ListingFailed{QStringLiteral("/root"),
                                                                QStringLiteral("開けません")},
                                   RemoteInbound::PreviewText{QStringLiteral("/home/me/a.txt"),
                                                              QStringLiteral("text"), false}}));
    QCOMPARE(f.files.reveals, QStringList{QStringLiteral("/home/me/a.txt")});
}

void TestRemoteHub::lateOrSourcelessPreviews()
{
    HubFixture f;
    f.attach(lan1);
    f.take(lan1);
    f.request(RemoteOutbound::Preview{QStringLiteral("/x")}, lan1);
    f.hub->detach(lan1);
    f.files.answerPreviews();
    // The client detached before its preview was answered, so the answer goes nowhere.
    QVERIFY(f.wire[lan1].isEmpty());

    // A reply after the hub is gone reaches nobody and does not crash.
    f.attach(lan1);
    f.request(RemoteOutbound::Preview{QStringLiteral("/x")}, lan1);
    // The hub is destroyed while a preview is pending; the answer that follows must not reach a
    // freed hub.
    f.hub.reset();
    f.files.answerPreviews();

    // A hub without terminal or file sources still answers: an empty session list, PreviewFailed
    // for a preview, and an empty shelf.
    RemoteHub bare(QStringLiteral("desk"), RemoteSealer(token), nullptr, nullptr);
    QStringList got;
    bare.attach(lan1, [&](const QByteArray &t) { got.append(QString::fromLatin1(t)); });
    bare.receive(f.seal(RemoteOutbound::Preview{QStringLiteral("/x")}), lan1);
    bare.receive(f.seal(RemoteOutbound::Shelf{}), lan1);
    const auto messages = openAll(token, got);
    // The first message is the Hello, which is not compared here.
    QCOMPARE(messages.size(), 4);
    QCOMPARE(messages[1], RemoteInbound(RemoteInbound::Sessions{}));
    QCOMPARE(messages[2], RemoteInbound(RemoteInbound::PreviewFailed{
                              QStringLiteral("/x"), QStringLiteral("開けません")}));
    QCOMPARE(messages[3], RemoteInbound(RemoteInbound::Shelf{}));
}

void TestRemoteHub::transportsHaveSeparateKeySpaces()
{
    // A relay client may carry the same number as a local-network connection; neither may
    // replace or answer for the other, and losing the relay keeps the local clients.
    HubFixture f;
    const RemoteClientKey local{RemoteTransport::LocalNetwork, 3};
    const RemoteClientKey relayed{RemoteTransport::Relay, 3};
    const RemoteClientKey relayed2{RemoteTransport::Relay, 4};
    QSignalSpy counts(f.hub.get(), &RemoteHub::clientCountChanged);
    f.attach(local);
    f.attach(relayed);
    f.attach(relayed2);
    QCOMPARE(f.hub->clientCount(), 3);
    f.request(RemoteOutbound::Subscribe{1}, local);
    // The relay client with the same number 3 does not share the local client's watch.
    QCOMPARE(f.hub->watching(relayed), std::nullopt);
    f.take(local);
    f.take(relayed);
    f.request(RemoteOutbound::Shelf{}, relayed);
    QVERIFY(f.take(local).isEmpty());
    // The shelf answer goes only to the relay client that asked.
    QCOMPARE(f.take(relayed).size(), 1);

    f.hub->detachAll(RemoteTransport::Relay);
    QCOMPARE(f.hub->clientCount(), 1);
    // The last count signal carries the count left after the relay clients were dropped.
    QCOMPARE(counts.last().first().value<qsizetype>(), 1);
    QVERIFY(f.hub->hasClient(local));
    f.hub->output(QStringLiteral("/a"), "still here");
    QCOMPARE(f.take(local), (QList<RemoteInbound>{RemoteInbound::Output{1, "still here"}}));
}

void TestRemoteHub::replayedBoxIsRefusedAlsoAfterARestart()
{
    TestSupport::TempTree tree;
    const QString seen = tree.path(QStringLiteral("seen"));
    QString recorded;
    {
        HubFixture f(Remote::Server::replayMemoryInFile(seen));
        f.attach(lan1);
        recorded = f.seal(RemoteOutbound::Input{1, "echo once\r"});
        // The hub is asked for its session list before the input arrives.
        f.hub->sessionList();
        f.hub->receive(recorded, lan1);
        // The second copy of the same box is refused, so the input acts only once.
        f.hub->receive(recorded, lan1);
        QCOMPARE(f.terminals.inputs.size(), 1);
    }
    HubFixture restarted(Remote::Server::replayMemoryInFile(seen));
    restarted.hub->sessionList();
    restarted.hub->receive(recorded, lan1);
    // The new hub reads the same file and refuses the box it already saw.
    QVERIFY(restarted.terminals.inputs.isEmpty());
}

void TestRemoteHub::strangersActButHearNothing()
{
    HubFixture f;
    f.attach(lan1);
    f.take(lan1);
    const RemoteClientKey stranger{RemoteTransport::Relay, 10000};
    // The unattached relay key shares its number with lan1 but not its transport. Its input acts,
    // as the count of 1 below shows, but its subscribe and shelf requests send nothing and it is
    // not counted.
    f.request(RemoteOutbound::Subscribe{1}, stranger);
    f.request(RemoteOutbound::Input{1, "x"}, stranger);
    f.request(RemoteOutbound::Shelf{}, stranger);
    QCOMPARE(f.terminals.inputs.size(), 1);
    QCOMPARE(f.hub->clientCount(), 1);
    QVERIFY(f.take(lan1).isEmpty());
    // Garbage and boxes under another key are dropped without an answer.
    f.hub->receive(QStringLiteral("not sealed"), lan1);
    f.hub->receive(
        RemoteSealer(QStringLiteral("other")).seal(QStringLiteral("{\"type\":\"shelf\"}")), lan1);
    f.hub->receive(f.companionSealer.seal(QStringLiteral("{}")), lan1);
    QVERIFY(f.take(lan1).isEmpty());
    // Attaching a number again replaces the client, which then watches nothing.
    f.request(RemoteOutbound::Subscribe{1}, lan1);
    // Attaching lan1 again replaces the client, which clears its watch without raising the client
    // count.
    f.attach(lan1);
    QCOMPARE(f.hub->watching(lan1), std::nullopt);
    QCOMPARE(f.hub->clientCount(), 1);
}

// Whoever carries the desktop's sealed messages (the relay, or anyone on the local network,
// who is greeted on connecting) may send them back: they are authentic under the pairing
// key, but they prove nothing, ask for nothing and take no room in the replay memory.
void TestRemoteHub::ownMessagesSentBackAreRefused()
{
    const auto memory = std::make_shared<RemoteReplayMemory>();
    HubFixture f(memory);
    QStringList sentToStranger;
    f.hub->attach(
        lan2, [&](const QByteArray &sealed) { sentToStranger.append(QString::fromLatin1(sealed)); },
        RemoteHub::Counting::AfterFirstMessage);
    f.attach(lan1);
    f.take(lan1);
    f.request(RemoteOutbound::Shelf{}, lan1);
    f.request(RemoteOutbound::Subscribe{1}, lan1);
    f.hub->output(QStringLiteral("/a"), "out");
    // The memory size is taken after real traffic, to show that the reflected boxes add nothing to
    // it.
    const qsizetype remembered = memory->size();
    QStringList reflected = std::exchange(f.wire[lan1], {}); // shelf, snapshot, output
    reflected += sentToStranger;                             // hello, sessions
    // Three boxes went to lan1 (shelf, snapshot, output) and two went to lan2 (hello, sessions).
    QCOMPARE(reflected.size(), 5);
    sentToStranger.clear();
    for (const QString &sealed : std::as_const(reflected)) {
        // Each reflected box is sent back by both clients, and every one must be refused without a
        // reply.
        f.hub->receive(sealed, lan2);
        f.hub->receive(sealed, lan1);
    }
    QVERIFY(sentToStranger.isEmpty());
    QVERIFY(f.wire[lan1].isEmpty());
    QVERIFY(!f.hub->isCounted(lan2));
    QCOMPARE(memory->size(), remembered);
    // A real request still counts the stranger once it holds the pairing.
    f.request(RemoteOutbound::Ping{}, lan2);
    // A box sealed by the companion counts the client.
    QVERIFY(f.hub->isCounted(lan2));
}

// With a recorder, a message acts only once its record is kept, in the order messages
// came, however the recorder's answers come back; past the bound, messages are dropped,
// and answers that come after the hub went do nothing.
void TestRemoteHub::messagesActOnceRecordedInOrder()
{
    HubFixture f;
    std::vector<std::function<void()>> kept;
    // The recorder receives one done callback per message; holding them in kept delays each
    // message until its callback is called.
    f.hub->setRecorder([&](std::function<void()> done) { kept.push_back(std::move(done)); });
    f.hub->sessionList();
    f.attach(lan1);
    f.take(lan1);
    f.request(RemoteOutbound::Input{1, "a"}, lan1);
    f.request(RemoteOutbound::Input{1, "b"}, lan1);
    f.request(RemoteOutbound::Shelf{}, lan1);
    f.request(RemoteOutbound::Input{2, "c"}, lan1);
    // The shelf request is recorded too, so there are four records and nothing has acted yet.
    QCOMPARE(kept.size(), size_t(4));
    QVERIFY(f.terminals.inputs.isEmpty());
    QVERIFY(f.take(lan1).isEmpty());
    // Messages act in arrival order, so releasing the second also lets the first act.
    kept[1](); // the second's record is in, and with it the first's
    QCOMPARE(f.terminals.inputs, (QList<QPair<QString, QByteArray>>{{QStringLiteral("/a"), "a"},
                                                                    {QStringLiteral("/a"), "b"}}));
    // The first has already acted, so this call changes nothing.
    kept[0]();
    QCOMPARE(f.terminals.inputs.size(), 2);
    // Releasing the fourth lets the waiting shelf act first, then the input to /b.
    kept[3]();
    QCOMPARE(f.terminals.inputs.size(), 3);
    QCOMPARE(f.take(lan1).size(), 1); // the shelf, answered before the last input
    // Everything has acted already, so this call changes nothing.
    kept[2]();
    QCOMPARE(f.terminals.inputs.size(), 3);

    kept.clear();
    // Five requests more than the bound: only maxUnrecorded reach the recorder and the rest are
    // dropped.
    for (qsizetype i = 0; i < RemoteHub::maxUnrecorded + 5; ++i)
        f.request(RemoteOutbound::Input{1, "x"}, lan1);
    QCOMPARE(qsizetype(kept.size()), RemoteHub::maxUnrecorded);
    // Releasing the last record lets every earlier one act in order.
    kept.back()();
    QCOMPARE(f.terminals.inputs.size(), 3 + RemoteHub::maxUnrecorded);
    f.request(RemoteOutbound::Input{1, "late"}, lan1);
    // The late input's record is still pending when the hub is destroyed.
    f.hub.reset();
    kept.back()();
    // Calling its done callback after the hub is gone acts on nothing.
    QCOMPARE(f.terminals.inputs.size(), 3 + RemoteHub::maxUnrecorded);
}

VEL_TEST_MAIN_CORE(TestRemoteHub)
#include "test_remote_hub.moc"
