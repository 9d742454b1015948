#include "remote_protocol/remote_crypto.h"

#include <QtGlobal>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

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

QByteArray chachaPolySeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext,
                          QByteArrayView aad)
{
    if (key.size() != keyBytes || nonce.size() != nonceBytes || !fitsInt(plaintext) ||
        !fitsInt(aad))
        return {};
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, bytes(key),
                                   bytes(nonce)) != 1)
        return {};
    int len = 0;
    if (!aad.isEmpty() &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1)
        return {};
    QByteArray out(plaintext.size() + tagBytes, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_EncryptUpdate(ctx.get(), o, &len, bytes(plaintext), int(plaintext.size())) != 1)
        return {};
    int finalLen = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), o + len, &finalLen) != 1 ||
        len + finalLen != plaintext.size())
        return {};
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, int(tagBytes),
                            o + plaintext.size()) != 1)
        return {};
    return out;
}

std::optional<QByteArray> chachaPolyOpen(QByteArrayView key, QByteArrayView nonce,
                                         QByteArrayView ciphertextAndTag, QByteArrayView aad)
{
    if (key.size() != keyBytes || nonce.size() != nonceBytes ||
        ciphertextAndTag.size() < tagBytes || !fitsInt(ciphertextAndTag) || !fitsInt(aad))
        return std::nullopt;
    const qsizetype n = ciphertextAndTag.size() - tagBytes;
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, bytes(key),
                                   bytes(nonce)) != 1)
        return std::nullopt;
    int len = 0;
    if (!aad.isEmpty() &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;
    QByteArray out(n, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_DecryptUpdate(ctx.get(), o, &len, bytes(ciphertextAndTag), int(n)) != 1)
        return std::nullopt;
    // The tag is only read, but the control call takes a non-const pointer.
    auto *tag = const_cast<char *>(ciphertextAndTag.data() + n);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, int(tagBytes), tag) != 1)
        return std::nullopt;
    int finalLen = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), o + len, &finalLen) != 1 || len + finalLen != n)
        return std::nullopt;
    return out;
}

QByteArray randomBytes(qsizetype count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), int(count)) != 1)
        qFatal("The cryptographic random generator failed");
    return out;
}

} // namespace Remote::Protocol::Crypto
