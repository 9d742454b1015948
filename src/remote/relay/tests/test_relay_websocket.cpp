/*
 * Tests the relay's WebSocket layer: free functions that read and write frame headers, mask
 * payloads, scan text and parse the upgrade request, and RelayPeer, which reads a socket, answers
 * the handshake, rebuilds messages from frames and hands them to a Listener. Pair places a
 * RelayPeer on one end of a Unix socket pair and plays the client at the other end, writing masked
 * frames in pieces of chosen size and calling readAvailable after each write. This lets the tests
 * cut the stream at any byte. What the relay sends back is read from the client end.
 */
#include "relay_peer.h"
#include "websocket_codec.h"

#include "testsupport/test_main.h"

#include <QRandomGenerator>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

using namespace Remote::Relay;
using namespace Remote::Relay::WebSocket;

namespace {

// A complete upgrade request for a join, carrying the key of RFC 6455's example; handshakes_data
// makes each bad request by one replacement in it.
const QByteArray upgradeRequest = "GET /v1/room/abc/join HTTP/1.1\r\nHost: relay\r\n"
                                  "Upgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
                                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                  "Sec-WebSocket-Version: 13\r\n\r\n";

// A frame as a client sends it: masked with a key that changes every byte.
QByteArray clientFrame(Opcode opcode, QByteArrayView payload, bool final = true)
{
    char header[maxHeaderBytes];
    // writeFrameHeader writes a server header, which is unmasked, so the mask bit is set by hand
    // in the second byte and the four key bytes follow the header.
    qsizetype size = writeFrameHeader(header, opcode, quint64(payload.size()), final);
    header[1] = char(header[1] | 0x80);
    const std::array<quint8, 4> mask{0x37, 0xfa, 0x21, 0x3d};
    QByteArray frame(header, size);
    frame.append(reinterpret_cast<const char *>(mask.data()), 4);
    QByteArray body = payload.toByteArray();
    // The key starts at the first payload byte, so byte i is combined with mask[i % 4].
    applyMask(body.data(), body.size(), mask);
    return frame + body;
}

// A message in frames of at most `frameBytes`, as the desktop and the companion send them.
QByteArray clientMessage(QByteArrayView text, qsizetype frameBytes)
{
    // The do-while makes one frame even for an empty text; the first frame is Text, the others are
    // Continuation, and only the last is final; 1 MiB in 64 KiB frames gives sixteen frames.
    QByteArray frames;
    qsizetype at = 0;
    do {
        const qsizetype size = qMin(frameBytes, text.size() - at);
        frames += clientFrame(at == 0 ? Opcode::Text : Opcode::Continuation, text.sliced(at, size),
                              at + size == text.size());
        at += size;
    } while (at < text.size());
    return frames;
}

// One relay peer on one end of a socket pair; the test writes the client's bytes into
// the other end and reads what the relay answered from it.
struct Pair : RelayPeer::Listener
{
    // Client end of the pair, or -1 when socketpair failed; both ends are non-blocking, so answer
    // returns once nothing is left to read.
    int client = -1;
    std::unique_ptr<RelayPeer> peer;
    QList<QByteArray> texts;
    QList<TextScan> scans;
    QByteArray target;
    // Result of the last readAvailable; once over is set, feed writes nothing more.
    RelayPeer::ReadOutcome outcome;

    Pair()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) == 0) {
            client = fds[0];
            peer = std::make_unique<RelayPeer>(fds[1]);
            // Room for the largest test message in the kernel, so a test can write it whole.
            const int size = 4 * 1024 * 1024;
            setsockopt(client, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
            setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        }
    }
    ~Pair() { ::close(client); }
    // Keeps the request target so a test can check that the handshake reached the listener.
    void upgraded(RelayPeer &, const Handshake &handshake) override { target = handshake.target; }
    void textReceived(RelayPeer &, QByteArrayView text, const TextScan &scan) override
    {
        // Copies the text, because the tests compare the messages after the call has returned.
        texts.append(text.toByteArray());
        scans.append(scan);
    }
    // Writes the bytes in pieces and lets the peer read after each.
    void feed(QByteArrayView bytes, qsizetype piece)
    {
        // Each piece is written until the kernel has taken all of it, with readAvailable after
        // every write, short or not, so the peer empties its receive buffer and a later write can
        // go through.
        for (qsizetype at = 0; at < bytes.size() && !outcome.over; at += piece) {
            const QByteArrayView part = bytes.sliced(at, qMin(piece, bytes.size() - at));
            qsizetype done = 0;
            while (done < part.size() && !outcome.over) {
                const ssize_t n = ::write(client, part.data() + done, size_t(part.size() - done));
                if (n > 0)
                    done += n;
                outcome = peer->readAvailable(*this);
            }
        }
    }
    QByteArray answer()
    {
        QByteArray bytes;
        char buffer[65536];
        ssize_t n = 0;
        // Reads until read returns zero or fails, which on this non-blocking socket happens once
        // nothing is waiting.
        while ((n = ::read(client, buffer, sizeof(buffer))) > 0)
            bytes.append(buffer, n);
        return bytes;
    }
    // The close code of the last frame the relay sent, or 0.
    int closeCode()
    {
        // Finds the last close-frame first byte and reads the code as the two bytes after the
        // length byte, high byte first; 0 when there is none or fewer than four bytes remain.
        const QByteArray bytes = answer();
        const qsizetype at = bytes.lastIndexOf(char(0x88));
        if (at < 0 || at + 4 > bytes.size())
            return 0;
        return (quint8(bytes[at + 2]) << 8) | quint8(bytes[at + 3]);
    }
};

} // namespace

class TestRelayWebSocket : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frameHeaders_data();
    void frameHeaders();
    void headerLengthsRoundTrip();
    void maskingFromAnyOffset();
    void scanFindsWhatTheChecksWouldFind();
    void handshakes_data();
    void handshakes();
    void messagesSplitAtEveryOffset();
    void largeMessagesArriveIntactAndInOrder();
    void faultsCloseTheConnection_data();
    void faultsCloseTheConnection();
    void idlePeerHoldsNoBuffers();
};

void TestRelayWebSocket::frameHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<qulonglong>("length");
    const auto row = [](const char *name, QByteArray bytes, HeaderStatus status,
                        qulonglong length = 0) {
        QTest::newRow(name) << bytes << int(status) << length;
    };
    row("short text", QByteArray::fromHex("8185") + "mask", HeaderStatus::Complete, 5);
    row("16-bit length", QByteArray::fromHex("81fe0100") + "mask", HeaderStatus::Complete, 256);
    row("64-bit length", QByteArray::fromHex("81ff0000000000010000") + "mask",
        HeaderStatus::Complete, 65536);
    row("one byte", QByteArray::fromHex("81"), HeaderStatus::Incomplete);
    row("mask missing", QByteArray::fromHex("8185") + "ma", HeaderStatus::Incomplete);
    row("16-bit length cut", QByteArray::fromHex("81fe01"), HeaderStatus::Incomplete);
    row("reserved bit", QByteArray::fromHex("c185") + "mask", HeaderStatus::Invalid);
    row("unknown opcode", QByteArray::fromHex("8385") + "mask", HeaderStatus::Invalid);
    row("long 16-bit form of a short length", QByteArray::fromHex("81fe007d") + "mask",
        HeaderStatus::Invalid);
    row("long 64-bit form of a 16-bit length", QByteArray::fromHex("81ff000000000000ffff") + "mask",
        HeaderStatus::Invalid);
    row("top length bit set", QByteArray::fromHex("81ff8000000000010000") + "mask",
        HeaderStatus::Invalid);
    row("control frame over 125 bytes", QByteArray::fromHex("89fe0100") + "mask",
        HeaderStatus::Invalid);
    row("fragmented control frame", QByteArray::fromHex("0980") + "mask", HeaderStatus::Invalid);
}

void TestRelayWebSocket::frameHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(qulonglong, length);
    FrameHeader header;
    QCOMPARE(int(readFrameHeader(bytes, header)), status);
    if (HeaderStatus(status) == HeaderStatus::Complete) {
        QCOMPARE(header.length, length);
        // The header size counts every byte up to the payload, the mask key included.
        QCOMPARE(header.size, bytes.size());
        QVERIFY(header.masked);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(header.mask.data()), 4),
                 QByteArray("mask"));
    }
}

void TestRelayWebSocket::headerLengthsRoundTrip()
{
    // Lengths on each side of the switch between length forms (125 and 126, 65535 and 65536), plus
    // 24 MiB; server headers are unmasked.
    for (const quint64 length : {0ull, 125ull, 126ull, 65535ull, 65536ull, 24ull << 20}) {
        char out[maxHeaderBytes];
        const qsizetype size = writeFrameHeader(out, Opcode::Text, length);
        FrameHeader header;
        QCOMPARE(readFrameHeader(QByteArrayView(out, size), header), HeaderStatus::Complete);
        QCOMPARE(header.length, length);
        QCOMPARE(header.size, size);
        QVERIFY(!header.masked);
    }
}

// The offset gives the position in the four-byte key cycle of the first byte, so masking can go on
// in the middle of a frame; every length from 0 to 43 is checked at each of the four offsets.
void TestRelayWebSocket::maskingFromAnyOffset()
{
    const std::array<quint8, 4> mask{1, 2, 4, 8};
    const QByteArray plain = "The quick brown fox jumps over the lazy dog";
    for (quint64 offset = 0; offset < 4; ++offset) {
        for (qsizetype size = 0; size <= plain.size(); ++size) {
            QByteArray bytes = plain.first(size);
            applyMask(bytes.data(), bytes.size(), mask, offset);
            for (qsizetype i = 0; i < size; ++i)
                QCOMPARE(quint8(bytes[i]), quint8(plain[i] ^ mask[(offset + quint64(i)) % 4]));
        }
    }
}

void TestRelayWebSocket::scanFindsWhatTheChecksWouldFind()
{
    // Each kind of byte at every place of texts that end within, at and after the
    // sixteen bytes the scan reads at once.
    const std::array<quint8, 4> mask{0x12, 0x9c, 0x40, 0xe1};
    // Quote, backslash, newline, a control byte, DEL, space and a two-byte UTF-8 character;
    // lengths up to 40 cross the 16-byte blocks twice.
    const QByteArray kinds("\"\\\n\x1f\x7f \xc3\xa9", 8);
    for (qsizetype size = 0; size <= 40; ++size) {
        for (qsizetype at = 0; at <= size; ++at) {
            for (const char kind : kinds) {
                QByteArray plain(size, 'Q');
                if (at < size)
                    plain[at] = kind;
                QByteArray bytes = plain;
                applyMask(bytes.data(), bytes.size(), mask);
                // The scan unmasks in place as it goes, so the bytes must come back equal to
                // plain.
                const TextScan scan = unmaskAndScan(bytes.data(), bytes.size(), mask);
                QCOMPARE(bytes, plain);
                QVERIFY(scan.known);
                // Escapes are expected for backslash, newline and control bytes, not for DEL or
                // space; quotes are counted.
                QCOMPARE(scan.ascii, std::all_of(plain.cbegin(), plain.cend(),
                                                 [](char c) { return quint8(c) < 0x80; }));
                QCOMPARE(scan.escapes,
                         plain.contains('\\') || plain.contains('\n') || plain.contains('\x1f'));
                QCOMPARE(scan.quotes, plain.count('"'));
            }
        }
    }
}

void TestRelayWebSocket::handshakes_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::newRow("upgrade") << upgradeRequest << int(HandshakeStatus::Complete);
    QTest::newRow("unfinished") << upgradeRequest.chopped(2) << int(HandshakeStatus::Incomplete);
    QTest::newRow("plain request")
        << QByteArray("GET / HTTP/1.1\r\nHost: relay\r\n\r\n") << int(HandshakeStatus::NotUpgrade);
    QTest::newRow("other method") << QByteArray(upgradeRequest).replace("GET", "PUT")
                                  << int(HandshakeStatus::NotUpgrade);
    QTest::newRow("key of the wrong size")
        << QByteArray(upgradeRequest).replace("dGhlIHNhbXBsZSBub25jZQ==", "c2hvcnQ=")
        << int(HandshakeStatus::NotUpgrade);
    QTest::newRow("old version") << QByteArray(upgradeRequest).replace("Version: 13", "Version: 8")
                                 << int(HandshakeStatus::WrongVersion);
    QTest::newRow("endless head") << "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'x')
                                  << int(HandshakeStatus::TooLarge);
}

void TestRelayWebSocket::handshakes()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    Handshake handshake;
    qsizetype used = 0;
    // One frame byte follows the request, so used must stop at the end of the head and not take
    // bytes that belong to the first frame.
    QCOMPARE(int(readHandshake(QByteArray(request + "\x81"), handshake, used)), status);
    if (HandshakeStatus(status) != HandshakeStatus::Complete)
        return;
    QCOMPARE(used, request.size());
    QCOMPARE(handshake.target, QByteArray("/v1/room/abc/join"));
    // The accept value of RFC 6455's own example.
    QVERIFY(acceptResponse(handshake.key)
                .contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
}

void TestRelayWebSocket::messagesSplitAtEveryOffset()
{
    // A ping between the frames of one message, a character of three bytes split across
    // two frames, and quotes and an escape in the frames of another.
    const QByteArray text = "sealed text \xe3\x81\x82 end";
    const QByteArray stream =
        upgradeRequest + clientFrame(Opcode::Text, "first") +
        clientFrame(Opcode::Text, text.first(13), false) + clientFrame(Opcode::Ping, "p") +
        clientFrame(Opcode::Continuation, text.sliced(13)) + clientFrame(Opcode::Text, "") +
        clientFrame(Opcode::Text, "a\"", false) + clientFrame(Opcode::Continuation, "\\b\"");
    // Every split point of the stream, with the first part fed in one piece and the rest in
    // another, so headers, masks, the handshake and the character are cut at each byte.
    for (qsizetype split = 1; split < stream.size(); ++split) {
        Pair pair;
        pair.feed(stream.first(split), split);
        pair.feed(stream.sliced(split), stream.size());
        QVERIFY2(!pair.outcome.over, qPrintable(pair.outcome.why));
        QCOMPARE(pair.target, QByteArray("/v1/room/abc/join"));
        // The ping does not break up the message around it, and the empty text still arrives as a
        // message.
        QCOMPARE(pair.texts, (QList<QByteArray>{"first", text, "", "a\"\\b\""}));
        // What the scans found holds for each whole message, whichever frames it came in.
        QCOMPARE(pair.scans.size(), 4);
        QVERIFY(pair.scans[0].known && pair.scans[0].ascii && !pair.scans[0].escapes);
        QVERIFY(pair.scans[1].known && !pair.scans[1].ascii && pair.scans[1].quotes == 0);
        QVERIFY(pair.scans[3].known && pair.scans[3].ascii && pair.scans[3].escapes);
        QCOMPARE(pair.scans[3].quotes, 2);
        const QByteArray answer = pair.answer();
        QVERIFY(answer.startsWith("HTTP/1.1 101 "));
        QVERIFY(answer.endsWith(QByteArray(QByteArray::fromHex("8a01") + "p"))); // the pong
        // No part of a message stays buffered once all its frames are in.
        QCOMPARE(pair.peer->arrivingBytes(), 0);
    }
}

void TestRelayWebSocket::largeMessagesArriveIntactAndInOrder()
{
    QList<QByteArray> sent;
    QByteArray stream = upgradeRequest;
    // Contents depend on each message's index, so messages swapped or mixed up would not compare
    // equal.
    for (const qsizetype size : {64 * 1024, 1024 * 1024, 32 * 1024 + 7, 64 * 1024}) {
        QByteArray text(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            text[i] = char('A' + (i * 7 + sent.size()) % 26);
        // The largest message also comes whole, in one frame.
        stream += clientMessage(text, size == 1024 * 1024 ? size : 64 * 1024);
        sent.append(text);
    }
    Pair pair;
    // The limit equals the largest message, which is sent in one frame, so it must fit exactly.
    pair.peer->setMessageLimit(1024 * 1024);
    // Pieces of odd sizes, so frames and headers are cut anywhere.
    auto *random = QRandomGenerator::global();
    for (qsizetype at = 0; at < stream.size() && !pair.outcome.over;) {
        // Pieces of 1 to 99,999 bytes, at random places in the stream.
        const qsizetype piece = qMin<qsizetype>(random->bounded(1, 100'000), stream.size() - at);
        pair.feed(stream.sliced(at, piece), piece);
        at += piece;
    }
    QVERIFY2(!pair.outcome.over, qPrintable(pair.outcome.why));
    QCOMPARE(pair.texts.size(), sent.size());
    for (qsizetype i = 0; i < sent.size(); ++i)
        QVERIFY2(pair.texts[i] == sent[i], qPrintable(QStringLiteral("message %1").arg(i)));
}

void TestRelayWebSocket::faultsCloseTheConnection_data()
{
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<int>("code");
    // The test sets a limit of 4096 bytes, so 4097 is one over, whether it comes in one frame or
    // in four of 1024 bytes.
    QTest::newRow("one frame over the message limit")
        << clientFrame(Opcode::Text, QByteArray(4097, 'a')) << int(CloseCode::TooBig);
    QTest::newRow("message over the limit in frames")
        << clientMessage(QByteArray(4097, 'a'), 1024) << int(CloseCode::TooBig);
    QTest::newRow("text that is not UTF-8")
        << clientFrame(Opcode::Text, "\xc3\x28") << int(CloseCode::InvalidText);
    QTest::newRow("text that is not UTF-8 in the last frame of its message")
        << clientFrame(Opcode::Text, "ok", false) + clientFrame(Opcode::Continuation, "\xc3\x28")
        << int(CloseCode::InvalidText);
    QTest::newRow("UTF-8 cut at the end of the message")
        << clientFrame(Opcode::Text, "ok \xe3\x81") << int(CloseCode::InvalidText);
    // A client frame without a mask, a continuation with no message open, and a new Text inside an
    // open message are each protocol errors; a close from the client is answered with the normal
    // code.
    QTest::newRow("continuation with nothing to continue")
        << clientFrame(Opcode::Continuation, "x") << int(CloseCode::ProtocolError);
    QTest::newRow("new message inside a message")
        << clientFrame(Opcode::Text, "a", false) + clientFrame(Opcode::Text, "b")
        << int(CloseCode::ProtocolError);
    QTest::newRow("unmasked frame")
        << QByteArray::fromHex("8101") + "x" << int(CloseCode::ProtocolError);
    QTest::newRow("the peer closes")
        << clientFrame(Opcode::Close, QByteArray::fromHex("03e8")) << int(CloseCode::Normal);
}

void TestRelayWebSocket::faultsCloseTheConnection()
{
    QFETCH(QByteArray, frames);
    QFETCH(int, code);
    Pair pair;
    pair.peer->setMessageLimit(4096);
    // Everything comes in one piece, followed by a valid text that must never be delivered once
    // the connection is over.
    pair.feed(QByteArray(upgradeRequest + frames + clientFrame(Opcode::Text, "after")), 1 << 20);
    QVERIFY(pair.outcome.over);
    QVERIFY(pair.texts.isEmpty());
    QCOMPARE(pair.closeCode(), code);
}

void TestRelayWebSocket::idlePeerHoldsNoBuffers()
{
    Pair pair;
    // 60000 bytes in 1000-byte pieces; once the message is delivered nothing stays buffered for
    // it.
    pair.feed(QByteArray(upgradeRequest + clientFrame(Opcode::Text, QByteArray(60000, 'a'))), 1000);
    QCOMPARE(pair.texts.size(), 1);
    QCOMPARE(pair.peer->arrivingBytes(), 0);
    // What the kernel would not take waits, and goes once the client reads.
    const QByteArray big(8 * 1024 * 1024, 'b');
    QVERIFY(pair.peer->sendText(big));
    QVERIFY(pair.peer->hasQueued());
    QByteArray received;
    while (pair.peer->hasQueued()) {
        received += pair.answer();
        QVERIFY(pair.peer->flush());
    }
    received += pair.answer();
    // endsWith, because the handshake answer comes before the text.
    QVERIFY(received.endsWith(big));
}

VEL_TEST_MAIN_CORE(TestRelayWebSocket)
#include "test_relay_websocket.moc"
