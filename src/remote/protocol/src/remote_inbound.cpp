/*
 * Converts desktop messages between the RemoteInbound variant and compact JSON objects tagged with
 * a "type" member. Encoding visits the variant with InboundWriter, whose overloads build each
 * message's object from helpers for sessions, shelf sections, items and directory entries, then
 * hands it to writeCompact. Decoding parses the text under the inbound size limit. readInbound
 * then dispatches on "type" and calls element readers that fill optional members with defaults and
 * skip bad array elements. Both directions use the short wire keys such as "dir", "mtime" and
 * "cut", so a change to a writer needs the matching change to its reader.
 */
#include "remote_protocol/remote_limits.h"
#include "remote_protocol/remote_messages.h"

#include "json_support.h"

#include <QJsonArray>

namespace Remote::Protocol {

using namespace Detail;

namespace {

// Shelf items nest; a hostile sender could nest them as deep as the JSON parser allows,
// so the reader stops following children below this depth.
constexpr int maxShelfDepth = 64;

// Writes every session field under the key readSession looks for. Only id and path are required
// there, so dropping any other field here only changes the value a reader falls back to.
QJsonObject sessionObject(const RemoteSessionMeta &s)
{
    return QJsonObject{
        {key("id"), s.id},          {key("path"), s.path},     {key("name"), s.name},
        {key("cols"), s.cols},      {key("rows"), s.rows},     {key("busy"), s.busy},
        {key("llm"), s.llm},        {key("unread"), s.unread}, {key("activity"), s.activity},
        {key("visible"), s.visible}};
}

// Recurses through children with no depth limit of its own. The "children" member is left out for
// leaf items, which readItem treats the same as an empty list.
QJsonObject itemObject(const RemoteShelfItem &item)
{
    QJsonObject object{
        {key("path"), item.path}, {key("name"), item.name}, {key("dir"), item.directory}};
    if (!item.children.isEmpty()) {
        QJsonArray children;
        for (const auto &child : item.children)
            children.append(itemObject(child));
        object.insert(key("children"), children);
    }
    return object;
}

QJsonObject sectionObject(const RemoteShelfSection &section)
{
    QJsonArray items;
    for (const auto &item : section.items)
        items.append(itemObject(item));
    return QJsonObject{
        {key("kind"), section.kind}, {key("title"), section.title}, {key("items"), items}};
}

// The entry's path is not written; readEntry rebuilds it from the listing's path and this name.
QJsonObject entryObject(const RemoteEntry &entry)
{
    return QJsonObject{{key("name"), entry.name},
                       {key("dir"), entry.directory},
                       {key("size"), entry.size},
                       {key("mtime"), entry.modified}};
}

// The tag is inserted last, so any "type" member already in the object is replaced.
QJsonObject typed(const char *type, QJsonObject object = {})
{
    object.insert(key("type"), key(type));
    return object;
}

struct InboundWriter
{
    QJsonObject operator()(const RemoteInbound::Hello &m) const
    {
        QJsonObject o{{key("name"), m.name}, {key("version"), m.version}};
        // Host and port travel only as a pair, and only when the host is non-empty and the port is
        // at least 1. A reader that finds neither gets an empty host and port 0.
        if (!m.host.isEmpty() && m.port >= 1) {
            o.insert(key("host"), m.host);
            o.insert(key("port"), m.port);
        }
        return typed("hello", o);
    }
    QJsonObject operator()(const RemoteInbound::Sessions &m) const
    {
        QJsonArray array;
        for (const auto &s : m.sessions)
            array.append(sessionObject(s));
        return typed("sessions", {{key("sessions"), array}});
    }
    QJsonObject operator()(const RemoteInbound::Snapshot &m) const
    {
        // The bytes go as base64 text because JSON strings cannot carry arbitrary bytes.
        return typed("snapshot", {{key("id"), m.id}, {key("data"), base64Text(m.data)}});
    }
    QJsonObject operator()(const RemoteInbound::Output &m) const
    {
        return typed("output", {{key("id"), m.id}, {key("data"), base64Text(m.data)}});
    }
    QJsonObject operator()(const RemoteInbound::Exit &m) const
    {
        return typed("exit", {{key("id"), m.id}});
    }
    QJsonObject operator()(const RemoteInbound::Shelf &m) const
    {
        QJsonArray array;
        for (const auto &s : m.sections)
            array.append(sectionObject(s));
        return typed("shelf", {{key("sections"), array}});
    }
    QJsonObject operator()(const RemoteInbound::Listing &m) const
    {
        QJsonArray array;
        for (const auto &e : m.entries)
            array.append(entryObject(e));
        return typed("listing", {{key("path"), m.path}, {key("entries"), array}});
    }
    QJsonObject operator()(const RemoteInbound::ListingFailed &m) const
    {
        return typed("listing_failed", {{key("path"), m.path}, {key("reason"), m.reason}});
    }
    QJsonObject operator()(const RemoteInbound::PreviewText &m) const
    {
        return typed("preview_text",
                     {{key("path"), m.path}, {key("text"), m.text}, {key("cut"), m.truncated}});
    }
    QJsonObject operator()(const RemoteInbound::PreviewImage &m) const
    {
        return typed("preview_image", {{key("path"), m.path}, {key("data"), base64Text(m.data)}});
    }
    QJsonObject operator()(const RemoteInbound::PreviewFailed &m) const
    {
        return typed("preview_failed", {{key("path"), m.path}, {key("reason"), m.reason}});
    }
};

// An empty array passes, and so does an array of empty objects. Any non-object element fails the
// whole value.
bool isArrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return false;
    }
    return true;
}

// Element readers: each gives nothing when a required member is missing or of the
// wrong JSON type; a member of the wrong type otherwise counts as absent.

std::optional<RemoteSessionMeta> readSession(const QJsonObject &o)
{
    // id and path are the only required members. Without either, readArray drops the session from
    // its list rather than failing the message.
    const auto id = integerValue(o.value(key("id")));
    const auto path = stringValue(o.value(key("path")));
    if (!id || !path)
        return std::nullopt;
    RemoteSessionMeta s;
    s.id = *id;
    s.path = *path;
    // A missing or non-string name falls back to lastPathComponent of the path.
    s.name = stringValue(o.value(key("name"))).value_or(lastPathComponent(*path));
    // The size falls back to 80 columns by 24 rows when the sender omits it.
    s.cols = integerValue(o.value(key("cols"))).value_or(80);
    s.rows = integerValue(o.value(key("rows"))).value_or(24);
    s.busy = boolValue(o.value(key("busy"))).value_or(false);
    s.llm = boolValue(o.value(key("llm"))).value_or(false);
    s.unread = boolValue(o.value(key("unread"))).value_or(false);
    s.activity = stringValue(o.value(key("activity"))).value_or(QStringLiteral("idle"));
    s.visible = boolValue(o.value(key("visible"))).value_or(false);
    return s;
}

std::optional<RemoteShelfItem> readItem(const QJsonObject &o, int depth)
{
    const auto path = stringValue(o.value(key("path")));
    if (!path)
        return std::nullopt;
    RemoteShelfItem item;
    item.path = *path;
    item.name = stringValue(o.value(key("name"))).value_or(lastPathComponent(*path));
    // directory defaults to true for shelf items, unlike readEntry, where it defaults to false.
    item.directory = boolValue(o.value(key("dir"))).value_or(true);
    // Children that are not an array of objects count as absent.
    const QJsonValue children = o.value(key("children"));
    // Top-level items are read at depth 1, and children are followed only while depth is below 64.
    // An item at depth 64 keeps its own fields but loses its children, so deep trees are cut at 64
    // levels instead of failing.
    if (isArrayOfObjects(children) && depth < maxShelfDepth) {
        for (const QJsonValue &child : children.toArray()) {
            // A child without a string path is skipped, and its siblings are still kept.
            if (auto read = readItem(child.toObject(), depth + 1))
                item.children.append(std::move(*read));
        }
    }
    return item;
}

std::optional<RemoteShelfSection> readSection(const QJsonObject &o)
{
    const auto title = stringValue(o.value(key("title")));
    const QJsonValue items = o.value(key("items"));
    // A section without a title, or whose items are not all objects, is dropped whole. kind is
    // optional and defaults to empty.
    if (!title || !isArrayOfObjects(items))
        return std::nullopt;
    RemoteShelfSection section;
    section.title = *title;
    section.kind = stringValue(o.value(key("kind"))).value_or(QString());
    for (const QJsonValue &item : items.toArray()) {
        if (auto read = readItem(item.toObject(), 1))
            section.items.append(std::move(*read));
    }
    return section;
}

std::optional<RemoteEntry> readEntry(const QJsonObject &o, const QString &listingPath)
{
    const auto name = stringValue(o.value(key("name")));
    // An empty name is refused as well as a missing one, since the entry's path is built from it.
    if (!name || name->isEmpty())
        return std::nullopt;
    RemoteEntry entry;
    entry.name = *name;
    entry.path = appendingPathComponent(listingPath, *name);
    entry.directory = boolValue(o.value(key("dir"))).value_or(false);
    // A missing or unusable size becomes 0, and a non-numeric mtime becomes 0.0, so an entry is
    // never dropped for either.
    entry.size = numberAsInteger(o.value(key("size"))).value_or(0);
    const QJsonValue mtime = o.value(key("mtime"));
    entry.modified = mtime.isDouble() ? mtime.toDouble() : 0.0;
    return entry;
}

// Reads every element of an array member with `read`, leaving out the objects that
// fail; nothing when the member is not an array of objects, which makes the whole
// message malformed.
template <typename T, typename Reader>
std::optional<QList<T>> readArray(const QJsonObject &o, const char *member, Reader read)
{
    const QJsonValue value = o.value(key(member));
    if (!isArrayOfObjects(value))
        return std::nullopt;
    QList<T> out;
    for (const QJsonValue &element : value.toArray()) {
        if (auto item = read(element.toObject()))
            out.append(std::move(*item));
    }
    return out;
}

// Dispatches on the "type" string. An unknown type or a missing required member gives nothing for
// the whole message, while optional members take defaults.
std::optional<RemoteInbound> readInbound(const QJsonObject &o)
{
    const auto type = stringValue(o.value(key("type")));
    if (!type)
        return std::nullopt;
    const auto id = [&] { return integerValue(o.value(key("id"))); };
    const auto str = [&](const char *m) { return stringValue(o.value(key(m))); };
    const auto data = [&] { return base64Value(o.value(key("data"))); };

    if (*type == QLatin1String("hello")) {
        // Hello has no required members: name defaults to empty, version to 1, host to empty and
        // port to 0.
        return RemoteInbound::Hello{
            str("name").value_or(QString()), integerValue(o.value(key("version"))).value_or(1),
            str("host").value_or(QString()), integerValue(o.value(key("port"))).value_or(0)};
    }
    if (*type == QLatin1String("sessions")) {
        auto sessions = readArray<RemoteSessionMeta>(o, "sessions", readSession);
        if (!sessions)
            return std::nullopt;
        return RemoteInbound::Sessions{std::move(*sessions)};
    }
    // snapshot and output share one shape, an id plus base64 data, and differ only in the
    // alternative they build.
    if (*type == QLatin1String("snapshot") || *type == QLatin1String("output")) {
        const auto i = id();
        auto bytes = data();
        if (!i || !bytes)
            return std::nullopt;
        if (*type == QLatin1String("snapshot"))
            return RemoteInbound::Snapshot{*i, std::move(*bytes)};
        return RemoteInbound::Output{*i, std::move(*bytes)};
    }
    if (*type == QLatin1String("exit")) {
        const auto i = id();
        if (!i)
            return std::nullopt;
        return RemoteInbound::Exit{*i};
    }
    if (*type == QLatin1String("shelf")) {
        auto sections = readArray<RemoteShelfSection>(o, "sections", readSection);
        if (!sections)
            return std::nullopt;
        return RemoteInbound::Shelf{std::move(*sections)};
    }
    if (*type == QLatin1String("listing")) {
        const auto path = str("path");
        if (!path)
            return std::nullopt;
        // The listing path is checked first because each entry's path is joined onto it.
        auto entries = readArray<RemoteEntry>(
            o, "entries", [&](const QJsonObject &e) { return readEntry(e, *path); });
        if (!entries)
            return std::nullopt;
        return RemoteInbound::Listing{*path, std::move(*entries)};
    }
    if (*type == QLatin1String("listing_failed") || *type == QLatin1String("preview_failed")) {
        const auto path = str("path");
        if (!path)
            return std::nullopt;
        // The reason is optional and becomes an empty string when absent.
        const QString reason = str("reason").value_or(QString());
        if (*type == QLatin1String("listing_failed"))
            return RemoteInbound::ListingFailed{*path, reason};
        return RemoteInbound::PreviewFailed{*path, reason};
    }
    if (*type == QLatin1String("preview_text")) {
        const auto path = str("path");
        const auto text = str("text");
        if (!path || !text)
            return std::nullopt;
        // A missing cut flag means the text is not marked as truncated.
        return RemoteInbound::PreviewText{*path, *text,
                                          boolValue(o.value(key("cut"))).value_or(false)};
    }
    if (*type == QLatin1String("preview_image")) {
        const auto path = str("path");
        auto bytes = data();
        if (!path || !bytes)
            return std::nullopt;
        return RemoteInbound::PreviewImage{*path, std::move(*bytes)};
    }
    // A companion's "shelf" request has no sections array, so readArray refuses it above. Other
    // request types end here.
    return std::nullopt;
}

} // namespace

// std::visit needs an overload for every alternative, so each message kind has exactly one writer
// in InboundWriter.
QByteArray RemoteInbound::encodedUtf8() const
{
    return writeCompact(std::visit(InboundWriter{}, value));
}

QString RemoteInbound::encoded() const
{
    return QString::fromUtf8(encodedUtf8());
}

std::optional<RemoteInbound> RemoteInbound::decode(const QString &text)
{
    // parseObject gets the inbound size limit, not the outbound one used for companion requests. A
    // parse failure and unreadable content both give nothing.
    const auto object = parseObject(text, RemoteLimits::maxMessageBytes);
    return object ? readInbound(*object) : std::nullopt;
}

std::optional<RemoteInbound> RemoteInbound::decodeUtf8(QByteArrayView utf8)
{
    const auto object = parseObject(utf8, RemoteLimits::maxMessageBytes);
    return object ? readInbound(*object) : std::nullopt;
}

} // namespace Remote::Protocol
