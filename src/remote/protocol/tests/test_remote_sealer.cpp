/*
 * Tests the sealer, which turns text into the base64 of a 12-byte random nonce followed by a
 * ChaCha20-Poly1305 seal under a key derived from the trimmed token with HKDF-SHA256, and which
 * opens each such box only once. The helpers rebuild that key and box by hand so that tests can
 * choose the nonce and plaintext, and then check that RemoteSealer produces and accepts the same
 * layout. The slots check the primitives against published vectors and cover round trips,
 * trimming, size limits, tampering, malformed and non-UTF-8 input, replay refusal, exact base64,
 * nonces drawn after fork, and the token and room generators.
 */
#include "remote_protocol/remote_crypto.h"
#include "remote_protocol/remote_sealer.h"

#include "testsupport/test_main.h"

#include <QSet>

#include <sys/wait.h>
#include <unistd.h>

using namespace Remote::Protocol;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the vector literals are only
// ever passed as plain hex runs.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Derives a 32-byte key the same way the sealer must for hand-built boxes to open: trimmed UTF-8
// token, with the sealer's own salt and info constants as views of their raw bytes.
QByteArray keyFor(const QString &sealerToken)
{
    return Crypto::hkdfSha256(
        sealerToken.trimmed().toUtf8(),
        QByteArrayView(RemoteSealer::kdfSalt.data(), qsizetype(RemoteSealer::kdfSalt.size())),
        QByteArrayView(RemoteSealer::kdfInfo.data(), qsizetype(RemoteSealer::kdfInfo.size())), 32);
}

// A sealed text built by hand, so that tests can choose the nonce and plaintext.
QString boxText(const QString &sealerToken, const QByteArray &nonce, const QByteArray &plaintext)
{
    // The box is the nonce, then the ciphertext with its 16-byte tag appended, base64-encoded as
    // Latin-1; no associated data is passed, so the sealer has to open with the default.
    return QString::fromLatin1(
        QByteArray(nonce + Crypto::chachaPolySeal(keyFor(sealerToken), nonce, plaintext))
            .toBase64());
}

// One shared token for every test; a box sealed under it opens only under a token that is equal
// after trimming.
const QString sealerToken = QStringLiteral("Zq3vN8xYt2LmP5rK7wB1cD4fG6hJ9sA0");

} // namespace

// QtTest runs each private slot as one test case, in declaration order.
class TestRemoteSealer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rfc8439AeadVector();
    // QtTest pairs this _data slot with rfc5869Vectors and runs that slot once for each row added
    // here.
    void rfc5869Vectors_data();
    void rfc5869Vectors();
    void sealAndOpen();
    void sealersOfTwoKeysTakeTurns();
    void forkedChildDrawsOtherNonces();
    void tokenIsTrimmed();
    void surroundingWhiteSpace();
    void boxSizeBoundary();
    void everyFlippedBitIsRefused();
    void rejectsForeignAndMalformed_data();
    void rejectsForeignAndMalformed();
    void rejectsNonUtf8Plaintext();
    void replayIsRefused();
    void standardBase64AtEveryLength();
    void generators();
};

void TestRemoteSealer::rfc8439AeadVector()
{
    // RFC 8439, section 2.8.2.
    const QByteArray plaintext =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
        "future, sunscreen would be it.";
    const QByteArray aad = hex("50515253c0c1c2c3c4c5c6c7");
    const QByteArray key = hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    const QByteArray nonce = hex("070000004041424344454647");
    const QByteArray ciphertext =
        hex("d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d6"
            "3dbea45e8ca9671282fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b36"
            "92ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
            "3ff4def08e4b7a9de576d26586cec64b6116");
    const QByteArray tag = hex("1ae10b594f09e26a7e902ecbd0600691");

    // The seal output is the ciphertext followed by the tag, so the expected bytes are the two
    // concatenated.
    const QByteArray sealed = ciphertext + tag;
    QCOMPARE(Crypto::chachaPolySeal(key, nonce, plaintext, aad).toHex(), sealed.toHex());
    QCOMPARE(Crypto::chachaPolyOpen(key, nonce, sealed, aad), std::optional(plaintext));
    QByteArray tampered = sealed;
    // One flipped bit in the ciphertext must fail authentication, and so must associated data that
    // is one byte short.
    tampered[5] = char(tampered[5] ^ 0x01);
    QVERIFY(!Crypto::chachaPolyOpen(key, nonce, tampered, aad));
    QVERIFY(!Crypto::chachaPolyOpen(key, nonce, sealed, aad.chopped(1)));
}

void TestRemoteSealer::rfc5869Vectors_data()
{
    QTest::addColumn<QByteArray>("ikm");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QByteArray>("okm");
    QByteArray ikm2, salt2, info2;
    // Builds the long inputs of test case 2 as three 80-byte counting sequences from different
    // starting bytes.
    for (int i = 0; i < 80; ++i) {
        ikm2.append(char(i));
        salt2.append(char(0x60 + i));
        info2.append(char(0xb0 + i));
    }
    QTest::newRow("test case 1") << QByteArray(22, '\x0b') << hex("000102030405060708090a0b0c")
                                 << hex("f0f1f2f3f4f5f6f7f8f9")
                                 << hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ec"
                                        "c4c5bf34007208d5b887185865");
    QTest::newRow("test case 2")
        << ikm2 << salt2 << info2
        << hex("b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c"
               "59045a99cac7827271cb41c65e590e09da3275600c2f09b8367793a9aca3db71"
               "cc30c58179ec3e87c14c01d5c1f3434f1d87");
    // Test case 3 covers an empty salt and empty info.
    QTest::newRow("test case 3") << QByteArray(22, '\x0b') << QByteArray() << QByteArray()
                                 << hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c"
                                        "738d2d9d201395faa4b61a96c8");
}

void TestRemoteSealer::rfc5869Vectors()
{
    QFETCH(QByteArray, ikm);
    QFETCH(QByteArray, salt);
    QFETCH(QByteArray, info);
    QFETCH(QByteArray, okm);
    // The requested length is taken from the expected output, so the rows check different output
    // lengths.
    QCOMPARE(Crypto::hkdfSha256(ikm, salt, info, okm.size()).toHex(), okm.toHex());
}

void TestRemoteSealer::sealAndOpen()
{
    const RemoteSealer sealer(sealerToken);
    const RemoteSealer receiver(sealerToken);
    const QString message = QStringLiteral("{\"type\":\"input\",\"data\":\"日本語\"}");
    const QString first = sealer.seal(message);
    const QString second = sealer.seal(message);
    // Two seals of one message differ because each draws a fresh nonce.
    QVERIFY(first != second);
    // Box size is 12 nonce bytes, then the UTF-8 plaintext, then 16 tag bytes; here 26 ASCII bytes
    // and three 3-byte characters give 12 + 35 + 16 = 63.
    QCOMPARE(QByteArray::fromBase64(first.toLatin1()).size(), 12 + message.toUtf8().size() + 16);
    QCOMPARE(receiver.open(first), std::optional(message));
    QCOMPARE(receiver.open(second), std::optional(message));
    // An empty token still gives a working key (and one that differs from others).
    const QString withEmpty = RemoteSealer(QString()).seal(message);
    // Two spaces trim to the same empty token, so this sealer derives the same key as the one that
    // sealed withEmpty.
    QCOMPARE(RemoteSealer(QStringLiteral("  ")).open(withEmpty), std::optional(message));
    QVERIFY(!RemoteSealer(sealerToken).open(withEmpty));

    // Opened messages stay as they were while later ones are opened, whether their
    // receiver holds them or has let them go, small or large.
    QList<QByteArray> texts;
    // Each text gets its own letter ('a' for the first, 'b' for the second, and so on), so any
    // change to a held result shows as wrong content; the 2 MiB entry covers a large plaintext.
    for (const qsizetype size : {10, 20, 5, 2 * 1024 * 1024, 30})
        texts.append(QByteArray(size, char('a' + texts.size())));
    std::optional<QByteArray> held = receiver.openUtf8(sealer.sealUtf8(texts[0]));
    for (qsizetype i = 1; i < texts.size(); ++i) {
        const std::optional<QByteArray> opened = receiver.openUtf8(sealer.sealUtf8(texts[i]));
        QCOMPARE(opened, std::optional(texts[i]));
        QCOMPARE(held, std::optional(texts[0]));
    }
    held.reset();
    // After the held result is released, a new seal of texts[1] still opens because it carries a
    // fresh nonce and is not a replay.
    QCOMPARE(receiver.openUtf8(sealer.sealUtf8(texts[1])), std::optional(texts[1]));
}

void TestRemoteSealer::sealersOfTwoKeysTakeTurns()
{
    // One thread seals and opens under two keys in turn: neither may use the other's.
    const RemoteSealer a(sealerToken), b(QStringLiteral("another token"));
    const RemoteSealer aReceiver(sealerToken), bReceiver(QStringLiteral("another token"));
    for (int i = 0; i < 3; ++i) {
        const QString message = QString::number(i);
        QCOMPARE(aReceiver.open(a.seal(message)), std::optional(message));
        QCOMPARE(bReceiver.open(b.seal(message)), std::optional(message));
        // A box from the other token's sealer fails authentication under this key on every round.
        QVERIFY(!aReceiver.open(b.seal(message)));
        QVERIFY(!bReceiver.open(a.seal(message)));
    }
}

void TestRemoteSealer::forkedChildDrawsOtherNonces()
{
    // The parent has drawn a nonce, so its thread holds a pool of random bytes that a
    // forked child inherits; the child must not hand out the parent's next nonce.
    char first[Crypto::nonceBytes];
    Crypto::nonce(first);
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    // The child draws one nonce, sends it through the pipe and leaves with _exit, so no exit
    // handlers or test teardown run in the forked copy.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        char drawn[Crypto::nonceBytes];
        Crypto::nonce(drawn);
        const bool written = ::write(pipeEnds[1], drawn, sizeof drawn) == sizeof drawn;
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    char fromChild[Crypto::nonceBytes];
    // The write end is closed first, so if the child dies before writing, the read gets end of
    // file and a short count that fails the comparison below.
    const ssize_t read = ::read(pipeEnds[0], fromChild, sizeof fromChild);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    QCOMPARE(read, ssize_t(sizeof fromChild));
    char next[Crypto::nonceBytes];
    // The parent's next nonce is the one the child would have repeated if it had handed out the
    // parent's pooled bytes.
    Crypto::nonce(next);
    QVERIFY(QByteArrayView(fromChild, sizeof fromChild) != QByteArrayView(next, sizeof next));
}

void TestRemoteSealer::tokenIsTrimmed()
{
    const QString sealedWithTrimmed = RemoteSealer(sealerToken).seal(QStringLiteral("a"));
    // A trailing newline on the token is trimmed before key derivation, so boxes open in both
    // directions.
    QCOMPARE(RemoteSealer(sealerToken + QStringLiteral("\n")).open(sealedWithTrimmed),
             std::optional(QStringLiteral("a")));
    const QString sealedWithBreak =
        RemoteSealer(QStringLiteral(" ") + sealerToken + QStringLiteral("\r\n"))
            .seal(QStringLiteral("b"));
    QCOMPARE(RemoteSealer(sealerToken).open(sealedWithBreak), std::optional(QStringLiteral("b")));
}

void TestRemoteSealer::surroundingWhiteSpace()
{
    const RemoteSealer sealer(sealerToken);
    const QString sealed = sealer.seal(QStringLiteral("hello"));
    QCOMPARE(RemoteSealer(sealerToken).open(QStringLiteral(" ") + sealed),
             std::optional(QStringLiteral("hello")));
    QCOMPARE(RemoteSealer(sealerToken).open(sealed + QStringLiteral("\n")),
             std::optional(QStringLiteral("hello")));
    QCOMPARE(RemoteSealer(sealerToken).openUtf8(QByteArray("\t" + sealed.toLatin1() + "\r\n")),
             std::optional(QByteArray("hello")));
    // Whitespace around the whole text is ignored, but a newline inserted inside it makes the text
    // invalid base64, so trimming happens only at the ends.
    QString broken = sealed;
    broken.insert(8, QLatin1Char('\n'));
    QVERIFY(!RemoteSealer(sealerToken).open(broken));
}

void TestRemoteSealer::boxSizeBoundary()
{
    const QString empty = RemoteSealer(sealerToken).seal(QString());
    const QByteArray box = QByteArray::fromBase64(empty.toLatin1());
    // An empty message still yields 12 nonce bytes plus a 16-byte tag, which is 28 bytes, the
    // smallest valid box.
    QCOMPARE(box.size(), 28);
    QCOMPARE(RemoteSealer(sealerToken).open(empty), std::optional(QString()));
    // Dropping one byte from either end gives 27 bytes, below that minimum, and the box is
    // refused.
    QVERIFY(!RemoteSealer(sealerToken).open(QString::fromLatin1(box.chopped(1).toBase64())));
    QVERIFY(!RemoteSealer(sealerToken).open(QString::fromLatin1(box.sliced(1).toBase64())));
}

void TestRemoteSealer::everyFlippedBitIsRefused()
{
    const QByteArray box =
        QByteArray::fromBase64(RemoteSealer(sealerToken).seal(QStringLiteral("tamper")).toLatin1());
    // Flips each bit of the box in turn; nonce bits are covered as well, since the tag check
    // depends on the nonce.
    for (qsizetype bit = 0; bit < box.size() * 8; ++bit) {
        QByteArray changed = box;
        changed[bit / 8] = char(changed[bit / 8] ^ (1 << (bit % 8)));
        if (RemoteSealer(sealerToken).open(QString::fromLatin1(changed.toBase64())))
            QFAIL(qPrintable(QStringLiteral("flipping bit %1 went unnoticed").arg(bit)));
    }
}

void TestRemoteSealer::rejectsForeignAndMalformed_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("empty") << QString();
    QTest::newRow("json") << QStringLiteral("{}");
    QTest::newRow("other token")
        << RemoteSealer(QStringLiteral("another-token")).seal(QStringLiteral("x"));
    // Appending '-' and '_' puts characters of the URL-safe alphabet into the text, and the sealer
    // must refuse them.
    QTest::newRow("url-safe alphabet")
        << RemoteSealer(sealerToken).seal(QStringLiteral("x")) + QStringLiteral("-_-_");
    QTest::newRow("missing padding") << QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    // A non-ASCII first character is refused even though the rest of the text is valid alphabet.
    QTest::newRow("non-ascii") << QStringLiteral("ÄAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
}

void TestRemoteSealer::rejectsForeignAndMalformed()
{
    QFETCH(QString, input);
    QVERIFY(!RemoteSealer(sealerToken).open(input));
}

void TestRemoteSealer::rejectsNonUtf8Plaintext()
{
    // These boxes authenticate, so refusing them comes from the UTF-8 check on the decrypted
    // bytes; the third, a valid three-byte sequence, opens to the euro sign.
    const QByteArray nonce = Crypto::randomBytes(12);
    QVERIFY(
        !RemoteSealer(sealerToken).open(boxText(sealerToken, nonce, QByteArray("ok\xff\xfe", 4))));
    QVERIFY(
        !RemoteSealer(sealerToken)
             .open(boxText(sealerToken, Crypto::randomBytes(12), QByteArray("\xed\xa0\x80", 3))));
    QCOMPARE(RemoteSealer(sealerToken)
                 .open(boxText(sealerToken, Crypto::randomBytes(12), QByteArray("\xe2\x82\xac"))),
             std::optional(QStringLiteral("€")));
}

void TestRemoteSealer::replayIsRefused()
{
    const RemoteSealer receiver(sealerToken);
    const QString sealed = RemoteSealer(sealerToken).seal(QStringLiteral("input"));
    QCOMPARE(receiver.open(sealed), std::optional(QStringLiteral("input")));
    QVERIFY(!receiver.open(sealed));
    // A copy of the sealer shares what it has seen; a re-encoded form of the same box
    // is the same box.
    const RemoteSealer copy = receiver;
    // The copy refuses the box too, so it shares the receiver's record of what it has seen;
    // leading spaces do not make the box count as new.
    QVERIFY(!copy.open(QStringLiteral("  ") + sealed));
    // A forged box with a seen nonce must not poison the memory for the real box.
    const QByteArray nonce = Crypto::randomBytes(12);
    QByteArray forged = QByteArray::fromBase64(boxText(sealerToken, nonce, "real").toLatin1());
    // Byte 20 lies past the 12-byte nonce, so the forged box keeps the real nonce but fails
    // authentication; the real box must still open afterwards.
    forged[20] = char(forged[20] ^ 1);
    QVERIFY(!receiver.open(QString::fromLatin1(forged.toBase64())));
    QCOMPARE(receiver.open(boxText(sealerToken, nonce, "real")),
             std::optional(QStringLiteral("real")));
}

void TestRemoteSealer::standardBase64AtEveryLength()
{
    // The sealed text must be exactly the standard base64 of the box at every length,
    // including the lengths where the vectorised coder hands over to the plain one, and
    // boxes written by another base64 coder must open.
    QList<qsizetype> lengths;
    for (qsizetype n = 0; n <= 200; ++n)
        lengths.append(n);
    lengths << 1000 << 4096 << 65536 << 65537 << 65538;
    const RemoteSealer sealer(sealerToken);
    for (const qsizetype n : lengths) {
        // Base64 of random bytes cut to n characters gives an ASCII message of exactly n bytes,
        // valid UTF-8 at every length.
        const QByteArray message = Crypto::randomBytes(n).toBase64().left(n);
        const QByteArray sealed = sealer.sealUtf8(message);
        // Decoding and then re-encoding must give back the identical text, so the sealer emits
        // padded standard base64 with no line breaks.
        QCOMPARE(QByteArray::fromBase64(sealed).toBase64(), sealed);
        QCOMPARE(RemoteSealer(sealerToken).openUtf8(sealed), std::optional(message));
        // boxText encodes with Qt's base64, so this checks that texts from another coder open.
        QCOMPARE(
            RemoteSealer(sealerToken).open(boxText(sealerToken, Crypto::randomBytes(12), message)),
            std::optional(QString::fromLatin1(message)));
    }
    // A character outside the alphabet anywhere in a long text is refused, also one whose
    // low seven bits are a letter of the alphabet, and padding where the pieces the text
    // is decoded in meet (after the nonce's 16 characters, every 4096).
    const QByteArray longSealed = sealer.sealUtf8(QByteArray(5000, 'm'));
    // Positions cover the start, the nonce's characters, the piece boundary at 16 + 4096 - 1, and
    // the padding near the end.
    for (const qsizetype at :
         {qsizetype(0), qsizetype(17), qsizetype(100), qsizetype(3001), qsizetype(16 + 4096 - 1),
          longSealed.size() - 40, longSealed.size() - 2}) {
        // '\x80' and '\xC1' keep only their low seven bits as 0x00 and 0x41 ('A'), so a decoder
        // that masked the high bit would wrongly accept them.
        for (const char bad : {'!', '=', '\x80', '\xC1', '-', '\n'}) {
            QByteArray changed = longSealed;
            changed[at] = bad;
            QVERIFY(!RemoteSealer(sealerToken).openUtf8(changed));
        }
    }
}

void TestRemoteSealer::generators()
{
    QSet<QString> tokens;
    QSet<QChar> seen;
    for (int i = 0; i < 200; ++i) {
        const QString t = RemoteSealer::makeToken();
        QCOMPARE(t.size(), 32);
        for (const QChar c : t) {
            // Tokens may use ASCII letters and digits only; isLetter alone would also accept
            // non-ASCII letters.
            QVERIFY(c.isDigit() || (c.unicode() < 128 && c.isLetter()));
            seen.insert(c);
        }
        tokens.insert(t);
        const QString room = RemoteSealer::makeRoom();
        // Rooms are 26 characters drawn from lowercase letters and the digits 2 to 7.
        QCOMPARE(room.size(), 26);
        for (const QChar c : room)
            QVERIFY((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                    (c >= QLatin1Char('2') && c <= QLatin1Char('7')));
    }
    // All 200 tokens must be distinct.
    QCOMPARE(tokens.size(), 200);
    // 6400 draws from 62 characters reach every one of them.
    QCOMPARE(seen.size(), 62);
}

// Expands to the test program's main for this class; the moc include supplies the Q_OBJECT code
// for a class defined in a .cpp file.
VEL_TEST_MAIN_CORE(TestRemoteSealer)
#include "test_remote_sealer.moc"
