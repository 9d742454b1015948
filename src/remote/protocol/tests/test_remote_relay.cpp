/*
 * Checks the relay helpers. They read the base relay address from environment variables and build
 * a room's join and host WebSocket URLs under /v1/room/. They also read the small JSON frames the
 * relay exchanges: host-side frames carry a client number "c" with either a payload "d" or an
 * event "ev", and client-side frames report host presence. Text that is not such a JSON object
 * yields an empty optional, so opaque payload text is never taken for an event.
 */
#include "remote_protocol/remote_relay.h"

#include "testsupport/test_main.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Remote::Protocol;
using RemoteRelay::HostEvent;

// Optional event types must be registered to serve as QTest data columns.
Q_DECLARE_METATYPE(std::optional<Remote::Protocol::RemoteRelay::HostEvent>)
Q_DECLARE_METATYPE(std::optional<bool>)

class TestRemoteRelay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void baseAddressFromEnvironment();
    void addresses();
    void addressesThatDoNotParse();
    void hostFrame();
    void hostEvents_data();
    void hostEvents();
    void clientEvents_data();
    void clientEvents();
};

void TestRemoteRelay::baseAddressFromEnvironment()
{
    // With both variables set, the newer one wins, with its trailing space and tab trimmed.
    qputenv("VELMORA_RELAY_URL", "wss://relay.example \t");
    qputenv("TESSALINE_RELAY_URL", "wss://older.example");
    QCOMPARE(RemoteRelay::defaultRelay(), QStringLiteral("wss://relay.example"));
    // A newer variable holding only blanks counts as unset, so the older one is used.
    qputenv("VELMORA_RELAY_URL", "   ");
    QCOMPARE(RemoteRelay::defaultRelay(), QStringLiteral("wss://older.example"));
    qunsetenv("TESSALINE_RELAY_URL");
    qunsetenv("VELMORA_RELAY_URL");
    // No public relay is built in: without a variable there is no relay to reach.
    QCOMPARE(RemoteRelay::defaultRelay(), QString());
    QVERIFY(!RemoteRelay::hostURL(RemoteRelay::defaultRelay(), QStringLiteral("room"),
                                  QStringLiteral("k")));
    QVERIFY(!RemoteRelay::joinURL(RemoteRelay::defaultRelay(), QStringLiteral("room")));

    qputenv("VELMORA_RELAY_URL", "ws://127.0.0.1:9\n");
    // A trailing newline is kept as it is, unlike the space and tab above, and joinURL then
    // refuses the base.
    QCOMPARE(RemoteRelay::defaultRelay(), QStringLiteral("ws://127.0.0.1:9\n"));
    QVERIFY(!RemoteRelay::joinURL(RemoteRelay::defaultRelay(), QStringLiteral("room")));
    qunsetenv("VELMORA_RELAY_URL");
}

void TestRemoteRelay::addresses()
{
    const QString base = QStringLiteral("ws://127.0.0.1:8787");
    // The room goes in the path as /v1/room/<room>/join; hostURL uses /host and adds the key as a
    // "key" query item.
    QCOMPARE(RemoteRelay::joinURL(base, QStringLiteral("abc234"))->toString(),
             QStringLiteral("ws://127.0.0.1:8787/v1/room/abc234/join"));
    QCOMPARE(
        RemoteRelay::hostURL(base, QStringLiteral("abc234"), QStringLiteral("Key9"))->toString(),
        QStringLiteral("ws://127.0.0.1:8787/v1/room/abc234/host?key=Key9"));
    // A base ending in "/" is used as it is.
    QCOMPARE(RemoteRelay::joinURL(base + QLatin1Char('/'), QStringLiteral("r"))->path(),
             QStringLiteral("//v1/room/r/join"));
}

void TestRemoteRelay::addressesThatDoNotParse()
{
    // A space in the room, a newline in the key, or a base that is not a URL makes the URL fail to
    // parse, so no URL is returned.
    QVERIFY(!RemoteRelay::joinURL(QStringLiteral("ws://host"), QStringLiteral("a room")));
    QVERIFY(!RemoteRelay::hostURL(QStringLiteral("ws://host"), QStringLiteral("r"),
                                  QStringLiteral("k\n")));
    QVERIFY(!RemoteRelay::joinURL(QStringLiteral("not an address"), QStringLiteral("r")));
}

void TestRemoteRelay::hostFrame()
{
    const QString frame = RemoteRelay::hostFrame(7, QStringLiteral("T+/="));
    const QJsonObject object = QJsonDocument::fromJson(frame.toUtf8()).object();
    // A host frame has exactly two members: "c" for the client number and "d" for the text, which
    // is kept as it is.
    QCOMPARE(object.size(), 2);
    QCOMPARE(object.value(QLatin1String("c")).toInteger(), 7);
    QCOMPARE(object.value(QLatin1String("d")).toString(), QStringLiteral("T+/="));
    QCOMPARE(HostEvent::fromText(frame),
             std::optional(HostEvent::payload(7, QStringLiteral("T+/="))));
    // Presence frames built by one side read back on the other: open(4) or close(4) for a client,
    // true or false for the host.
    QCOMPARE(HostEvent::fromText(RemoteRelay::clientPresenceFrame(4, true)),
             std::optional(HostEvent::open(4)));
    QCOMPARE(HostEvent::fromText(RemoteRelay::clientPresenceFrame(4, false)),
             std::optional(HostEvent::close(4)));
    QCOMPARE(RemoteRelay::clientEvent(RemoteRelay::hostPresenceFrame(true)), std::optional(true));
    QCOMPARE(RemoteRelay::clientEvent(RemoteRelay::hostPresenceFrame(false)), std::optional(false));
}

void TestRemoteRelay::hostEvents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<HostEvent>>("expected");
    const std::optional<HostEvent> none;
    // The event frames carry "c" plus "ev", in either member order.
    QTest::newRow("open") << QStringLiteral("{\"c\":3,\"ev\":\"open\"}")
                          << std::optional(HostEvent::open(3));
    QTest::newRow("close") << QStringLiteral("{\"ev\":\"close\",\"c\":3}")
                           << std::optional(HostEvent::close(3));
    QTest::newRow("payload") << QStringLiteral("{\"c\":12,\"d\":\"abc=\"}")
                             << std::optional(HostEvent::payload(12, QStringLiteral("abc=")));
    // A string "d" makes the frame a payload even when "ev" is present.
    QTest::newRow("payload wins over event")
        << QStringLiteral("{\"c\":1,\"d\":\"x\",\"ev\":\"close\"}")
        << std::optional(HostEvent::payload(1, QStringLiteral("x")));
    // A "d" that is not a string is ignored, and the frame is read by its "ev".
    QTest::newRow("numeric d falls back to ev")
        << QStringLiteral("{\"c\":1,\"d\":5,\"ev\":\"open\"}") << std::optional(HostEvent::open(1));
    // "c" with neither a string "d" nor a known event word yields no event.
    QTest::newRow("client only") << QStringLiteral("{\"c\":3}") << none;
    QTest::newRow("payload without client") << QStringLiteral("{\"d\":\"x\"}") << none;
    // "c" must be an integral JSON number; a string or a fraction is refused.
    QTest::newRow("client as string") << QStringLiteral("{\"c\":\"3\",\"ev\":\"open\"}") << none;
    QTest::newRow("client with fraction") << QStringLiteral("{\"c\":3.5,\"ev\":\"open\"}") << none;
    // "host" is the client-side event word and is not one of the host-side events.
    QTest::newRow("other event word") << QStringLiteral("{\"c\":3,\"ev\":\"host\"}") << none;
    QTest::newRow("array") << QStringLiteral("[]") << none;
    // Text that is not a JSON object yields no event.
    QTest::newRow("sealed text") << QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=")
                                 << none;
}

void TestRemoteRelay::hostEvents()
{
    QFETCH(QString, text);
    QFETCH(std::optional<HostEvent>, expected);
    QCOMPARE(HostEvent::fromText(text), expected);
}

void TestRemoteRelay::clientEvents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<bool>>("expected");
    // A host frame reports true only for a boolean true "on"; a missing or non-boolean "on" still
    // yields an event, read as false.
    QTest::newRow("on") << QStringLiteral("{\"ev\":\"host\",\"on\":true}") << std::optional(true);
    QTest::newRow("off") << QStringLiteral("{\"on\":false,\"ev\":\"host\"}")
                         << std::optional(false);
    QTest::newRow("without on") << QStringLiteral("{\"ev\":\"host\"}") << std::optional(false);
    QTest::newRow("on as string") << QStringLiteral("{\"ev\":\"host\",\"on\":\"true\"}")
                                  << std::optional(false);
    // Any event word other than "host", non-JSON text, or an array yields no client event.
    QTest::newRow("other word") << QStringLiteral("{\"ev\":\"open\",\"on\":true}")
                                << std::optional<bool>();
    QTest::newRow("sealed text") << QStringLiteral("q83vEjRWeJA=") << std::optional<bool>();
    QTest::newRow("array") << QStringLiteral("[{\"ev\":\"host\"}]") << std::optional<bool>();
}

void TestRemoteRelay::clientEvents()
{
    QFETCH(QString, text);
    QFETCH(std::optional<bool>, expected);
    QCOMPARE(RemoteRelay::clientEvent(text), expected);
}

VEL_TEST_MAIN_CORE(TestRemoteRelay)
#include "test_remote_relay.moc"
