// Seal and open rates of remote messages beside raw OpenSSL ChaCha20-Poly1305 on the same
// machine in the same run. The raw cipher, with one reused context and no encoding, is the
// physical limit; the sealer adds a fresh nonce, base64, UTF-8 checks and the replay check.

#include "remote_protocol/remote_crypto.h"
#include "remote_protocol/remote_sealer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTextStream>

#include <openssl/evp.h>

#include <functional>

using namespace Remote::Protocol;

namespace {

QTextStream out(stdout);

// Runs `once` repeatedly for about `budgetMs` and answers operations per second.
double rate(const std::function<void()> &once, qint64 budgetMs = 400)
{
    QElapsedTimer timer;
    timer.start();
    qint64 count = 0;
    while (timer.elapsed() < budgetMs) {
        for (int i = 0; i < 16; ++i)
            once();
        count += 16;
    }
    return double(count) * 1e9 / double(timer.nsecsElapsed());
}

double rawSealRate(const QByteArray &key, const QByteArray &message)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr,
                       reinterpret_cast<const unsigned char *>(key.constData()), nullptr);
    QByteArray outBuffer(message.size() + 16, Qt::Uninitialized);
    unsigned char nonce[12] = {};
    const double r = rate([&] {
        ++nonce[0];
        int len = 0;
        auto *o = reinterpret_cast<unsigned char *>(outBuffer.data());
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce);
        EVP_EncryptUpdate(ctx, o, &len,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          int(message.size()));
        EVP_EncryptFinal_ex(ctx, o + len, &len);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, o + message.size());
    });
    EVP_CIPHER_CTX_free(ctx);
    return r;
}

double rawOpenRate(const QByteArray &key, const QByteArray &message)
{
    const QByteArray nonce(12, '\x07');
    const QByteArray sealed = Crypto::chachaPolySeal(key, nonce, message);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr,
                       reinterpret_cast<const unsigned char *>(key.constData()), nullptr);
    QByteArray plain(message.size(), Qt::Uninitialized);
    bool ok = true;
    const double r = rate([&] {
        int len = 0;
        auto *o = reinterpret_cast<unsigned char *>(plain.data());
        EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr,
                           reinterpret_cast<const unsigned char *>(nonce.constData()));
        EVP_DecryptUpdate(ctx, o, &len, reinterpret_cast<const unsigned char *>(sealed.constData()),
                          int(message.size()));
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16,
                            const_cast<char *>(sealed.constData() + message.size()));
        ok = ok && EVP_DecryptFinal_ex(ctx, o + len, &len) == 1;
    });
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        qFatal("raw open failed");
    return r;
}

// Opening the same box twice is refused, so the boxes are sealed beforehand and each
// round opens every one of them once with a fresh sealer. The set is kept to about 1 MiB
// so that, like the raw loop's single buffer, it stays in the cache.
double sealerOpenRate(const QString &token, const QByteArray &message)
{
    const RemoteSealer sealer(token);
    const qsizetype count = qMax<qsizetype>(16, 1024 * 1024 / (message.size() + 64));
    QList<QByteArray> boxes;
    for (qsizetype i = 0; i < count; ++i)
        boxes.append(sealer.sealUtf8(message));
    QElapsedTimer timer;
    timer.start();
    qint64 opened = 0;
    while (timer.elapsed() < 400) {
        const RemoteSealer receiver(token);
        for (const QByteArray &box : std::as_const(boxes)) {
            if (!receiver.openUtf8(box))
                qFatal("sealer open failed");
        }
        opened += boxes.size();
    }
    return double(opened) * 1e9 / double(timer.nsecsElapsed());
}

QString perSecond(double ops, qsizetype bytes)
{
    return QStringLiteral("%1/s %2 MB/s")
        .arg(qRound64(ops), 9)
        .arg(ops * double(bytes) / 1e6, 8, 'f', 1);
}

} // namespace

int main()
{
    const QString token = RemoteSealer::makeToken();
    const QByteArray key = Crypto::hkdfSha256(token.toUtf8(), "salt", "info", 32);
    out << "Seal and open of remote messages (higher is better)\n";
    double ratio64 = 0;
    for (const qsizetype size : {qsizetype(256), qsizetype(4096), qsizetype(65536)}) {
        QByteArray message(size, 'x');
        for (qsizetype i = 0; i < size; ++i)
            message[i] = char('a' + i % 26);
        const RemoteSealer sealer(token);
        const QString text = QString::fromLatin1(message);
        const double rawSeal = rawSealRate(key, message);
        const double rawOpen = rawOpenRate(key, message);
        const double seal = rate([&] { (void)sealer.sealUtf8(message); });
        const double sealText = rate([&] { (void)sealer.seal(text); });
        const double open = sealerOpenRate(token, message);
        out << QStringLiteral("%1 bytes\n").arg(size);
        out << "  raw OpenSSL seal        " << perSecond(rawSeal, size) << '\n';
        out << "  RemoteSealer::sealUtf8  " << perSecond(seal, size)
            << QStringLiteral("  (%1x the raw time)").arg(rawSeal / seal, 0, 'f', 2) << '\n';
        out << "  RemoteSealer::seal      " << perSecond(sealText, size)
            << QStringLiteral("  (%1x, with QString)").arg(rawSeal / sealText, 0, 'f', 2) << '\n';
        out << "  raw OpenSSL open        " << perSecond(rawOpen, size) << '\n';
        out << "  RemoteSealer::openUtf8  " << perSecond(open, size)
            << QStringLiteral("  (%1x the raw time)").arg(rawOpen / open, 0, 'f', 2) << '\n';
        if (size == 65536)
            ratio64 = qMax(rawSeal / seal, rawOpen / open);
    }
    out << QStringLiteral(
               "64 KiB: the sealer takes %1x the raw cipher's time (target: within 1.5x)\n")
               .arg(ratio64, 0, 'f', 2);
    return 0;
}
