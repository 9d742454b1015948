#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The two primitives that message sealing rests on, over OpenSSL. They are public so
// that known-answer vectors can check them directly.
namespace Remote::Protocol::Crypto {

inline constexpr qsizetype keyBytes = 32;
inline constexpr qsizetype nonceBytes = 12;
inline constexpr qsizetype tagBytes = 16;

// HKDF (RFC 5869) over SHA-256; an empty result when OpenSSL fails.
QByteArray hkdfSha256(QByteArrayView inputKey, QByteArrayView salt, QByteArrayView info,
                      qsizetype length);

// ChaCha20-Poly1305 (RFC 8439): ciphertext followed by the 16-byte tag; an empty result
// when the key or nonce has the wrong size or OpenSSL fails.
QByteArray chachaPolySeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext,
                          QByteArrayView aad = {});

// The reverse: the plaintext, or nothing when the tag does not authenticate.
std::optional<QByteArray> chachaPolyOpen(QByteArrayView key, QByteArrayView nonce,
                                         QByteArrayView ciphertextAndTag, QByteArrayView aad = {});

// The same two without allocating: sealing writes ciphertext and tag to `out` (room for
// plaintext.size() + 16 bytes); opening writes the plaintext to `out`, which may be the
// start of the ciphertext itself. Each answers false where the above give nothing.
bool chachaPolySealInto(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext,
                        char *out);
bool chachaPolyOpenInto(QByteArrayView key, QByteArrayView nonce, QByteArrayView ciphertextAndTag,
                        char *out);

// Cryptographically secure random bytes from OpenSSL's generator. The process cannot
// go on safely without them, so a failing generator ends it.
QByteArray randomBytes(qsizetype count);

// A fresh random 12-byte nonce from the same generator, written to `out`.
void nonce(char *out);

} // namespace Remote::Protocol::Crypto
