#include "remote_protocol/remote_crypto.h"

#include <QtGlobal>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <pthread.h>

namespace Remote::Protocol::Crypto {

namespace {

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const unsigned char *bytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char *>(view.data());
}

// OpenSSL refuses a parameter whose data pointer is null, which is what an empty
// QByteArrayView may hold; an empty input points at this byte instead.
char *paramData(QByteArrayView view)
{
    static char empty = 0;
    return view.isEmpty() ? &empty : const_cast<char *>(view.data());
}

// OpenSSL takes int lengths; larger inputs are refused rather than split.
bool fitsInt(QByteArrayView view)
{
    return view.size() < INT_MAX - 64;
}

} // namespace

QByteArray hkdfSha256(QByteArrayView inputKey, QByteArrayView salt, QByteArrayView info,
                      qsizetype length)
{
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf)
        return {};
    EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
    EVP_KDF_free(kdf);
    if (!ctx)
        return {};
    char digest[] = "SHA256";
    // OpenSSL's parameter list takes non-const pointers but does not write through them.
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_octet_string(
                               OSSL_KDF_PARAM_KEY, paramData(inputKey), size_t(inputKey.size())),
                           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, paramData(salt),
                                                             size_t(salt.size())),
                           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, paramData(info),
                                                             size_t(info.size())),
                           OSSL_PARAM_construct_end()};
    QByteArray out(length, Qt::Uninitialized);
    const int ok =
        EVP_KDF_derive(ctx, reinterpret_cast<unsigned char *>(out.data()), size_t(length), params);
    EVP_KDF_CTX_free(ctx);
    return ok == 1 ? out : QByteArray();
}

namespace {

// One cipher context per thread and direction, with the cipher fetched once: creating a
// context and looking the cipher up again costs more than sealing a short message. Each
// context remembers the key it was last given, so that a message under the same key
// (every message of one pairing) only sets its nonce.
class CipherContexts
{
public:
    struct Keyed
    {
        CipherContext context{EVP_CIPHER_CTX_new()};
        std::array<unsigned char, keyBytes> key{};
        bool hasKey = false;

        // Makes the context ready for one message under `key` and `nonce`.
        bool start(QByteArrayView newKey, QByteArrayView nonce, bool encrypt)
        {
            const bool sameKey =
                hasKey && std::memcmp(key.data(), newKey.data(), size_t(keyBytes)) == 0;
            const unsigned char *k = sameKey ? nullptr : bytes(newKey);
            const int ok =
                encrypt ? EVP_EncryptInit_ex(context.get(), nullptr, nullptr, k, bytes(nonce))
                        : EVP_DecryptInit_ex(context.get(), nullptr, nullptr, k, bytes(nonce));
            hasKey = ok == 1;
            if (hasKey && !sameKey)
                std::memcpy(key.data(), newKey.data(), size_t(keyBytes));
            return hasKey;
        }
    };

    CipherContexts() : m_cipher(EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr))
    {
        m_ready =
            m_cipher && m_seal.context && m_open.context &&
            EVP_EncryptInit_ex(m_seal.context.get(), m_cipher, nullptr, nullptr, nullptr) == 1 &&
            EVP_DecryptInit_ex(m_open.context.get(), m_cipher, nullptr, nullptr, nullptr) == 1;
    }
    ~CipherContexts()
    {
        OPENSSL_cleanse(m_seal.key.data(), m_seal.key.size());
        OPENSSL_cleanse(m_open.key.data(), m_open.key.size());
        EVP_CIPHER_free(m_cipher);
    }
    CipherContexts(const CipherContexts &) = delete;
    CipherContexts &operator=(const CipherContexts &) = delete;

    Keyed *seal() { return m_ready ? &m_seal : nullptr; }
    Keyed *open() { return m_ready ? &m_open : nullptr; }

private:
    EVP_CIPHER *m_cipher;
    Keyed m_seal;
    Keyed m_open;
    bool m_ready = false;
};

CipherContexts &contexts()
{
    thread_local CipherContexts perThread;
    return perThread;
}

bool validSizes(QByteArrayView key, QByteArrayView nonce, QByteArrayView data, QByteArrayView aad)
{
    return key.size() == keyBytes && nonce.size() == nonceBytes && fitsInt(data) && fitsInt(aad);
}

bool sealInto(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext,
              QByteArrayView aad, char *out)
{
    CipherContexts::Keyed *keyed = contexts().seal();
    if (!keyed || !validSizes(key, nonce, plaintext, aad) || !keyed->start(key, nonce, true))
        return false;
    EVP_CIPHER_CTX *ctx = keyed->context.get();
    int len = 0;
    if (!aad.isEmpty() && EVP_EncryptUpdate(ctx, nullptr, &len, bytes(aad), int(aad.size())) != 1)
        return false;
    auto *o = reinterpret_cast<unsigned char *>(out);
    if (EVP_EncryptUpdate(ctx, o, &len, bytes(plaintext), int(plaintext.size())) != 1)
        return false;
    int finalLen = 0;
    if (EVP_EncryptFinal_ex(ctx, o + len, &finalLen) != 1 || len + finalLen != plaintext.size())
        return false;
    return EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, int(tagBytes), o + plaintext.size()) ==
           1;
}

bool openInto(QByteArrayView key, QByteArrayView nonce, QByteArrayView sealed, QByteArrayView aad,
              char *out)
{
    CipherContexts::Keyed *keyed = contexts().open();
    if (!keyed || sealed.size() < tagBytes || !validSizes(key, nonce, sealed, aad) ||
        !keyed->start(key, nonce, false))
        return false;
    EVP_CIPHER_CTX *ctx = keyed->context.get();
    const qsizetype n = sealed.size() - tagBytes;
    // The tag is read before the plaintext may overwrite the ciphertext in place; the
    // control call takes a non-const pointer but only reads it.
    unsigned char tag[tagBytes];
    std::memcpy(tag, sealed.data() + n, tagBytes);
    int len = 0;
    if (!aad.isEmpty() && EVP_DecryptUpdate(ctx, nullptr, &len, bytes(aad), int(aad.size())) != 1)
        return false;
    auto *o = reinterpret_cast<unsigned char *>(out);
    if (EVP_DecryptUpdate(ctx, o, &len, bytes(sealed), int(n)) != 1)
        return false;
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, int(tagBytes), tag) != 1)
        return false;
    int finalLen = 0;
    return EVP_DecryptFinal_ex(ctx, o + len, &finalLen) == 1 && len + finalLen == n;
}

} // namespace

bool chachaPolySealInto(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext,
                        char *out)
{
    return sealInto(key, nonce, plaintext, {}, out);
}

bool chachaPolyOpenInto(QByteArrayView key, QByteArrayView nonce, QByteArrayView ciphertextAndTag,
                        char *out)
{
    return openInto(key, nonce, ciphertextAndTag, {}, out);
}

QByteArray chachaPolySeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext,
                          QByteArrayView aad)
{
    QByteArray out(plaintext.size() + tagBytes, Qt::Uninitialized);
    if (!sealInto(key, nonce, plaintext, aad, out.data()))
        return {};
    return out;
}

std::optional<QByteArray> chachaPolyOpen(QByteArrayView key, QByteArrayView nonce,
                                         QByteArrayView ciphertextAndTag, QByteArrayView aad)
{
    if (ciphertextAndTag.size() < tagBytes)
        return std::nullopt;
    QByteArray out(ciphertextAndTag.size() - tagBytes, Qt::Uninitialized);
    if (!openInto(key, nonce, ciphertextAndTag, aad, out.data()))
        return std::nullopt;
    return out;
}

namespace {

// Bumped in a forked child, so that no thread's pool of random bytes is used by two
// processes. Asking for the process id on every nonce instead costs a system call per
// message.
std::atomic<unsigned> forkGeneration{0};

void countFork()
{
    forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

const bool forkCounted = pthread_atfork(nullptr, nullptr, countFork) == 0;

} // namespace

void nonce(char *out)
{
    // A nonce is drawn for every message; asking the generator for 4 KiB at a time keeps
    // its locking off that path.
    struct Pool
    {
        unsigned char bytes[4096];
        qsizetype used = sizeof bytes;
        unsigned generation = 0;
    };
    thread_local Pool pool;
    // Without the fork handler the pool is refilled for every nonce, which is always safe.
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (!forkCounted || pool.generation != generation ||
        pool.used + nonceBytes > qsizetype(sizeof pool.bytes)) {
        if (RAND_bytes(pool.bytes, int(sizeof pool.bytes)) != 1)
            qFatal("The cryptographic random generator failed");
        pool.used = 0;
        pool.generation = generation;
    }
    std::memcpy(out, pool.bytes + pool.used, size_t(nonceBytes));
    // Handed-out bytes do not stay behind in memory.
    OPENSSL_cleanse(pool.bytes + pool.used, size_t(nonceBytes));
    pool.used += nonceBytes;
}

QByteArray randomBytes(qsizetype count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), int(count)) != 1)
        qFatal("The cryptographic random generator failed");
    return out;
}

} // namespace Remote::Protocol::Crypto
