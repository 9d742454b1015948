/*
 * Stores sessions, shelf items, sections and directory entries as keyed JSON with long member
 * names such as "directory" and "modified", and reads them back strictly. Unlike the wire readers,
 * every member must be present with the right type. A bad child fails its whole parent instead of
 * being skipped, so a record either round-trips intact or is refused.
 */
#include "remote_protocol/remote_records.h"

#include "json_support.h"

#include <QJsonArray>

namespace Remote::Protocol {

using namespace Detail;

namespace {

// Items may nest 64 levels; a deeper tree is refused rather than cut.
constexpr int maxKeyedDepth = 64;

std::optional<RemoteShelfItem> readKeyedItem(const QJsonObject &o, int depth)
{
    const auto path = stringValue(o.value(key("path")));
    const auto name = stringValue(o.value(key("name")));
    const auto directory = boolValue(o.value(key("directory")));
    const QJsonValue children = o.value(key("children"));
    // children must be an array even for leaves, which toKeyedJson always writes.
    if (!path || !name || !directory || !children.isArray() || depth > maxKeyedDepth)
        return std::nullopt;
    RemoteShelfItem item{*path, *name, *directory, {}};
    for (const QJsonValue &child : children.toArray()) {
        // A non-object child, or any failing descendant, fails this item and every ancestor up to
        // the section holding it.
        auto read = child.isObject() ? readKeyedItem(child.toObject(), depth + 1) : std::nullopt;
        if (!read)
            return std::nullopt;
        item.children.append(std::move(*read));
    }
    return item;
}

} // namespace

// Children are compared through the list's own equality, so two items are equal only when their
// whole subtrees match in order.
bool RemoteShelfItem::operator==(const RemoteShelfItem &other) const
{
    return path == other.path && name == other.name && directory == other.directory &&
           children == other.children;
}

QJsonObject toKeyedJson(const RemoteSessionMeta &m)
{
    return QJsonObject{
        {key("id"), m.id},          {key("path"), m.path},     {key("name"), m.name},
        {key("cols"), m.cols},      {key("rows"), m.rows},     {key("busy"), m.busy},
        {key("llm"), m.llm},        {key("unread"), m.unread}, {key("activity"), m.activity},
        {key("visible"), m.visible}};
}

QJsonObject toKeyedJson(const RemoteShelfItem &item)
{
    QJsonArray children;
    for (const auto &child : item.children)
        children.append(toKeyedJson(child));
    return QJsonObject{{key("path"), item.path},
                       {key("name"), item.name},
                       {key("directory"), item.directory},
                       {key("children"), children}};
}

QJsonObject toKeyedJson(const RemoteShelfSection &section)
{
    QJsonArray items;
    for (const auto &item : section.items)
        items.append(toKeyedJson(item));
    return QJsonObject{
        {key("kind"), section.kind}, {key("title"), section.title}, {key("items"), items}};
}

// The full path is stored here, whereas the wire form rebuilds it from the listing path.
QJsonObject toKeyedJson(const RemoteEntry &entry)
{
    return QJsonObject{{key("name"), entry.name},
                       {key("path"), entry.path},
                       {key("directory"), entry.directory},
                       {key("size"), entry.size},
                       {key("modified"), entry.modified}};
}

std::optional<RemoteSessionMeta> sessionMetaFromKeyedJson(const QJsonObject &o)
{
    const auto id = integerValue(o.value(key("id")));
    const auto path = stringValue(o.value(key("path")));
    const auto name = stringValue(o.value(key("name")));
    const auto cols = integerValue(o.value(key("cols")));
    const auto rows = integerValue(o.value(key("rows")));
    const auto busy = boolValue(o.value(key("busy")));
    const auto llm = boolValue(o.value(key("llm")));
    const auto unread = boolValue(o.value(key("unread")));
    const auto activity = stringValue(o.value(key("activity")));
    const auto visible = boolValue(o.value(key("visible")));
    if (!id || !path || !name || !cols || !rows || !busy || !llm || !unread || !activity ||
        !visible)
        return std::nullopt;
    return RemoteSessionMeta{*id,   *path, *name,   *cols,     *rows,
                             *busy, *llm,  *unread, *activity, *visible};
}

std::optional<RemoteShelfItem> shelfItemFromKeyedJson(const QJsonObject &o)
{
    return readKeyedItem(o, 1);
}

std::optional<RemoteShelfSection> shelfSectionFromKeyedJson(const QJsonObject &o)
{
    const auto kind = stringValue(o.value(key("kind")));
    const auto title = stringValue(o.value(key("title")));
    const QJsonValue items = o.value(key("items"));
    // kind is required here, while the wire reader lets it default to empty.
    if (!kind || !title || !items.isArray())
        return std::nullopt;
    RemoteShelfSection section{*kind, *title, {}};
    for (const QJsonValue &item : items.toArray()) {
        auto read = item.isObject() ? readKeyedItem(item.toObject(), 1) : std::nullopt;
        if (!read)
            return std::nullopt;
        section.items.append(std::move(*read));
    }
    return section;
}

std::optional<RemoteEntry> entryFromKeyedJson(const QJsonObject &o)
{
    const auto name = stringValue(o.value(key("name")));
    const auto path = stringValue(o.value(key("path")));
    const auto directory = boolValue(o.value(key("directory")));
    const auto size = integerValue(o.value(key("size")));
    const QJsonValue modified = o.value(key("modified"));
    // modified must be a JSON number; zero is accepted for size and modified, but absence is not.
    if (!name || !path || !directory || !size || !modified.isDouble())
        return std::nullopt;
    return RemoteEntry{*name, *path, *directory, *size, modified.toDouble()};
}

} // namespace Remote::Protocol
