#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Remote::Protocol {

// The plain records that remote messages carry. Each also has a keyed JSON form under
// its field names (every key required when reading), separate from the wire form that
// the message writers and readers handle by hand.

// One terminal session in the list the companion shows.
struct RemoteSessionMeta
{
    qint64 id = 0;
    QString path;
    QString name;
    qint64 cols = 80;
    qint64 rows = 24;
    bool busy = false;
    bool llm = false;
    bool unread = false;
    QString activity = QStringLiteral("idle");
    bool visible = false;

    bool operator==(const RemoteSessionMeta &) const = default;
};

// One item of a sidebar section; items nest.
struct RemoteShelfItem
{
    QString path;
    QString name;
    bool directory = true;
    QList<RemoteShelfItem> children;

    bool operator==(const RemoteShelfItem &other) const;
};

// One sidebar section with its items in display order.
struct RemoteShelfSection
{
    QString kind;
    QString title;
    QList<RemoteShelfItem> items;

    bool operator==(const RemoteShelfSection &) const = default;
};

// One entry of a folder listing; `modified` is seconds since 1970-01-01 UTC.
struct RemoteEntry
{
    QString name;
    QString path;
    bool directory = false;
    qint64 size = 0;
    double modified = 0;

    bool operator==(const RemoteEntry &) const = default;
};

QJsonObject toKeyedJson(const RemoteSessionMeta &meta);
QJsonObject toKeyedJson(const RemoteShelfItem &item);
QJsonObject toKeyedJson(const RemoteShelfSection &section);
QJsonObject toKeyedJson(const RemoteEntry &entry);

std::optional<RemoteSessionMeta> sessionMetaFromKeyedJson(const QJsonObject &object);
std::optional<RemoteShelfItem> shelfItemFromKeyedJson(const QJsonObject &object);
std::optional<RemoteShelfSection> shelfSectionFromKeyedJson(const QJsonObject &object);
std::optional<RemoteEntry> entryFromKeyedJson(const QJsonObject &object);

} // namespace Remote::Protocol
