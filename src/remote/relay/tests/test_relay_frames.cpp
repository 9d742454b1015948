/*
 * Checks that the relay's own reading and writing of host frames agree with the protocol's JSON
 * reader and writer. Each read is compared with Wire::HostEvent::fromText, once on the plain bytes
 * and once with the TextScan gathered while unmasking. Each write, whether hostFrameBytes or the
 * joined hostFramePieces, is checked against the protocol's reader and writer. Frames up to the
 * relay's host message limit are read in both compact and spaced form.
 */
#include "relay_config.h"
#include "relay_frames.h"

#include "remote_protocol/remote_limits.h"
#include "remote_protocol/remote_relay.h"

#include "testsupport/test_main.h"

using namespace Remote::Relay;
namespace Wire = Remote::Protocol::RemoteRelay;

namespace {

// The frame as the relay holds it after reading it off the wire: unmasked, with what the
// scan found.
WebSocket::TextScan scanned(QByteArray &frame)
{
    // WebSocket masking is a byte-wise XOR, so masking here and then unmasking in unmaskAndScan
    // restores the original bytes (checked at the caller) while still running the scan over them.
    const std::array<quint8, 4> mask{0x37, 0xfa, 0x21, 0x3d};
    WebSocket::applyMask(frame.data(), frame.size(), mask);
    return WebSocket::unmaskAndScan(frame.data(), frame.size(), mask);
}

} // namespace

class TestRelayFrames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostFramesReadAsTheJsonReaderReadsThem_data();
    void hostFramesReadAsTheJsonReaderReadsThem();
    void clientTextsSurviveTheFrame();
    void largeHostFramesAreReadInEitherForm_data();
    void largeHostFramesAreReadInEitherForm();
};

void TestRelayFrames::hostFramesReadAsTheJsonReaderReadsThem_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("plain") << QByteArray(R"({"c":7,"d":"c2VhbGVk"})");
    QTest::newRow("empty text") << QByteArray(R"({"c":7,"d":""})");
    QTest::newRow("client 0") << QByteArray(R"({"c":0,"d":"x"})");
    QTest::newRow("large client") << QByteArray(R"({"c":1234567890123,"d":"x"})");
    QTest::newRow("escaped quote") << QByteArray(R"({"c":7,"d":"a\"b"})");
    QTest::newRow("escaped character") << QByteArray(R"({"c":7,"d":"caf\u00e9 \n"})");
    QTest::newRow("text in UTF-8") << QByteArray("{\"c\":7,\"d\":\"caf\xc3\xa9\"}");
    QTest::newRow("keys the other way") << QByteArray(R"({"d":"x","c":7})");
    QTest::newRow("spaces") << QByteArray(R"({ "c" : 7 , "d" : "x" })");
    QTest::newRow("leading zero") << QByteArray(R"({"c":07,"d":"x"})");
    QTest::newRow("negative client") << QByteArray(R"({"c":-7,"d":"x"})");
    QTest::newRow("fractional client") << QByteArray(R"({"c":7.5,"d":"x"})");
    QTest::newRow("client as text") << QByteArray(R"({"c":"7","d":"x"})");
    QTest::newRow("another member") << QByteArray(R"({"c":7,"d":"x","e":"y"})");
    QTest::newRow("quote closes early") << QByteArray(R"({"c":7,"d":"x"}"})");
    QTest::newRow("text not a string") << QByteArray(R"({"c":7,"d":5})");
    QTest::newRow("event") << QByteArray(R"({"c":7,"ev":"open"})");
    QTest::newRow("raw control character") << QByteArray("{\"c\":7,\"d\":\"a\tb\"}");
    QTest::newRow("cut") << QByteArray(R"({"c":7,"d":"x)");
    QTest::newRow("not JSON") << QByteArray("c2VhbGVk");
}

void TestRelayFrames::hostFramesReadAsTheJsonReaderReadsThem()
{
    QFETCH(QByteArray, frame);
    const auto expected = Wire::HostEvent::fromText(QString::fromUtf8(frame));
    // The JSON reader is the reference: readHostPayload must give a payload exactly when fromText
    // yields a Payload event, so rows such as "event", "cut" and "client as text" must give none.
    const bool isPayload = expected && expected->kind == Wire::HostEvent::Kind::Payload;
    // Read alone, and with what the scan that unmasked it found.
    QByteArray unmasked = frame;
    const WebSocket::TextScan scan = scanned(unmasked);
    QCOMPARE(unmasked, frame);
    // Both read forms face the same expectations, so a fault only in the scan-assisted path shows
    // up in the second pass.
    for (const auto &payload : {readHostPayload(frame), readHostPayload(unmasked, scan)}) {
        QCOMPARE(payload.has_value(), isPayload);
        if (isPayload) {
            QCOMPARE(payload->client, expected->client);
            QCOMPARE(QString::fromUtf8(payload->text), expected->sealed);
        }
    }
}

void TestRelayFrames::clientTextsSurviveTheFrame()
{
    // Each character that needs escaping, at every place within and across the eight-byte
    // words the scan reads.
    for (const char special : {'"', '\\', '\n', '\x01', '\x1f'}) {
        // Twenty-four bytes are three such words, so the character lands at both ends of each word
        // and on either side of the boundaries at 8 and 16.
        for (qsizetype at = 0; at < 24; ++at) {
            QByteArray text(24, 'a');
            text[at] = special;
            const auto event =
                Wire::HostEvent::fromText(QString::fromUtf8(hostFrameBytes(42, text)));
            QVERIFY(event && event->kind == Wire::HostEvent::Kind::Payload);
            QCOMPARE(event->client, 42);
            QCOMPARE(event->sealed.toUtf8(), text);
            // The round trip also goes the other way: text rewritten by the protocol's writer must
            // come back from the relay byte for byte.
            const auto back = readHostPayload(Wire::hostFrame(42, event->sealed).toUtf8());
            QVERIFY(back);
            QCOMPARE(back->text.toByteArray(), text);
            // The same, with what the scan that unmasked the text found.
            QByteArray unmasked = text;
            const WebSocket::TextScan scan = scanned(unmasked);
            // The pieces written with the scan's findings must join to exactly the bytes of the
            // single-buffer form.
            QByteArray storage;
            QCOMPARE(hostFramePieces(42, unmasked, storage, scan).joined(),
                     hostFrameBytes(42, text));
        }
    }
    // Plain base64 and UTF-8 texts take the direct form, as the desktop writes it.
    const QByteArray plain = "c2VhbGVk+/= caf\xc3\xa9";
    // When nothing needs escaping, the relay's bytes must equal the protocol writer's output
    // exactly, not merely decode to the same text.
    QCOMPARE(hostFrameBytes(3, plain), Wire::hostFrame(3, QString::fromUtf8(plain)).toUtf8());
    QByteArray unmasked = plain;
    const WebSocket::TextScan scan = scanned(unmasked);
    QByteArray storage;
    QCOMPARE(hostFramePieces(3, unmasked, storage, scan).joined(), hostFrameBytes(3, plain));
}

void TestRelayFrames::largeHostFramesAreReadInEitherForm_data()
{
    // The relay bounds a host's messages itself (24 MiB by default); a frame within that
    // is read whatever white space the writer put between its members, and a sealed text
    // may be as long as the largest the desktop seals.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qsizetype>("frameBytes");
    // Twelve bytes; with the two-byte tail `"}` a compact frame spends 14 bytes around its text.
    const QByteArray compact = R"({"c":1,"d":")";
    const QByteArray spaced = R"({ "c": 1, "d": ")";
    const qsizetype largestSealed = Remote::Protocol::RemoteLimits::maxSealedTextBytes;
    const qsizetype hostLimit = RelayConfig().maxHostMessageBytes;
    // 14 bytes of compact framing leave a text of exactly largestSealed bytes.
    QTest::newRow("compact, largest sealed text") << compact << largestSealed + 14;
    QTest::newRow("spaces, largest sealed text") << spaced << largestSealed + 18;
    QTest::newRow("compact, at the host limit") << compact << hostLimit;
    QTest::newRow("spaces, at the host limit") << spaced << hostLimit;
    QTest::newRow("spaces, 22 MiB") << spaced << qsizetype(22 * 1024 * 1024);
}

void TestRelayFrames::largeHostFramesAreReadInEitherForm()
{
    QFETCH(QByteArray, head);
    QFETCH(qsizetype, frameBytes);
    // The closing quote and brace follow the head's spacing: `" }` after a spaced head, `"}` after
    // a compact one.
    const QByteArray tail = head.contains(' ') ? "\" }" : "\"}";
    // For example, a compact frame of largestSealed + 14 bytes less its 12-byte head and 2-byte
    // tail leaves largestSealed bytes of text.
    const qsizetype textBytes = frameBytes - head.size() - tail.size();
    QByteArray frame = head;
    frame.append(textBytes, 'A').append(tail);
    QCOMPARE(frame.size(), frameBytes);
    const auto payload = readHostPayload(frame);
    QVERIFY(payload);
    QCOMPARE(payload->client, 1);
    QCOMPARE(payload->text.size(), textBytes);
    // Checking only the ends avoids comparing megabytes, yet still catches text that lost or
    // gained bytes of the head or tail.
    QVERIFY(payload->text.startsWith("AAAA") && payload->text.endsWith("AAAA"));
}

VEL_TEST_MAIN_CORE(TestRelayFrames)
#include "test_relay_frames.moc"
