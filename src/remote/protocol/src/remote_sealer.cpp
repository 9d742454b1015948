#include "remote_protocol/remote_sealer.h"

#include "remote_protocol/remote_crypto.h"
#include "remote_protocol/remote_limits.h"
#include "remote_protocol/remote_replay_memory.h"

#include "base64.h"
#include "core/utf8_check.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Remote::Protocol {

namespace {

// Draws `length` characters uniformly from `alphabet`. Random bytes at or above the
// largest multiple of the alphabet's size are thrown away, so that no character is
// more likely than another.
QString randomText(std::string_view alphabet, qsizetype length)
{
    const unsigned limit = 256 / unsigned(alphabet.size()) * unsigned(alphabet.size());
    QString out;
    out.reserve(length);
    while (out.size() < length) {
        const QByteArray batch = Crypto::randomBytes(length * 2);
        for (const char c : batch) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= limit)
                continue;
            out.append(QLatin1Char(alphabet[b % alphabet.size()]));
            if (out.size() == length)
                break;
        }
    }
    return out;
}

QByteArrayView asView(std::string_view text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

bool isTrimmable(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The buffer a box is opened in, which becomes the message handed out. A receiver
// mostly decodes the message and lets it go before the next one arrives; the buffer it
// let go is then used again instead of allocating one for every message. Messages up to
// a limit are kept this way, one buffer per thread; larger ones use `large` and go with
// their receiver.
QByteArray &plaintextBuffer(qsizetype size, QByteArray &large)
{
    constexpr qsizetype keptBufferLimit = 1024 * 1024;
    thread_local QByteArray kept;
    if (size > keptBufferLimit) {
        large = QByteArray(size, Qt::Uninitialized);
        return large;
    }
    // Still held by the receiver of an earlier message: that one keeps it.
    if (!kept.isDetached() || kept.capacity() < size)
        kept = QByteArray(size, Qt::Uninitialized);
    else
        kept.resize(size);
    return kept;
}

} // namespace

RemoteSealer::RemoteSealer(const QString &token)
    : RemoteSealer(token, std::make_shared<RemoteReplayMemory>())
{
}

RemoteSealer::RemoteSealer(const QString &token, std::shared_ptr<RemoteReplayMemory> memory)
    : m_seen(std::move(memory))
{
    const QByteArray material = token.trimmed().toUtf8();
    const QByteArray key =
        Crypto::hkdfSha256(material, asView(kdfSalt), asView(kdfInfo), Crypto::keyBytes);
    Q_ASSERT(key.size() == Crypto::keyBytes);
    if (key.size() == Crypto::keyBytes)
        std::memcpy(m_key.data(), key.constData(), m_key.size());
}

QByteArray RemoteSealer::sealUtf8(QByteArrayView message) const
{
    const QByteArrayView key(reinterpret_cast<const char *>(m_key.data()), qsizetype(m_key.size()));
    // The box only lives until it is encoded; for ordinary message sizes a buffer kept per
    // thread saves allocating (and faulting in) a fresh one for every message.
    constexpr qsizetype keptBufferLimit = 1024 * 1024;
    thread_local QByteArray kept;
    const qsizetype boxSize = Crypto::nonceBytes + message.size() + Crypto::tagBytes;
    QByteArray fresh;
    QByteArray &box = boxSize <= keptBufferLimit ? kept : fresh;
    box.resize(boxSize);
    Crypto::nonce(box.data());
    const QByteArrayView nonce(box.constData(), Crypto::nonceBytes);
    if (!Crypto::chachaPolySealInto(key, nonce, message, box.data() + Crypto::nonceBytes))
        return {};
    return Detail::toBase64(box);
}

QString RemoteSealer::seal(const QString &message) const
{
    return QString::fromLatin1(sealUtf8(message.toUtf8()));
}

std::optional<QByteArray> RemoteSealer::openUtf8(QByteArrayView sealed) const
{
    return openUtf8(sealed, [](QByteArrayView) { return true; });
}

std::optional<QByteArray>
RemoteSealer::openUtf8(QByteArrayView sealed,
                       const std::function<bool(QByteArrayView)> &wanted) const
{
    if (sealed.size() > RemoteLimits::maxSealedTextBytes)
        return std::nullopt;
    qsizetype begin = 0, end = sealed.size();
    while (begin < end && isTrimmable(sealed[begin]))
        ++begin;
    while (end > begin && isTrimmable(sealed[end - 1]))
        --end;
    const QByteArrayView text = sealed.sliced(begin, end - begin);
    const auto boxSize = Detail::decodedSize(text);
    if (!boxSize || *boxSize < minimumBoxBytes)
        return std::nullopt;
    // Twelve bytes are exactly sixteen base64 characters, so the nonce decodes on its own
    // and the rest decodes straight into the buffer that is then opened in place.
    constexpr qsizetype nonceChars = Crypto::nonceBytes / 3 * 4;
    RemoteReplayMemory::Nonce nonce;
    if (!Detail::fromBase64StrictInto(text.first(nonceChars),
                                      reinterpret_cast<char *>(nonce.data())))
        return std::nullopt;
    QByteArray large;
    QByteArray &buffer = plaintextBuffer(*boxSize - Crypto::nonceBytes, large);
    if (!Detail::fromBase64StrictInto(text.sliced(nonceChars), buffer.data()))
        return std::nullopt;
    const QByteArrayView key(reinterpret_cast<const char *>(m_key.data()), qsizetype(m_key.size()));
    const QByteArrayView nonceView(reinterpret_cast<const char *>(nonce.data()),
                                   qsizetype(nonce.size()));
    if (!Crypto::chachaPolyOpenInto(key, nonceView, buffer, buffer.data()))
        return std::nullopt;
    buffer.truncate(buffer.size() - Crypto::tagBytes);
    if (!Core::isValidUtf8(buffer) || !wanted(buffer))
        return std::nullopt;
    // Only an authentic box is remembered, so a forged one cannot block the real one.
    if (!m_seen->insertIfNew(nonce))
        return std::nullopt;
    // The kept buffer stays shared with the message until its receiver lets it go.
    return &buffer == &large ? std::move(large) : buffer;
}

std::optional<QString> RemoteSealer::open(const QString &sealed) const
{
    return open(sealed, [](const QString &) { return true; });
}

std::optional<QString> RemoteSealer::open(const QString &sealed,
                                          const std::function<bool(const QString &)> &wanted) const
{
    if (sealed.size() > RemoteLimits::maxSealedTextBytes)
        return std::nullopt;
    // Surrounding white space of any kind is dropped first; the rest must be ASCII.
    const QString trimmed = sealed.trimmed();
    for (const QChar c : trimmed) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    QString message;
    const auto bytes = openUtf8(trimmed.toLatin1(), [&](QByteArrayView utf8) {
        message = QString::fromUtf8(utf8);
        return wanted(message);
    });
    if (!bytes)
        return std::nullopt;
    return message;
}

QString RemoteSealer::makeToken()
{
    return randomText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 32);
}

QString RemoteSealer::makeRoom()
{
    return randomText("abcdefghijklmnopqrstuvwxyz234567", 26);
}

} // namespace Remote::Protocol
