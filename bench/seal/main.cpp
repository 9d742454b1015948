// Sealing and opening remote messages beside raw OpenSSL ChaCha20-Poly1305 on the same
// thread, in alternating rounds timed by the thread's processor time. The raw cipher,
// with one reused context, a fixed nonce and no encoding, is the physical limit; the
// sealer adds a fresh random nonce, base64, the UTF-8 check and the replay check. Each
// round gives both sides the same number of messages of the same size.

#include "../support/bench_rounds.h"

#include "remote_protocol/remote_crypto.h"
#include "remote_protocol/remote_sealer.h"

#include <QByteArray>
#include <QList>

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

using namespace Remote::Protocol;

namespace {

constexpr int pairs = 9;

// Processor time of the calling thread, in seconds.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// About this many bytes of messages per round, so that each round takes a few
// milliseconds whatever the size.
constexpr qsizetype bytesPerRound = 2 << 20;

struct RawCipher
{
    EVP_CIPHER_CTX *seal = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX *open = EVP_CIPHER_CTX_new();

    explicit RawCipher(const QByteArray &key)
    {
        const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
        EVP_EncryptInit_ex(seal, EVP_chacha20_poly1305(), nullptr, k, nullptr);
        EVP_DecryptInit_ex(open, EVP_chacha20_poly1305(), nullptr, k, nullptr);
    }
    ~RawCipher()
    {
        EVP_CIPHER_CTX_free(seal);
        EVP_CIPHER_CTX_free(open);
    }

    void sealOnce(const QByteArray &message, unsigned char *out, const unsigned char *nonce)
    {
        int len = 0;
        EVP_EncryptInit_ex(seal, nullptr, nullptr, nullptr, nonce);
        EVP_EncryptUpdate(seal, out, &len,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          int(message.size()));
        EVP_EncryptFinal_ex(seal, out + len, &len);
        EVP_CIPHER_CTX_ctrl(seal, EVP_CTRL_AEAD_GET_TAG, 16, out + message.size());
    }

    bool openOnce(const QByteArray &sealed, qsizetype size, unsigned char *out,
                  const unsigned char *nonce)
    {
        int len = 0;
        EVP_DecryptInit_ex(open, nullptr, nullptr, nullptr, nonce);
        EVP_DecryptUpdate(open, out, &len,
                          reinterpret_cast<const unsigned char *>(sealed.constData()), int(size));
        EVP_CIPHER_CTX_ctrl(open, EVP_CTRL_AEAD_SET_TAG, 16,
                            const_cast<char *>(sealed.constData() + size));
        return EVP_DecryptFinal_ex(open, out + len, &len) == 1;
    }
};

template <typename F> double timed(F work)
{
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

void compare(const QString &token, qsizetype size)
{
    QByteArray message(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        message[i] = char('a' + i % 26);
    const qsizetype count = std::max<qsizetype>(64, bytesPerRound / size);
    const RemoteSealer sealer(token);
    // The raw side uses the same key as the sealer would; any 32 bytes serve.
    const QByteArray key = Crypto::randomBytes(Crypto::keyBytes);
    RawCipher raw(key);
    QByteArray out(size + Crypto::tagBytes, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    const unsigned char nonce[12] = {7};

    // Boxes to open, as many on each side and each opened once a round, so that both read
    // the same amount of memory: the raw side opens boxes under nonces it numbered, the
    // sealer boxes it sealed (it refuses a box it has opened, so every round opens them
    // with a fresh receiver made before the clock starts).
    QList<QByteArray> rawBoxes, rawNonces, boxes;
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray numbered(12, '\0');
        std::memcpy(numbered.data(), &i, sizeof i);
        rawNonces.append(numbered);
        rawBoxes.append(Crypto::chachaPolySeal(key, numbered, message));
        boxes.append(sealer.sealUtf8(message));
    }

    std::vector<double> sealRatio, openRatio;
    for (int round = 0; round < pairs; ++round) {
        const double rawSeal = timed([&] {
            for (qsizetype i = 0; i < count; ++i)
                raw.sealOnce(message, o, nonce);
        });
        const double ourSeal = timed([&] {
            for (qsizetype i = 0; i < count; ++i)
                (void)sealer.sealUtf8(message);
        });
        sealRatio.push_back(ourSeal / rawSeal);

        bool ok = true;
        const double rawOpen = timed([&] {
            for (qsizetype i = 0; i < count; ++i)
                ok = raw.openOnce(
                         rawBoxes[i], size, o,
                         reinterpret_cast<const unsigned char *>(rawNonces[i].constData())) &&
                     ok;
        });
        const RemoteSealer receiver(token);
        const double ourOpen = timed([&] {
            for (const QByteArray &box : std::as_const(boxes))
                ok = receiver.openUtf8(box).has_value() && ok;
        });
        if (!ok) {
            std::printf("opening failed\n");
            std::exit(1);
        }
        openRatio.push_back(ourOpen / rawOpen);
    }
    std::printf("%6lld bytes, %lld messages a round\n", static_cast<long long>(size),
                static_cast<long long>(count));
    std::printf("  seal, sealer / raw OpenSSL: %s (min / median / max)\n",
                Bench::spreadText(Bench::spreadOf(sealRatio)).constData());
    std::printf("  open, sealer / raw OpenSSL: %s (min / median / max)\n",
                Bench::spreadText(Bench::spreadOf(openRatio)).constData());
}

} // namespace

// Message sizes may be named on the command line (for a profiler's run of one size).
int main(int argc, char **argv)
{
    const QString token = RemoteSealer::makeToken();
    std::printf("Sealing remote messages against raw ChaCha20-Poly1305, thread processor time, "
                "%d alternating rounds (goal: within 2x at 256 bytes, 1.3x at 4 and 64 KiB), "
                "one thread, %d processor(s) as given\n",
                pairs, Bench::processorsNow());
    const Bench::LoadSpan load;
    std::vector<qsizetype> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max<qsizetype>(1, std::atoll(argv[i])));
    if (sizes.empty())
        sizes = {256, 4096, 65536};
    for (const qsizetype size : sizes)
        compare(token, size);
    std::printf("%s\n", load.text().constData());
    return 0;
}
