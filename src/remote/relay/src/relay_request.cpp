/*
 * Turns a connection's WebSocket address into a RelayRequest, or nothing. It takes the last
 * "/v1/room/" in the path and splits what follows at its first slash into room and action. It then
 * checks the room name, and for a host its single key, against the same letters-and-digits rule.
 */
#include "relay_request.h"

#include <QUrlQuery>

namespace Remote::Relay {

namespace {

constexpr qsizetype maxNameLength = 128;

// Only ASCII letters and digits pass, so a name holding "é" or "-" is refused.
bool isName(QStringView text)
{
    if (text.isEmpty() || text.size() > maxNameLength)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool alnum =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

} // namespace

std::optional<RelayRequest> RelayRequest::fromUrl(const QUrl &url)
{
    const QString path = url.path();
    const QLatin1String marker("/v1/room/");
    // The last marker is used, so "/relay/v1/room/abc/join" and "/v1/room/abc/join" both give room
    // "abc".
    const qsizetype at = path.lastIndexOf(marker);
    if (at < 0)
        return std::nullopt;
    const QStringView rest = QStringView(path).sliced(at + marker.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    const QStringView room = rest.first(slash);
    // The action is all that follows the first slash, so "abc/join/x" gives "join/x" and is
    // refused.
    const QStringView action = rest.sliced(slash + 1);
    if (!isName(room))
        return std::nullopt;
    if (action == QLatin1String("join"))
        return RelayRequest{Role::Join, room.toString(), {}};
    if (action != QLatin1String("host"))
        return std::nullopt;
    const QUrlQuery query(url);
    const QStringList keys = query.allQueryItemValues(QStringLiteral("key"), QUrl::FullyDecoded);
    // A missing key is refused, and so is a key given twice, even when both copies are equal.
    if (keys.size() != 1 || !isName(keys.first()))
        return std::nullopt;
    return RelayRequest{Role::Host, room.toString(), keys.first()};
}

QString roomForLog(const QString &room)
{
    // Four characters and an ellipsis: "Room42xyz" logs as "Room…", and "ab" as "ab…".
    return room.left(4) + QStringLiteral("…");
}

} // namespace Remote::Relay
