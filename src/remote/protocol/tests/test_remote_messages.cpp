/*
 * Checks the remote protocol's JSON messages in both directions. Every RemoteInbound and
 * RemoteOutbound variant is encoded and then decoded, through both the QString path and the UTF-8
 * path, and must compare equal to what went in. Malformed, mistyped or oversized text must decode
 * to an empty optional. Other cases pin down the exact wire member names, the defaults filled in
 * for absent members, whether a bad array element drops only itself or the whole message, and the
 * separate keyed JSON form. Each _data slot adds rows, and its paired slot runs once per row,
 * reading the row with QFETCH.
 */
#include "remote_protocol/remote_limits.h"
#include "remote_protocol/remote_messages.h"

#include "testsupport/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Remote::Protocol;

// Lets the message variants be used as QTest column types; addColumn and QFETCH need a registered
// metatype.
Q_DECLARE_METATYPE(Remote::Protocol::RemoteInbound)
Q_DECLARE_METATYPE(Remote::Protocol::RemoteOutbound)

namespace {

// fromJson gives a null document on a parse error, and object() of that is empty, so a bad
// encoding shows up as missing keys rather than a crash.
QJsonObject objectOf(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Every field differs from the decoder's defaults (see inboundDefaults: 80x24, all flags false,
// "idle"), so a round trip that dropped any member would fail. The name is the last path segment,
// so "/b/c" gives "c".
RemoteSessionMeta session(qint64 id, const QString &path)
{
    return RemoteSessionMeta{id,   path, path.section(QLatin1Char('/'), -1), 120, 40, true,
                             true, true, QStringLiteral("waiting"),          true};
}

} // namespace

class TestRemoteMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inboundRoundTrip_data();
    void inboundRoundTrip();
    void outboundRoundTrip_data();
    void outboundRoundTrip();
    void inboundWireMembers();
    void helloHostAndPortOnlyTogether();
    void inboundRejects_data();
    void inboundRejects();
    void outboundRejects_data();
    void outboundRejects();
    void inboundDefaults();
    void listingEntries();
    void shelfItems();
    void inputWithEmptyData();
    void oversizedTextIsRefused();
    void keyedFormRoundTrip();
};

void TestRemoteMessages::inboundRoundTrip_data()
{
    QTest::addColumn<RemoteInbound>("message");
    // The length is given explicitly because the literal starts with a NUL, which would end a
    // plain C-string constructor at zero bytes. The high bytes and control bytes check that binary
    // payloads survive base64 intact.
    const QByteArray binary("\x00\x01\xfe\xff\x1b[2J", 8);
    RemoteShelfItem child{QStringLiteral("/w/a/b"), QStringLiteral("b"), false, {}};
    // A parent holding a child exercises recursive encoding of children; the child is not a
    // directory, so a flag lost in the nesting would show.
    RemoteShelfItem item{QStringLiteral("/w/a"), QStringLiteral("Alpha"), true, {child}};
    QTest::newRow("hello") << RemoteInbound(
        RemoteInbound::Hello{QStringLiteral("Desk"), 1, QStringLiteral("192.168.1.5"), 50123});
    // An empty host with port 0 leaves both members off the wire (see
    // helloHostAndPortOnlyTogether), and the non-ASCII name checks UTF-8 handling.
    QTest::newRow("hello without address")
        << RemoteInbound(RemoteInbound::Hello{QStringLiteral("デスク"), 1, {}, 0});
    QTest::newRow("sessions") << RemoteInbound(RemoteInbound::Sessions{
        {session(1, QStringLiteral("/a")), session(2, QStringLiteral("/b/c"))}});
    QTest::newRow("sessions empty") << RemoteInbound(RemoteInbound::Sessions{});
    QTest::newRow("snapshot") << RemoteInbound(RemoteInbound::Snapshot{3, binary});
    QTest::newRow("output") << RemoteInbound(RemoteInbound::Output{4, binary});
    // Empty data must round trip as an empty array, whereas data that is missing altogether is
    // rejected (the "output without data" row).
    QTest::newRow("output empty") << RemoteInbound(RemoteInbound::Output{4, {}});
    // A negative id must survive unchanged.
    QTest::newRow("exit") << RemoteInbound(RemoteInbound::Exit{-7});
    QTest::newRow("shelf") << RemoteInbound(RemoteInbound::Shelf{
        {RemoteShelfSection{QStringLiteral("pinned"), QStringLiteral("Pins"), {item}}}});
    // Entry paths are not written on the wire, yet these round trip because the decoder rebuilds
    // each one from the listing path and the entry name. An mtime of .25 is exact in a double, so
    // the comparison can be exact.
    QTest::newRow("listing") << RemoteInbound(RemoteInbound::Listing{
        QStringLiteral("/Users/me"),
        {RemoteEntry{QStringLiteral("a.txt"), QStringLiteral("/Users/me/a.txt"), false, 12,
                     1700000000.25},
         RemoteEntry{QStringLiteral("dir"), QStringLiteral("/Users/me/dir"), true, 0, 0}}});
    QTest::newRow("listing failed") << RemoteInbound(
        RemoteInbound::ListingFailed{QStringLiteral("/x"), QStringLiteral("開けません")});
    // Quotes, a newline and a tab all need JSON escaping and must come back unchanged.
    QTest::newRow("preview text") << RemoteInbound(RemoteInbound::PreviewText{
        QStringLiteral("/x.md"), QStringLiteral("line \"one\"\n\ttwo"), true});
    QTest::newRow("preview image")
        << RemoteInbound(RemoteInbound::PreviewImage{QStringLiteral("/x.jpg"), binary});
    QTest::newRow("preview failed") << RemoteInbound(
        RemoteInbound::PreviewFailed{QStringLiteral("/y"), QStringLiteral("too big")});
}

void TestRemoteMessages::inboundRoundTrip()
{
    QFETCH(RemoteInbound, message);
    const QString json = message.encoded();
    const auto decoded = RemoteInbound::decode(json);
    QVERIFY(decoded);
    QCOMPARE(*decoded, message);
    // The UTF-8 byte path must agree with the QString path for the same message.
    QCOMPARE(RemoteInbound::decodeUtf8(message.encodedUtf8()), std::optional(message));
}

void TestRemoteMessages::outboundRoundTrip_data()
{
    QTest::addColumn<RemoteOutbound>("message");
    QTest::newRow("subscribe") << RemoteOutbound(RemoteOutbound::Subscribe{5});
    // The data carries a carriage return and a control byte, so it goes through base64 rather than
    // through text.
    QTest::newRow("input") << RemoteOutbound(RemoteOutbound::Input{5, QByteArray("ls -la\r\x03")});
    QTest::newRow("resize") << RemoteOutbound(RemoteOutbound::Resize{5, 100, 30});
    QTest::newRow("restore size") << RemoteOutbound(RemoteOutbound::RestoreSize{5});
    // A path with a space and a non-ASCII letter must survive JSON string escaping.
    QTest::newRow("list") << RemoteOutbound(RemoteOutbound::List{QStringLiteral("/a b/ü")});
    QTest::newRow("reveal") << RemoteOutbound(RemoteOutbound::Reveal{QStringLiteral("/r")});
    QTest::newRow("preview") << RemoteOutbound(RemoteOutbound::Preview{QStringLiteral("/p")});
    // Member-less requests encode only their "type"; see the exact ping text checked in
    // inboundWireMembers.
    QTest::newRow("ping") << RemoteOutbound(RemoteOutbound::Ping{});
    QTest::newRow("shelf") << RemoteOutbound(RemoteOutbound::Shelf{});
}

void TestRemoteMessages::outboundRoundTrip()
{
    QFETCH(RemoteOutbound, message);
    QCOMPARE(RemoteOutbound::decode(message.encoded()), std::optional(message));
    QCOMPARE(RemoteOutbound::decodeUtf8(message.encodedUtf8()), std::optional(message));
}

void TestRemoteMessages::inboundWireMembers()
{
    // The wire names differ from the record fields: "dir", "mtime", "cut"; an entry's
    // path is not written, and an item without children has no "children".
    const QJsonObject listing = objectOf(
        RemoteInbound(RemoteInbound::Listing{
                          QStringLiteral("/d"),
                          {RemoteEntry{QStringLiteral("f"), QStringLiteral("/d/f"), true, 9, 1.5}}})
            .encoded());
    // QJsonObject keeps keys sorted, so the key lists below are alphabetical rather than in
    // writing order.
    QCOMPARE(listing.value(QLatin1String("type")).toString(), QStringLiteral("listing"));
    const QJsonObject entry = listing.value(QLatin1String("entries")).toArray().at(0).toObject();
    // The entry path "/d/f" is absent, and the directory flag appears as "dir".
    QCOMPARE(entry.keys(), (QStringList{QStringLiteral("dir"), QStringLiteral("mtime"),
                                        QStringLiteral("name"), QStringLiteral("size")}));
    QCOMPARE(entry.value(QLatin1String("mtime")).toDouble(), 1.5);

    const QJsonObject shelf = objectOf(
        RemoteInbound(RemoteInbound::Shelf{{RemoteShelfSection{
                          QStringLiteral("k"),
                          QStringLiteral("t"),
                          {RemoteShelfItem{QStringLiteral("/i"), QStringLiteral("i"), true, {}}}}}})
            .encoded());
    const QJsonObject item = shelf.value(QLatin1String("sections"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QLatin1String("items"))
                                 .toArray()
                                 .at(0)
                                 .toObject();
    // An item with an empty child list writes no "children" member at all.
    QCOMPARE(item.keys(),
             (QStringList{QStringLiteral("dir"), QStringLiteral("name"), QStringLiteral("path")}));

    const QJsonObject text = objectOf(
        RemoteInbound(RemoteInbound::PreviewText{QStringLiteral("/t"), QStringLiteral("x"), true})
            .encoded());
    QCOMPARE(text.value(QLatin1String("type")).toString(), QStringLiteral("preview_text"));
    QCOMPARE(text.value(QLatin1String("cut")).toBool(), true);

    const QJsonObject sessions = objectOf(
        RemoteInbound(RemoteInbound::Sessions{{session(1, QStringLiteral("/a"))}}).encoded());
    // All ten session fields are written, even those equal to the reader's defaults.
    QCOMPARE(sessions.value(QLatin1String("sessions")).toArray().at(0).toObject().size(), 10);

    // Compact JSON with sorted keys makes the exact text predictable: "id" comes before "type".
    QCOMPARE(RemoteOutbound(RemoteOutbound::RestoreSize{2}).encoded(),
             QStringLiteral("{\"id\":2,\"type\":\"restore_size\"}"));
    QCOMPARE(RemoteOutbound(RemoteOutbound::Ping{}).encoded(),
             QStringLiteral("{\"type\":\"ping\"}"));
    // The writer checks nothing: a resize to zero columns is written as it is.
    QCOMPARE(objectOf(RemoteOutbound(RemoteOutbound::Resize{1, 0, 5}).encoded())
                 .value(QLatin1String("cols"))
                 .toInt(-1),
             0);
}

// host and port are written only as a pair: both must be set, meaning a non-empty host and a
// non-zero port, or neither is written.
void TestRemoteMessages::helloHostAndPortOnlyTogether()
{
    const auto members = [](const RemoteInbound::Hello &hello) {
        return objectOf(RemoteInbound(hello).encoded()).keys();
    };
    const QStringList withAddress{QStringLiteral("host"), QStringLiteral("name"),
                                  QStringLiteral("port"), QStringLiteral("type"),
                                  QStringLiteral("version")};
    const QStringList without{QStringLiteral("name"), QStringLiteral("type"),
                              QStringLiteral("version")};
    // Any non-zero port counts; 1 is enough to emit the pair.
    QCOMPARE(members({QStringLiteral("M"), 1, QStringLiteral("10.0.0.2"), 1}), withAddress);
    QCOMPARE(members({QStringLiteral("M"), 1, QString(), 50123}), without);
    QCOMPARE(members({QStringLiteral("M"), 1, QStringLiteral("10.0.0.2"), 0}), without);
}

void TestRemoteMessages::inboundRejects_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("empty object") << QStringLiteral("{}");
    // The top level must be a JSON object; an array is refused even if its element would be valid.
    QTest::newRow("array") << QStringLiteral("[{\"type\":\"exit\",\"id\":1}]");
    // "type" must be a string; a number is not matched against any name.
    QTest::newRow("numeric type") << QStringLiteral("{\"type\":3}");
    QTest::newRow("unknown type") << QStringLiteral("{\"type\":\"boom\"}");
    QTest::newRow("not json") << QStringLiteral("hello");
    QTest::newRow("empty text") << QString();
    QTest::newRow("sessions without array") << QStringLiteral("{\"type\":\"sessions\"}");
    // Ids must be integral JSON numbers: a string is refused, and 1.5 is refused rather than
    // truncated.
    QTest::newRow("exit with string id") << QStringLiteral("{\"type\":\"exit\",\"id\":\"1\"}");
    QTest::newRow("exit with fraction id") << QStringLiteral("{\"type\":\"exit\",\"id\":1.5}");
    // The base64 text has two characters, not a multiple of four, and the strict decoding refuses
    // it instead of guessing the padding.
    QTest::newRow("output bad base64")
        << QStringLiteral("{\"type\":\"output\",\"id\":1,\"data\":\"YQ\"}");
    // Missing data is an error, while an empty data string is accepted (the "output empty" row).
    QTest::newRow("output without data") << QStringLiteral("{\"type\":\"output\",\"id\":1}");
    QTest::newRow("shelf without sections") << QStringLiteral("{\"type\":\"shelf\"}");
    QTest::newRow("listing without path")
        << QStringLiteral("{\"type\":\"listing\",\"entries\":[]}");
    QTest::newRow("listing without entries")
        << QStringLiteral("{\"type\":\"listing\",\"path\":\"/\"}");
    QTest::newRow("preview text without text")
        << QStringLiteral("{\"type\":\"preview_text\",\"path\":\"/\"}");
    QTest::newRow("preview image without data")
        << QStringLiteral("{\"type\":\"preview_image\",\"path\":\"/\"}");
    QTest::newRow("preview failed without path") << QStringLiteral("{\"type\":\"preview_failed\"}");
    // An array that must hold objects and holds anything else is malformed as a whole.
    QTest::newRow("sessions holding a number")
        << QStringLiteral("{\"type\":\"sessions\",\"sessions\":[{\"id\":1,\"path\":\"/\"},2]}");
    QTest::newRow("sessions holding a string")
        << QStringLiteral("{\"type\":\"sessions\",\"sessions\":[\"x\"]}");
    // A null among the sections fails the whole shelf. A non-object inside a section's items drops
    // only that section (see shelfItems).
    QTest::newRow("sections holding null") << QStringLiteral(
        "{\"type\":\"shelf\",\"sections\":[{\"title\":\"T\",\"items\":[]},null]}");
    QTest::newRow("sections holding an array")
        << QStringLiteral("{\"type\":\"shelf\",\"sections\":[[]]}");
    QTest::newRow("entries holding a string") << QStringLiteral(
        "{\"type\":\"listing\",\"path\":\"/\",\"entries\":[{\"name\":\"a\"},\"b\"]}");
}

void TestRemoteMessages::inboundRejects()
{
    QFETCH(QString, json);
    // Both entry points must refuse the same text, so the UTF-8 path cannot be more lenient.
    QVERIFY(!RemoteInbound::decode(json));
    QVERIFY(!RemoteInbound::decodeUtf8(json.toUtf8()));
}

void TestRemoteMessages::outboundRejects_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("empty object") << QStringLiteral("{}");
    QTest::newRow("array") << QStringLiteral("[]");
    QTest::newRow("no type") << QStringLiteral("{\"id\":1}");
    QTest::newRow("numeric type") << QStringLiteral("{\"type\":1}");
    // "hello" is an inbound-only message and is not a request the outbound decoder accepts.
    QTest::newRow("inbound only type") << QStringLiteral("{\"type\":\"hello\"}");
    // The reader demands positive cols and rows, although the writer emits zero unchecked (see
    // inboundWireMembers).
    QTest::newRow("resize zero cols")
        << QStringLiteral("{\"type\":\"resize\",\"id\":1,\"cols\":0,\"rows\":5}");
    QTest::newRow("resize zero rows")
        << QStringLiteral("{\"type\":\"resize\",\"id\":1,\"cols\":5,\"rows\":0}");
    QTest::newRow("resize without rows")
        << QStringLiteral("{\"type\":\"resize\",\"id\":1,\"cols\":5}");
    // An empty path is refused, just like a missing one or a number.
    QTest::newRow("list empty path") << QStringLiteral("{\"type\":\"list\",\"path\":\"\"}");
    QTest::newRow("reveal without path") << QStringLiteral("{\"type\":\"reveal\"}");
    QTest::newRow("preview numeric path") << QStringLiteral("{\"type\":\"preview\",\"path\":5}");
    // The base64 reader accepts no whitespace, so a line break inside the data fails the message.
    QTest::newRow("input with line break")
        << QStringLiteral("{\"type\":\"input\",\"id\":1,\"data\":\"YWJj\\nZA==\"}");
    // Three characters with one '=' is neither a full group nor valid padding.
    QTest::newRow("input bad padding")
        << QStringLiteral("{\"type\":\"input\",\"id\":1,\"data\":\"YQ=\"}");
    // A non-ASCII character in data cannot be base64, so the message is refused.
    QTest::newRow("input non-ascii data")
        << QStringLiteral("{\"type\":\"input\",\"id\":1,\"data\":\"YWJ\u00e9\"}");
    QTest::newRow("subscribe without id") << QStringLiteral("{\"type\":\"subscribe\"}");
    // true is not an integral id, even though JSON booleans are sometimes read as 1.
    QTest::newRow("restore size boolean id")
        << QStringLiteral("{\"type\":\"restore_size\",\"id\":true}");
    // A parse error anywhere, even an unterminated object, yields no message.
    QTest::newRow("truncated json") << QStringLiteral("{\"type\":\"ping\"");
    // The desktop's own shelf message, sent back to it, is no companion's request.
    QTest::newRow("shelf with sections") << QStringLiteral("{\"type\":\"shelf\",\"sections\":[]}");
    // Encoding a real inbound shelf produces a "sections" member, which the outbound reader
    // refuses.
    QTest::newRow("desktop's shelf message")
        << RemoteInbound(RemoteInbound::Shelf{{RemoteShelfSection{
                             QStringLiteral("pinned"), QStringLiteral("Pinned"), {}}}})
               .encoded();
}

void TestRemoteMessages::outboundRejects()
{
    QFETCH(QString, json);
    // Only the QString path is exercised here; the UTF-8 path for outbound messages is covered by
    // the round trip and the size limits.
    QVERIFY(!RemoteOutbound::decode(json));
}

void TestRemoteMessages::inboundDefaults()
{
    // A bare hello reads as an empty name, version 1, no host and port 0; missing members are
    // filled in, not treated as errors.
    const auto hello = RemoteInbound::decode(QStringLiteral("{\"type\":\"hello\"}"));
    QVERIFY(hello);
    QCOMPARE(*hello->as<RemoteInbound::Hello>(), (RemoteInbound::Hello{{}, 1, {}, 0}));

    // A sessions array with one good and one bad element keeps the good one, filled
    // with the defaults; extra members and member order do not matter.
    const auto sessions = RemoteInbound::decode(QStringLiteral(
        "{\"sessions\":[{\"path\":\"/Users/me/src\",\"id\":4,\"extra\":[1]},{\"id\":5},"
        "{\"id\":6,\"path\":\"/\"}],\"type\":\"sessions\",\"z\":null}"));
    // Of the three elements, {"id":5} has no path and is skipped, which leaves two. Unknown
    // members such as "extra" and "z" are ignored.
    QVERIFY(sessions);
    const auto &list = sessions->as<RemoteInbound::Sessions>()->sessions;
    QCOMPARE(list.size(), 2);
    // The kept session takes its name from the last path segment, "src", and defaults to 80x24,
    // all flags false and "idle".
    QCOMPARE(list.at(0),
             (RemoteSessionMeta{4, QStringLiteral("/Users/me/src"), QStringLiteral("src"), 80, 24,
                                false, false, false, QStringLiteral("idle"), false}));
    // For the root path there is no last segment, so the name is "/" itself.
    QCOMPARE(list.at(1).name, QStringLiteral("/"));

    const auto failed =
        RemoteInbound::decode(QStringLiteral("{\"type\":\"listing_failed\",\"path\":\"/p\"}"));
    // A missing message reads as empty instead of failing the listing_failed message.
    QCOMPARE(failed,
             std::optional(RemoteInbound(RemoteInbound::ListingFailed{QStringLiteral("/p"), {}})));
    const auto text = RemoteInbound::decode(QStringLiteral(
        "{\"type\":\"preview_text\",\"path\":\"/p\",\"text\":\"t\",\"cut\":\"yes\"}"));
    // A non-boolean "cut" reads as false instead of rejecting the whole preview.
    QCOMPARE(text, std::optional(RemoteInbound(RemoteInbound::PreviewText{
                       QStringLiteral("/p"), QStringLiteral("t"), false})));
}

void TestRemoteMessages::listingEntries()
{
    // The entries are a.txt, an empty name, d, and one with no name. The empty-named and nameless
    // entries are skipped, leaving two.
    const auto listing = RemoteInbound::decode(
        QStringLiteral("{\"type\":\"listing\",\"path\":\"/Users/me\",\"entries\":["
                       "{\"name\":\"a.txt\"},{\"name\":\"\"},{\"name\":\"d\",\"dir\":true,\"size\":"
                       "12.9,\"mtime\":3.25},"
                       "{\"size\":1}]}"));
    QVERIFY(listing);
    const auto &entries = listing->as<RemoteInbound::Listing>()->entries;
    QCOMPARE(entries.size(), 2);
    // The path is joined from the listing path and the name, and absent dir, size and mtime read
    // as false, 0 and 0.
    QCOMPARE(entries.at(0), (RemoteEntry{QStringLiteral("a.txt"), QStringLiteral("/Users/me/a.txt"),
                                         false, 0, 0}));
    // A fractional size of 12.9 is truncated to 12, while mtime keeps its fraction.
    QCOMPARE(entries.at(1),
             (RemoteEntry{QStringLiteral("d"), QStringLiteral("/Users/me/d"), true, 12, 3.25}));
}

void TestRemoteMessages::shelfItems()
{
    // There are three sections: "T", an untitled one with no items, and "U", whose items include
    // the string "v". Only "T" comes back.
    const auto shelf = RemoteInbound::decode(
        QStringLiteral("{\"type\":\"shelf\",\"sections\":[{\"title\":\"T\",\"items\":["
                       "{\"path\":\"/a/b\",\"children\":[]},{\"path\":\"/"
                       "f\",\"dir\":false,\"children\":[{\"name\":\"x\"},{\"path\":\"/f/g\"}]},"
                       "{\"path\":\"/h\",\"children\":[{\"path\":\"/h/i\"},7]}]},"
                       "{\"items\":[]},{\"title\":\"U\",\"items\":[{\"path\":\"/u\"},\"v\"]}]}"));
    QVERIFY(shelf);
    const auto &sections = shelf->as<RemoteInbound::Shelf>()->sections;
    QCOMPARE(sections.size(), 1);
    // A section without a "kind" member reads with an empty kind.
    QCOMPARE(sections.at(0).kind, QString());
    const auto &items = sections.at(0).items;
    QCOMPARE(items.size(), 3);
    // An item with no "dir" member defaults to a directory, and its name is the last segment of
    // its path.
    QCOMPARE(items.at(0), (RemoteShelfItem{QStringLiteral("/a/b"), QStringLiteral("b"), true, {}}));
    // Children that are not all objects read as no children.
    QCOMPARE(items.at(2), (RemoteShelfItem{QStringLiteral("/h"), QStringLiteral("h"), true, {}}));
    // /f has children [{"name":"x"}, {"path":"/f/g"}]. The pathless child is dropped, and /f/g
    // defaults to a directory named "g".
    QCOMPARE(items.at(1).directory, false);
    QCOMPARE(items.at(1).children,
             (QList<RemoteShelfItem>{{QStringLiteral("/f/g"), QStringLiteral("g"), true, {}}}));

    // Nesting far deeper than any sidebar is cut off instead of recursing without end.
    QString deep = QStringLiteral("{\"path\":\"/leaf\"}");
    // Each pass wraps the previous item in one more level of children, giving 501 levels of items.
    for (int i = 0; i < 500; ++i)
        deep = QStringLiteral("{\"path\":\"/n\",\"children\":[%1]}").arg(deep);
    QVERIFY(RemoteInbound::decode(
        QStringLiteral("{\"type\":\"shelf\",\"sections\":[{\"title\":\"T\",\"items\":[%1]}]}")
            .arg(deep)));
}

void TestRemoteMessages::inputWithEmptyData()
{
    const auto input =
        RemoteOutbound::decode(QStringLiteral("{\"type\":\"input\",\"id\":2,\"data\":\"\"}"));
    // An empty data string is valid input and decodes to empty bytes.
    QCOMPARE(input, std::optional(RemoteOutbound(RemoteOutbound::Input{2, {}})));
    // Unknown members, even nested objects, are ignored, and member order does not matter.
    const auto list = RemoteOutbound::decode(
        QStringLiteral("{\"path\":\"/x\",\"type\":\"list\",\"extra\":{\"a\":1}}"));
    QCOMPARE(list, std::optional(RemoteOutbound(RemoteOutbound::List{QStringLiteral("/x")})));
}

void TestRemoteMessages::oversizedTextIsRefused()
{
    // The frame around the padding adds a fixed number of bytes ({"type":"ping","pad":""} is 24),
    // so padding equal to a cap puts the message just over it.
    const auto padded = [](const char *type, qsizetype padding) -> QByteArray {
        return QByteArray("{\"type\":\"") + type + "\",\"pad\":\"" + QByteArray(padding, 'a') +
               "\"}";
    };
    QVERIFY(!RemoteInbound::decodeUtf8(padded("hello", RemoteLimits::maxMessageBytes)));
    QVERIFY(!RemoteOutbound::decodeUtf8(padded("ping", RemoteLimits::maxOutboundMessageBytes)));
    // The QString entry point applies the same cap. The text is ASCII, so its Latin-1 length
    // equals its byte length.
    QVERIFY(!RemoteOutbound::decode(
        QString::fromLatin1(padded("ping", RemoteLimits::maxOutboundMessageBytes))));
    // Below the caps the same messages are read.
    QVERIFY(
        RemoteOutbound::decodeUtf8(padded("ping", RemoteLimits::maxOutboundMessageBytes - 100)));
    // The inbound cap is larger: twice the outbound cap plus the frame still reads.
    QVERIFY(RemoteInbound::decodeUtf8(padded("hello", 2 * RemoteLimits::maxOutboundMessageBytes)));
}

// The keyed form is a separate JSON shape with its own member names, such as "directory" and
// "modified", that nests children and must round trip on its own.
void TestRemoteMessages::keyedFormRoundTrip()
{
    const RemoteShelfItem item{QStringLiteral("/a"),
                               QStringLiteral("a"),
                               false,
                               {{QStringLiteral("/a/b"), QStringLiteral("b"), true, {}}}};
    const QJsonObject keyed = toKeyedJson(item);
    QVERIFY(keyed.contains(QLatin1String("directory")));
    QCOMPARE(shelfItemFromKeyedJson(keyed), std::optional(item));
    const RemoteEntry entry{QStringLiteral("n"), QStringLiteral("/n"), true, 5, 2.5};
    QCOMPARE(entryFromKeyedJson(toKeyedJson(entry)), std::optional(entry));
    const auto meta = session(9, QStringLiteral("/s"));
    QCOMPARE(sessionMetaFromKeyedJson(toKeyedJson(meta)), std::optional(meta));
    QJsonObject missing = toKeyedJson(entry);
    // Unlike the wire reader, which fills defaults, the keyed reader demands every member; without
    // "modified" the entry is refused.
    missing.remove(QLatin1String("modified"));
    QVERIFY(!entryFromKeyedJson(missing));
}

VEL_TEST_MAIN_CORE(TestRemoteMessages)
#include "test_remote_messages.moc"
