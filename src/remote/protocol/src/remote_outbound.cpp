/*
 * Converts companion requests between the RemoteOutbound variant and compact JSON objects carrying
 * a "type" member. OutboundWriter turns each alternative into its object for writeCompact.
 * readOutbound rebuilds the variant and refuses any message whose required members are missing,
 * mistyped or out of range. Decoding parses under the outbound size limit, which is separate from
 * the inbound one.
 */
#include "remote_protocol/remote_limits.h"
#include "remote_protocol/remote_messages.h"

#include "json_support.h"

namespace Remote::Protocol {

using namespace Detail;

namespace {

// The tag is inserted last, so it replaces any "type" member already present.
QJsonObject typed(const char *type, QJsonObject object = {})
{
    object.insert(key("type"), key(type));
    return object;
}

struct OutboundWriter
{
    QJsonObject operator()(const RemoteOutbound::Subscribe &m) const
    {
        return typed("subscribe", {{key("id"), m.id}});
    }
    QJsonObject operator()(const RemoteOutbound::Input &m) const
    {
        return typed("input", {{key("id"), m.id}, {key("data"), base64Text(m.data)}});
    }
    QJsonObject operator()(const RemoteOutbound::Resize &m) const
    {
        return typed("resize", {{key("id"), m.id}, {key("cols"), m.cols}, {key("rows"), m.rows}});
    }
    QJsonObject operator()(const RemoteOutbound::RestoreSize &m) const
    {
        return typed("restore_size", {{key("id"), m.id}});
    }
    QJsonObject operator()(const RemoteOutbound::List &m) const
    {
        return typed("list", {{key("path"), m.path}});
    }
    QJsonObject operator()(const RemoteOutbound::Reveal &m) const
    {
        return typed("reveal", {{key("path"), m.path}});
    }
    QJsonObject operator()(const RemoteOutbound::Preview &m) const
    {
        return typed("preview", {{key("path"), m.path}});
    }
    // Ping and Shelf carry nothing beyond the tag.
    QJsonObject operator()(const RemoteOutbound::Ping &) const { return typed("ping"); }
    QJsonObject operator()(const RemoteOutbound::Shelf &) const { return typed("shelf"); }
};

std::optional<RemoteOutbound> readOutbound(const QJsonObject &o)
{
    const auto type = stringValue(o.value(key("type")));
    if (!type)
        return std::nullopt;
    const auto integer = [&](const char *m) { return integerValue(o.value(key(m))); };
    // Paths must be non-empty strings. An empty path is refused the same way for list, reveal and
    // preview.
    const auto path = [&]() -> std::optional<QString> {
        auto p = stringValue(o.value(key("path")));
        if (!p || p->isEmpty())
            return std::nullopt;
        return p;
    };

    if (*type == QLatin1String("subscribe")) {
        if (const auto id = integer("id"))
            return RemoteOutbound::Subscribe{*id};
        return std::nullopt;
    }
    if (*type == QLatin1String("input")) {
        const auto id = integer("id");
        auto data = base64Value(o.value(key("data")));
        if (!id || !data)
            return std::nullopt;
        return RemoteOutbound::Input{*id, std::move(*data)};
    }
    if (*type == QLatin1String("resize")) {
        const auto id = integer("id");
        const auto cols = integer("cols");
        const auto rows = integer("rows");
        // Sizes below one are refused, not clamped: cols 0 or rows -3 fail the whole message.
        if (!id || !cols || !rows || *cols < 1 || *rows < 1)
            return std::nullopt;
        return RemoteOutbound::Resize{*id, *cols, *rows};
    }
    if (*type == QLatin1String("restore_size")) {
        if (const auto id = integer("id"))
            return RemoteOutbound::RestoreSize{*id};
        return std::nullopt;
    }
    if (*type == QLatin1String("ping"))
        return RemoteOutbound::Ping{};
    // The only type both sides send. The desktop's shelf message carries its sections;
    // sent back to the desktop, it must not read as a companion's request.
    if (*type == QLatin1String("shelf")) {
        // Any "sections" member, whatever its type, marks the message as the desktop's shelf
        // rather than a request.
        if (o.contains(key("sections")))
            return std::nullopt;
        return RemoteOutbound::Shelf{};
    }
    if (*type == QLatin1String("list")) {
        if (auto p = path())
            return RemoteOutbound::List{*p};
        return std::nullopt;
    }
    if (*type == QLatin1String("reveal")) {
        if (auto p = path())
            return RemoteOutbound::Reveal{*p};
        return std::nullopt;
    }
    if (*type == QLatin1String("preview")) {
        if (auto p = path())
            return RemoteOutbound::Preview{*p};
        return std::nullopt;
    }
    // Unknown types, including every desktop-only message, give nothing.
    return std::nullopt;
}

} // namespace

QByteArray RemoteOutbound::encodedUtf8() const
{
    return writeCompact(std::visit(OutboundWriter{}, value));
}

QString RemoteOutbound::encoded() const
{
    return QString::fromUtf8(encodedUtf8());
}

std::optional<RemoteOutbound> RemoteOutbound::decode(const QString &text)
{
    // Uses the outbound size limit. A parse failure or unreadable content gives nothing.
    const auto object = parseObject(text, RemoteLimits::maxOutboundMessageBytes);
    return object ? readOutbound(*object) : std::nullopt;
}

std::optional<RemoteOutbound> RemoteOutbound::decodeUtf8(QByteArrayView utf8)
{
    const auto object = parseObject(utf8, RemoteLimits::maxOutboundMessageBytes);
    return object ? readOutbound(*object) : std::nullopt;
}

} // namespace Remote::Protocol
