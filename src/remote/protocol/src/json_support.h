#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Small helpers shared by the hand-written readers and writers of the remote wire.
namespace Remote::Protocol::Detail {

// A member name of the wire; every name is ASCII.
inline QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Parses UTF-8 JSON whose top level must be an object; nothing for larger input than
// maxBytes, for malformed JSON and for any other top level.
std::optional<QJsonObject> parseObject(QByteArrayView utf8, qsizetype maxBytes);

// Parses a QString the same way; the length check comes before any conversion.
std::optional<QJsonObject> parseObject(const QString &text, qsizetype maxBytes);

// Compact JSON text of an object; "{}" when the writer gives nothing.
QByteArray writeCompact(const QJsonObject &object);

// A JSON number without a fraction that fits in 64 bits.
std::optional<qint64> integerValue(const QJsonValue &value);

// Any JSON number, truncated toward zero and clamped to 64 bits.
std::optional<qint64> numberAsInteger(const QJsonValue &value);

std::optional<QString> stringValue(const QJsonValue &value);
std::optional<bool> boolValue(const QJsonValue &value);

// A JSON string holding strict base64, decoded.
std::optional<QByteArray> base64Value(const QJsonValue &value);
QString base64Text(const QByteArray &bytes);

// The last component of a slash-separated path: "/a/b/" gives "b", "/" gives "/".
QString lastPathComponent(const QString &path);

// The path with one component appended, with exactly one slash between them.
QString appendingPathComponent(const QString &path, const QString &component);

} // namespace Remote::Protocol::Detail
