#include "remote_protocol/remote_relay.h"

#include "remote_protocol/remote_limits.h"

#include "json_support.h"

namespace Remote::Protocol::RemoteRelay {

using namespace Detail;

namespace {

// Only spaces and tabs: a line break in a variable is kept, and the address made from
// it then fails to parse.
QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<QUrl> absoluteUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QString defaultRelay()
{
    for (const char *name : {"VELMORA_RELAY_URL", "TESSALINE_RELAY_URL"}) {
        const QString value = trimmedSpacesAndTabs(qEnvironmentVariable(name));
        if (!value.isEmpty())
            return value;
    }
    return builtInRelay;
}

std::optional<QUrl> joinURL(const QString &relay, const QString &room)
{
    return absoluteUrl(relay + QStringLiteral("/v1/room/") + room + QStringLiteral("/join"));
}

std::optional<QUrl> hostURL(const QString &relay, const QString &room, const QString &hostKey)
{
    return absoluteUrl(relay + QStringLiteral("/v1/room/") + room + QStringLiteral("/host?key=") +
                       hostKey);
}

QString hostFrame(qint64 client, const QString &text)
{
    return QString::fromUtf8(writeCompact(QJsonObject{{key("c"), client}, {key("d"), text}}));
}

QString clientPresenceFrame(qint64 client, bool joined)
{
    return QString::fromUtf8(writeCompact(
        QJsonObject{{key("c"), client}, {key("ev"), joined ? key("open") : key("close")}}));
}

QString hostPresenceFrame(bool online)
{
    return QString::fromUtf8(
        writeCompact(QJsonObject{{key("ev"), key("host")}, {key("on"), online}}));
}

std::optional<HostEvent> HostEvent::fromText(const QString &text)
{
    const auto object = parseObject(text, RemoteLimits::maxRelayFrameBytes);
    if (!object)
        return std::nullopt;
    const auto client = integerValue(object->value(key("c")));
    if (!client)
        return std::nullopt;
    if (const auto data = stringValue(object->value(key("d"))))
        return payload(*client, *data);
    const auto event = stringValue(object->value(key("ev")));
    if (!event)
        return std::nullopt;
    if (*event == QLatin1String("open"))
        return open(*client);
    if (*event == QLatin1String("close"))
        return close(*client);
    return std::nullopt;
}

std::optional<bool> clientEvent(const QString &text)
{
    // Sealed texts are base64 and never start with "{"; skip the parser for them.
    if (!text.trimmed().startsWith(QLatin1Char('{')))
        return std::nullopt;
    const auto object = parseObject(text, RemoteLimits::maxRelayFrameBytes);
    if (!object || stringValue(object->value(key("ev"))) != QStringLiteral("host"))
        return std::nullopt;
    return boolValue(object->value(key("on"))).value_or(false);
}

} // namespace Remote::Protocol::RemoteRelay
