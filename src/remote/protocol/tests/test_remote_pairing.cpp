/*
 * Checks RemotePairing's link form. url() writes a connect link holding only the query members
 * that apply. fromUrl reads such links back: it tolerates surrounding whitespace, an older scheme,
 * empty pieces, unknown keys and repeated keys, and refuses other schemes, incomplete endpoints,
 * bad ports and malformed escapes. Any pairing written by url() must read back equal, and the
 * keyed JSON form must round trip and refuse a missing member.
 */
#include "remote_protocol/remote_pairing.h"

#include "testsupport/test_main.h"

using namespace Remote::Protocol;

Q_DECLARE_METATYPE(Remote::Protocol::RemotePairing)

namespace {

// Every field is set, in the order host, port, token, room, relay, name. The relay and the name
// hold characters that must be percent-encoded: ':', '/', an apostrophe, spaces and a non-ASCII
// letter.
RemotePairing full()
{
    return RemotePairing{QStringLiteral("192.168.1.5"),
                         50123,
                         QStringLiteral("Tok3n"),
                         QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
                         QStringLiteral("wss://relay.example:8443/base"),
                         QStringLiteral("Ana's Desk ü")};
}

} // namespace

class TestRemotePairing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesOnlyWhatApplies_data();
    void writesOnlyWhatApplies();
    void roundTrip_data();
    void roundTrip();
    void reads_data();
    void reads();
    void rejects_data();
    void rejects();
    void keyedForm();
};

void TestRemotePairing::writesOnlyWhatApplies_data()
{
    QTest::addColumn<RemotePairing>("pairing");
    QTest::addColumn<QString>("link");
    // Members are written in field order; reserved characters become %XX, and the non-ASCII letter
    // becomes its UTF-8 bytes (%C3%BC).
    QTest::newRow("everything")
        << full()
        << QStringLiteral(
               "velmora://connect?host=192.168.1.5&port=50123&token=Tok3n"
               "&room=abcdefghijklmnopqrstuvwxyz&relay=wss%3A%2F%2Frelay.example%3A8443%2Fbase"
               "&name=Ana%27s%20Desk%20%C3%BC");
    // Port 0 suppresses the host, and an empty relay suppresses the room even though the room is
    // still set; with no name, only the token is left.
    RemotePairing noPort = full();
    noPort.port = 0;
    noPort.relay.clear();
    noPort.name.clear();
    QTest::newRow("host without port, no relay")
        << noPort << QStringLiteral("velmora://connect?token=Tok3n");
    RemotePairing roomOnly = full();
    roomOnly.relay.clear();
    roomOnly.host.clear();
    // The room is still present but is not written, because no relay goes with it; the name is
    // written on its own.
    QTest::newRow("room without relay")
        << roomOnly << QStringLiteral("velmora://connect?token=Tok3n&name=Ana%27s%20Desk%20%C3%BC");
    // An empty token is still written as "token=", although fromUrl refuses it (see rejects), so
    // this link does not read back.
    QTest::newRow("empty token") << RemotePairing{QStringLiteral("h"), 1, {}, {}, {}, {}}
                                 << QStringLiteral("velmora://connect?host=h&port=1&token=");
}

void TestRemotePairing::writesOnlyWhatApplies()
{
    QFETCH(RemotePairing, pairing);
    QFETCH(QString, link);
    QCOMPARE(pairing.url(), link);
}

void TestRemotePairing::roundTrip_data()
{
    QTest::addColumn<RemotePairing>("pairing");
    QTest::newRow("everything") << full();
    // A local pairing needs only a host, a non-zero port and a token; port 1 is the smallest
    // accepted.
    QTest::newRow("local only") << RemotePairing{
        QStringLiteral("10.0.0.7"), 1, QStringLiteral("t"), {}, {}, {}};
    // The token and the name hold '/', '+', '=', '&' and '%', which must be escaped so that they
    // do not split the query or change meaning on the way back.
    QTest::newRow("relay only") << RemotePairing{{},
                                                 0,
                                                 QStringLiteral("t/+="),
                                                 QStringLiteral("r"),
                                                 QStringLiteral("ws://x"),
                                                 QStringLiteral("名前 と+記号&=%")};
}

void TestRemotePairing::roundTrip()
{
    QFETCH(RemotePairing, pairing);
    QCOMPARE(RemotePairing::fromUrl(pairing.url()), std::optional(pairing));
}

void TestRemotePairing::reads_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<RemotePairing>("expected");
    const RemotePairing local{QStringLiteral("h"), 80, QStringLiteral("t"), {}, {}, {}};
    // Whitespace around the link, including a trailing newline, is trimmed before parsing.
    QTest::newRow("surrounding white space")
        << QStringLiteral("  velmora://connect?host=h&port=80&token=t\n") << local;
    // The older scheme prefix is still accepted and yields the same pairing.
    QTest::newRow("older prefix") << QStringLiteral("tessaline://connect?host=h&port=80&token=t")
                                  << local;
    // Empty pieces from doubled or trailing '&' are skipped, and an unknown key is ignored,
    // although its escapes must still be valid (see rejects).
    QTest::newRow("empty pieces and unknown keys")
        << QStringLiteral("velmora://connect?&&host=h&x=%41&port=80&&token=t&") << local;
    // For a repeated key, the later value replaces the earlier one.
    QTest::newRow("second host wins")
        << QStringLiteral("velmora://connect?host=a&host=h&port=80&token=t") << local;
    // The port is unescaped before it is parsed, so "%2B0080" becomes "+0080" and then 80.
    QTest::newRow("port with plus sign and leading zeros")
        << QStringLiteral("velmora://connect?host=h&port=%2B0080&token=t") << local;
    // Only the first '=' splits key from value, so "a+b%2Bc=d%3d" reads as "a b+c=d="; lowercase
    // hex escapes are accepted.
    QTest::newRow("plus is a space, %2B a plus, = in value")
        << QStringLiteral("velmora://connect?host=h&port=80&token=a+b%2Bc=d%3d")
        << RemotePairing{QStringLiteral("h"), 80, QStringLiteral("a b+c=d="), {}, {}, {}};
    QTest::newRow("relay only")
        << QStringLiteral("velmora://connect?token=t&room=r&relay=ws%3a//x")
        << RemotePairing{{}, 0, QStringLiteral("t"), QStringLiteral("r"), QStringLiteral("ws://x"),
                         {}};
}

void TestRemotePairing::reads()
{
    QFETCH(QString, link);
    QFETCH(RemotePairing, expected);
    QCOMPARE(RemotePairing::fromUrl(link), std::optional(expected));
}

void TestRemotePairing::rejects_data()
{
    QTest::addColumn<QString>("link");
    // The scheme is compared case-sensitively.
    QTest::newRow("scheme in capitals")
        << QStringLiteral("VELMORA://connect?host=h&port=80&token=t");
    QTest::newRow("other scheme") << QStringLiteral("https://connect?host=h&port=80&token=t");
    // A host counts only together with a port; a host without a port makes the link unusable.
    QTest::newRow("host without port") << QStringLiteral("velmora://connect?host=h&token=t");
    QTest::newRow("empty token") << QStringLiteral("velmora://connect?host=h&port=80&token=");
    // A link needs either a host with a port or a room with a relay; a token alone gives nothing
    // to connect to.
    QTest::newRow("token only") << QStringLiteral("velmora://connect?token=t");
    QTest::newRow("room without relay") << QStringLiteral("velmora://connect?token=t&room=r");
    // Every non-empty piece must contain '=', so a bare flag fails the whole link.
    QTest::newRow("piece without equals")
        << QStringLiteral("velmora://connect?host=h&port=80&token=t&flag");
    QTest::newRow("empty port") << QStringLiteral("velmora://connect?host=h&port=&token=t");
    // Ports above the 16-bit range are refused, and so is a digit string long enough to overflow
    // any integer type.
    QTest::newRow("port 70000") << QStringLiteral("velmora://connect?host=h&port=70000&token=t");
    QTest::newRow("port with a letter")
        << QStringLiteral("velmora://connect?host=h&port=8o&token=t");
    QTest::newRow("port far too long")
        << QStringLiteral("velmora://connect?host=h&port=99999999999999999999999&token=t");
    // A '%' must be followed by two hex digits, even under a key the reader otherwise ignores.
    QTest::newRow("percent and one character")
        << QStringLiteral("velmora://connect?host=h&port=80&token=t%4");
    QTest::newRow("percent not hex")
        << QStringLiteral("velmora://connect?host=h&port=80&token=t%zz");
    QTest::newRow("bad escape under unknown key")
        << QStringLiteral("velmora://connect?host=h&port=80&token=t&q=%");
    // Escapes are decoded as UTF-8, and an invalid byte sequence refuses the link.
    QTest::newRow("not utf-8") << QStringLiteral("velmora://connect?host=h&port=80&token=t%FF");
    // A link of over 20000 characters is refused for its length alone.
    QTest::newRow("oversized") << QStringLiteral("velmora://connect?host=h&port=80&token=") +
                                      QString(20000, QLatin1Char('a'));
}

void TestRemotePairing::rejects()
{
    QFETCH(QString, link);
    QVERIFY(!RemotePairing::fromUrl(link));
}

void TestRemotePairing::keyedForm()
{
    // Unlike a link, the keyed form demands every member; a missing name fails it even though
    // links may leave the name out.
    QCOMPARE(RemotePairing::fromKeyedJson(full().toKeyedJson()), std::optional(full()));
    QJsonObject noName = full().toKeyedJson();
    noName.remove(QLatin1String("name"));
    QVERIFY(!RemotePairing::fromKeyedJson(noName));
}

VEL_TEST_MAIN_CORE(TestRemotePairing)
#include "test_remote_pairing.moc"
