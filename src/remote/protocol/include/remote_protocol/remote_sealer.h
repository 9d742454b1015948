#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace Remote::Protocol {

class RemoteReplayMemory;

// Seals remote messages for the wire and opens them again. Both ends derive the same
// 256-bit key from the pairing token with HKDF-SHA256 and seal each message with
// ChaCha20-Poly1305 under a fresh random 12-byte nonce; the sealed text is the base64 of
// nonce, ciphertext and tag.
//
// A sealer remembers the nonces of the boxes it opened (copies share that memory), and
// refuses a box whose nonce it has already opened, so a recorded message cannot be
// played back to the same receiver. The memory keeps the most recent boxes only; a
// receiver that must refuse replays across restarts hands in a file-backed memory.
// Safe to use from any thread.
class RemoteSealer
{
public:
    // The fixed key-derivation texts, the same on the desktop and in the companion.
    static constexpr std::string_view kdfSalt = "velmora-remote-salt";
    static constexpr std::string_view kdfInfo = "message-key1";
    static_assert(kdfSalt.size() == 19 && kdfInfo.size() == 12);

    // The smallest box: nonce and tag around an empty message.
    static constexpr qsizetype minimumBoxBytes = 28;

    // Derives the key from the token with surrounding white space removed.
    explicit RemoteSealer(const QString &token);
    // The same, remembering opened boxes in the given memory.
    RemoteSealer(const QString &token, std::shared_ptr<RemoteReplayMemory> memory);

    // The sealed text, or the empty text when the cipher fails.
    QString seal(const QString &message) const;
    // The same on UTF-8 bytes; the result is the base64 text as ASCII bytes.
    QByteArray sealUtf8(QByteArrayView message) const;

    // The message, or nothing when the input is not an authentic sealed text under this
    // key that this sealer has not opened before.
    std::optional<QString> open(const QString &sealed) const;
    // The same on the sealed text's bytes; the result is valid UTF-8.
    std::optional<QByteArray> openUtf8(QByteArrayView sealed) const;

    // Both ends hold the same key, so a box this side sealed, sent back to it by whoever
    // carried it, is authentic too. A receiver passes what it takes from the other side:
    // a box whose message `wanted` refuses gives nothing and is not remembered, so that
    // sending this side's own boxes back can neither act nor push the other side's boxes
    // out of the memory.
    std::optional<QString> open(const QString &sealed,
                                const std::function<bool(const QString &)> &wanted) const;
    std::optional<QByteArray> openUtf8(QByteArrayView sealed,
                                       const std::function<bool(QByteArrayView)> &wanted) const;

    // A new pairing token (also used for the relay host key): 32 letters and digits.
    static QString makeToken();
    // A new relay room name: 26 characters of the lower-case base32 alphabet.
    static QString makeRoom();

private:
    std::array<unsigned char, 32> m_key{};
    std::shared_ptr<RemoteReplayMemory> m_seen;
};

} // namespace Remote::Protocol
