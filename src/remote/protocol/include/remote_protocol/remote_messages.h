/*
 * Defines the two directions of remote messages as tagged unions: each holds exactly one of its
 * case structs in a std::variant, is built implicitly from any case, and is inspected with
 * as<Case>(), which gives null when another case is held. Encoding writes the held case as JSON
 * text or UTF-8 bytes, and the static decoders go the other way, returning nothing instead of
 * throwing. Defaulted equality compares which case is held and then that case's fields, so a
 * decoded message can be checked against the one that was encoded.
 */
#pragma once

#include "remote_protocol/remote_records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <concepts>
#include <optional>
#include <variant>

namespace Remote::Protocol {

// A message from the desktop to the companion: one JSON object whose "type" names the
// case. The hub writes these; the companion reads them. Readers never throw: a text
// they cannot accept gives nothing and the receiver drops it without an answer.
struct RemoteInbound
{
    struct Hello
    {
        QString name;
        qint64 version = 1;
        QString host;
        qint64 port = 0;
        bool operator==(const Hello &) const = default;
    };
    struct Sessions
    {
        QList<RemoteSessionMeta> sessions;
        bool operator==(const Sessions &) const = default;
    };
    // Has the same fields as Output but is a separate type, so the variant and the JSON tell the
    // two apart.
    struct Snapshot
    {
        qint64 id = 0;
        QByteArray data;
        bool operator==(const Snapshot &) const = default;
    };
    struct Output
    {
        qint64 id = 0;
        QByteArray data;
        bool operator==(const Output &) const = default;
    };
    struct Exit
    {
        qint64 id = 0;
        bool operator==(const Exit &) const = default;
    };
    struct Shelf
    {
        QList<RemoteShelfSection> sections;
        bool operator==(const Shelf &) const = default;
    };
    struct Listing
    {
        QString path;
        QList<RemoteEntry> entries;
        bool operator==(const Listing &) const = default;
    };
    struct ListingFailed
    {
        QString path;
        QString reason;
        bool operator==(const ListingFailed &) const = default;
    };
    struct PreviewText
    {
        QString path;
        QString text;
        bool truncated = false;
        bool operator==(const PreviewText &) const = default;
    };
    struct PreviewImage
    {
        QString path;
        QByteArray data;
        bool operator==(const PreviewImage &) const = default;
    };
    struct PreviewFailed
    {
        QString path;
        QString reason;
        bool operator==(const PreviewFailed &) const = default;
    };

    using Value = std::variant<Hello, Sessions, Snapshot, Output, Exit, Shelf, Listing,
                               ListingFailed, PreviewText, PreviewImage, PreviewFailed>;

    template <typename Case>
    requires std::constructible_from<Value, Case> RemoteInbound(Case c) : value(std::move(c)) {}

    // The pointer points into value, so it is valid only while this message lives and still holds
    // that case.
    template <typename Case> const Case *as() const { return std::get_if<Case>(&value); }

    // The compact JSON text; "{}" if the writer fails.
    QString encoded() const;
    QByteArray encodedUtf8() const;

    static std::optional<RemoteInbound> decode(const QString &text);
    static std::optional<RemoteInbound> decodeUtf8(QByteArrayView utf8);

    bool operator==(const RemoteInbound &) const = default;

    // With a constructor template declared there is no default constructor, so every message holds
    // a case from the start.
    Value value;
};

// A message from the companion to the desktop; the hub reads these.
struct RemoteOutbound
{
    struct Subscribe
    {
        qint64 id = 0;
        bool operator==(const Subscribe &) const = default;
    };
    struct Input
    {
        qint64 id = 0;
        // A longer paste arrives as several Input messages in a row, each within
        // RemoteLimits::maxInputPieceBytes.
        QByteArray data;
        bool operator==(const Input &) const = default;
    };
    struct Resize
    {
        qint64 id = 0;
        qint64 cols = 0;
        qint64 rows = 0;
        bool operator==(const Resize &) const = default;
    };
    struct RestoreSize
    {
        qint64 id = 0;
        bool operator==(const RestoreSize &) const = default;
    };
    struct List
    {
        QString path;
        bool operator==(const List &) const = default;
    };
    struct Reveal
    {
        QString path;
        bool operator==(const Reveal &) const = default;
    };
    struct Preview
    {
        QString path;
        bool operator==(const Preview &) const = default;
    };
    // Carries no fields: the case alone is the request, and any two Pings compare equal.
    struct Ping
    {
        bool operator==(const Ping &) const = default;
    };
    // A different type from RemoteInbound::Shelf, which carries the sections; this one carries
    // nothing.
    struct Shelf
    {
        bool operator==(const Shelf &) const = default;
    };

    using Value =
        std::variant<Subscribe, Input, Resize, RestoreSize, List, Reveal, Preview, Ping, Shelf>;

    template <typename Case>
    requires std::constructible_from<Value, Case> RemoteOutbound(Case c) : value(std::move(c)) {}

    template <typename Case> const Case *as() const { return std::get_if<Case>(&value); }

    // The compact JSON text; the writer checks nothing ("{}" if it fails).
    QString encoded() const;
    QByteArray encodedUtf8() const;

    static std::optional<RemoteOutbound> decode(const QString &text);
    static std::optional<RemoteOutbound> decodeUtf8(QByteArrayView utf8);

    bool operator==(const RemoteOutbound &) const = default;

    Value value;
};

} // namespace Remote::Protocol
