/*
 * Exercises PathCodec's mapping between raw file-name bytes and QString. Decoding and then
 * encoding must give back the original bytes. displayText shows each undecodable byte as U+FFFD,
 * and hasUndecodableBytes flags text that carries such bytes. fileUrl and pathOfUrl carry the same
 * bytes through percent-encoded file URLs. The rows set well-formed UTF-8 against several kinds of
 * malformed input.
 */
#include "platform/path_codec.h"

#include "testsupport/test_main.h"

using namespace Platform;

// Names are bytes: decoding and encoding give back exactly the bytes, so a name that
// is not UTF-8 never turns into another file's name.
class TestPathCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bytesRoundTrip_data();
    void bytesRoundTrip();
    void textRoundTrips();
    void fileUrlsKeepTheBytes();
};

void TestPathCodec::bytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("undecodable");
    QTest::newRow("ASCII") << QByteArray("/tmp/a.txt") << QStringLiteral("/tmp/a.txt") << false;
    QTest::newRow("UTF-8") << QByteArray("/t/\xe5\x90\x8d \xf0\x9f\x98\x80")
                           << QStringLiteral("/t/名 😀") << false;
    // A genuine U+FFFD in a name must not count as undecodable, so the decoded text has to keep it
    // apart from an escaped byte even though both display alike.
    QTest::newRow("real U+FFFD") << QByteArray("bad\xef\xbf\xbd.txt")
                                 << QStringLiteral("bad\uFFFD.txt") << false;
    QTest::newRow("lone byte") << QByteArray("bad\xff.txt") << QStringLiteral("bad\uFFFD.txt")
                               << true;
    QTest::newRow("Latin-1") << QByteArray("caf\xe9") << QStringLiteral("caf\uFFFD") << true;
    // Every bad byte gets its own replacement in the display, so this two-byte cut-off sequence
    // shows two U+FFFD rather than one.
    QTest::newRow("truncated sequence")
        << QByteArray("\xe5\x90") << QStringLiteral("\uFFFD\uFFFD") << true;
    QTest::newRow("overlong slash")
        << QByteArray("a\xc0\xafz") << QStringLiteral("a\uFFFD\uFFFDz") << true;
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xb3\xbf") << QStringLiteral("\uFFFD\uFFFD\uFFFD") << true;
    QTest::newRow("above U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << QString(4, QChar(0xFFFD)) << true;
    // The bad leading byte must not swallow the valid four-byte sequence after it, which still
    // decodes to one character outside the first plane.
    QTest::newRow("bad byte before a character beyond the first plane")
        << QByteArray("\xff\xf0\x90\x82\x80") << QStringLiteral("\uFFFD\U00010080") << true;
}

void TestPathCodec::bytesRoundTrip()
{
    QFETCH(QByteArray, bytes);
    const QString text = PathCodec::decode(bytes);
    QCOMPARE(PathCodec::encode(text), bytes);
    QTEST(PathCodec::displayText(text), "display");
    QTEST(PathCodec::hasUndecodableBytes(text), "undecodable");
}

// Characters beyond the first plane whose second half lies in the escape range stay
// characters (U+10080 is D800 DC80).
void TestPathCodec::textRoundTrips()
{
    const QString text = QStringLiteral("/t/\U00010080\U000100FF名\uFFFD");
    QCOMPARE(PathCodec::encode(text), text.toUtf8());
    QCOMPARE(PathCodec::decode(PathCodec::encode(text)), text);
    QVERIFY(!PathCodec::hasUndecodableBytes(text));
}

void TestPathCodec::fileUrlsKeepTheBytes()
{
    // The non-UTF-8 byte travels in the URL percent-encoded as %E9, and the literal "%20" in the
    // name has its percent sign escaped to %2520, so it stays distinct from an encoded space.
    const QString path = PathCodec::decode("/t/caf\xe9 %20.txt");
    const QUrl url = PathCodec::fileUrl(path);
    QCOMPARE(url.toEncoded(), QByteArray("file:///t/caf%E9%20%2520.txt"));
    QCOMPARE(PathCodec::pathOfUrl(url), path);
    QCOMPARE(PathCodec::pathOfUrl(QUrl::fromEncoded("file:///t/a%E9b")),
             PathCodec::decode("/t/a\xe9"
                               "b"));
    QCOMPARE(PathCodec::pathOfUrl(QUrl::fromLocalFile(QStringLiteral("/t/名"))),
             QStringLiteral("/t/名"));
    // A URL that is not a file URL and a path with an encoded NUL byte both give an empty path.
    QVERIFY(PathCodec::pathOfUrl(QUrl(QStringLiteral("https://example.org/x"))).isEmpty());
    QVERIFY(PathCodec::pathOfUrl(QUrl::fromEncoded("file:///t/a%00b")).isEmpty());
}

VEL_TEST_MAIN_CORE(TestPathCodec)
#include "test_path_codec.moc"
