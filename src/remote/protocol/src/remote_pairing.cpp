/*
 * Builds and reads pairing links, made of a scheme prefix followed by a query of name=value
 * pieces, and stores the same pairing data as keyed JSON. url percent-encodes each value through
 * its UTF-8 bytes. fromUrl accepts the current or an older prefix, percent-decodes each value,
 * parses the port strictly, and requires a token plus either a local address or a relay. The keyed
 * JSON form is stricter, requiring all six members with the right types.
 */
#include "remote_protocol/remote_pairing.h"

#include "remote_protocol/remote_limits.h"

#include "json_support.h"

#include <QStringList>

namespace Remote::Protocol {

namespace {

// Links are only ever written with the current prefix; the older one is still accepted when
// reading.
const QLatin1String currentPrefix("velmora://connect?");
const QLatin1String olderPrefix("tessaline://connect?");

// These are the RFC 3986 unreserved characters; every other byte is escaped.
bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Works on UTF-8 bytes with uppercase hex, so a space becomes "%20" and "é" (bytes C3 A9) becomes
// "%C3%A9". Spaces are never written as "+", though the decoder accepts it.
QString percentEncoded(const QString &value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    QString out;
    for (const char ch : value.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.append(QLatin1Char(char(c)));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(digits[c >> 4]));
            out.append(QLatin1Char(digits[c & 15]));
        }
    }
    return out;
}

// Returns -1 for a non-hex character; upper and lower case letters are both accepted.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "+" is a space, "%XX" a byte; anything else stays. Nothing for a broken escape or for
// bytes that are not UTF-8. Both markers are ASCII, so working on the UTF-8 form never
// splits a character.
std::optional<QString> percentDecoded(QStringView value)
{
    const QByteArray in = value.toUtf8();
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%') {
            // Two characters must follow the "%". For a trailing "%4", i + 2 reaches the size and
            // the whole value is refused.
            if (i + 2 >= in.size())
                return std::nullopt;
            const int hi = hexValue(in.at(i + 1));
            const int lo = hexValue(in.at(i + 2));
            if (hi < 0 || lo < 0)
                return std::nullopt;
            bytes.append(char(hi * 16 + lo));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    // Escapes can produce any byte, so the result is checked as UTF-8 before conversion; a lone
    // "%FF" fails here.
    if (!bytes.isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

// Decimal digits with an optional leading "+", at most 65535.
std::optional<quint16> parsePort(const QString &text)
{
    QStringView digits(text);
    if (digits.startsWith(QLatin1Char('+')))
        digits = digits.sliced(1);
    if (digits.isEmpty())
        return std::nullopt;
    // The check after each digit keeps value at most 65535 before the next step, so value * 10 + 9
    // cannot overflow 32 bits. "65536" fails on its last digit.
    quint32 value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + quint32(c.unicode() - '0');
        if (value > 65535)
            return std::nullopt;
    }
    return quint16(value);
}

} // namespace

// Pieces are written in a fixed order. Host and port appear only with a local address, room and
// relay only with a relay, and the token always, even when empty.
QString RemotePairing::url() const
{
    QStringList pieces;
    if (hasLocalAddress()) {
        pieces.append(QStringLiteral("host=") + percentEncoded(host));
        pieces.append(QStringLiteral("port=") + QString::number(port));
    }
    pieces.append(QStringLiteral("token=") + percentEncoded(token));
    if (hasRelay()) {
        pieces.append(QStringLiteral("room=") + percentEncoded(room));
        pieces.append(QStringLiteral("relay=") + percentEncoded(relay));
    }
    if (!name.isEmpty())
        pieces.append(QStringLiteral("name=") + percentEncoded(name));
    return currentPrefix + pieces.join(QLatin1Char('&'));
}

std::optional<RemotePairing> RemotePairing::fromUrl(const QString &link)
{
    // The size check runs on the untrimmed link, so surrounding whitespace counts toward the
    // limit.
    if (link.size() > RemoteLimits::maxPairingLinkBytes)
        return std::nullopt;
    const QString text = link.trimmed();
    QStringView rest(text);
    if (rest.startsWith(currentPrefix))
        rest = rest.sliced(currentPrefix.size());
    else if (rest.startsWith(olderPrefix))
        rest = rest.sliced(olderPrefix.size());
    else
        return std::nullopt;

    RemotePairing pairing;
    // Empty pieces from "&&" or a trailing "&" are skipped, but a piece without "=" fails the
    // link. A repeated name keeps its last value, and unknown names are ignored as long as their
    // value decodes.
    for (const QStringView piece : rest.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            return std::nullopt;
        const QStringView name = piece.first(equals);
        const auto value = percentDecoded(piece.sliced(equals + 1));
        if (!value)
            return std::nullopt;
        if (name == QLatin1String("host")) {
            pairing.host = *value;
        } else if (name == QLatin1String("port")) {
            const auto port = parsePort(*value);
            if (!port)
                return std::nullopt;
            pairing.port = *port;
        } else if (name == QLatin1String("token")) {
            pairing.token = *value;
        } else if (name == QLatin1String("room")) {
            pairing.room = *value;
        } else if (name == QLatin1String("relay")) {
            pairing.relay = *value;
        } else if (name == QLatin1String("name")) {
            pairing.name = *value;
        }
    }
    // A token alone is not enough: the link must also give at least one route, as judged by
    // hasLocalAddress or hasRelay.
    if (pairing.token.isEmpty() || !(pairing.hasLocalAddress() || pairing.hasRelay()))
        return std::nullopt;
    return pairing;
}

// Unlike url, this writes every member, empty or not, which is what fromKeyedJson requires.
QJsonObject RemotePairing::toKeyedJson() const
{
    using Detail::key;
    return QJsonObject{{key("host"), host}, {key("port"), int(port)}, {key("token"), token},
                       {key("room"), room}, {key("relay"), relay},    {key("name"), name}};
}

std::optional<RemotePairing> RemotePairing::fromKeyedJson(const QJsonObject &o)
{
    using namespace Detail;
    const auto h = stringValue(o.value(key("host")));
    const auto p = integerValue(o.value(key("port")));
    const auto t = stringValue(o.value(key("token")));
    const auto r = stringValue(o.value(key("room")));
    const auto re = stringValue(o.value(key("relay")));
    const auto n = stringValue(o.value(key("name")));
    // All six members are required. The port is range-checked before narrowing to quint16, so
    // 70000 is refused instead of wrapping.
    if (!h || !p || !t || !r || !re || !n || *p < 0 || *p > 65535)
        return std::nullopt;
    return RemotePairing{*h, quint16(*p), *t, *r, *re, *n};
}

} // namespace Remote::Protocol
