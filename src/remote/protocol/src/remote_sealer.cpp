#include "remote_protocol/remote_sealer.h"

#include "remote_protocol/remote_crypto.h"
#include "remote_protocol/remote_limits.h"

#include "base64.h"
#include "replay_memory.h"
#include "utf8.h"

#include <algorithm>
#include <cstring>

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

} // namespace

RemoteSealer::RemoteSealer(const QString &token)
    : m_seen(std::make_shared<ReplayMemory>(replayMemoryCapacity))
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
    const QByteArray nonce = Crypto::randomBytes(Crypto::nonceBytes);
    const QByteArrayView key(reinterpret_cast<const char *>(m_key.data()), qsizetype(m_key.size()));
    const QByteArray box = Crypto::chachaPolySeal(key, nonce, message);
    if (box.isEmpty())
        return {};
    QByteArray combined;
    combined.reserve(nonce.size() + box.size());
    combined.append(nonce).append(box);
    return Detail::toBase64(combined);
}

QString RemoteSealer::seal(const QString &message) const
{
    return QString::fromLatin1(sealUtf8(message.toUtf8()));
}

std::optional<QByteArray> RemoteSealer::openUtf8(QByteArrayView sealed) const
{
    if (sealed.size() > RemoteLimits::maxSealedTextBytes)
        return std::nullopt;
    qsizetype begin = 0, end = sealed.size();
    while (begin < end && isTrimmable(sealed[begin]))
        ++begin;
    while (end > begin && isTrimmable(sealed[end - 1]))
        --end;
    const auto box = Detail::fromBase64Strict(sealed.sliced(begin, end - begin));
    if (!box || box->size() < minimumBoxBytes)
        return std::nullopt;
    const QByteArrayView all(*box);
    const QByteArrayView nonce = all.first(Crypto::nonceBytes);
    const QByteArrayView key(reinterpret_cast<const char *>(m_key.data()), qsizetype(m_key.size()));
    auto plaintext = Crypto::chachaPolyOpen(key, nonce, all.sliced(Crypto::nonceBytes));
    if (!plaintext)
        return std::nullopt;
    // Only an authentic box is remembered, so a forged one cannot block the real one.
    ReplayMemory::Nonce seen;
    std::memcpy(seen.data(), nonce.data(), seen.size());
    if (!m_seen->insertIfNew(seen))
        return std::nullopt;
    if (!Detail::isValidUtf8(*plaintext))
        return std::nullopt;
    return plaintext;
}

std::optional<QString> RemoteSealer::open(const QString &sealed) const
{
    if (sealed.size() > RemoteLimits::maxSealedTextBytes)
        return std::nullopt;
    // Surrounding white space of any kind is dropped first; the rest must be ASCII.
    const QString trimmed = sealed.trimmed();
    for (const QChar c : trimmed) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    const auto bytes = openUtf8(trimmed.toLatin1());
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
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
