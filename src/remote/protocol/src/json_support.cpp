/*
 * Helpers for reading and writing the remote wire's JSON. parseObject accepts only a top-level
 * object within a byte limit. The value readers answer nothing on a type mismatch instead of a
 * default, so callers can tell a missing or wrong member from a zero. Base64 members go through
 * the strict codec, and two string helpers join and split slash-separated paths.
 */
#include "json_support.h"

#include "base64.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace Remote::Protocol::Detail {

std::optional<QJsonObject> parseObject(QByteArrayView utf8, qsizetype maxBytes)
{
    // Empty input is refused before parsing.
    if (utf8.size() > maxBytes || utf8.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    // fromRawData wraps the view's bytes without copying, so `utf8` must stay alive until parsing
    // ends.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(utf8.data(), utf8.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QJsonObject> parseObject(const QString &text, qsizetype maxBytes)
{
    // A UTF-16 unit becomes at least one UTF-8 byte, so the cheap check comes first.
    if (text.size() > maxBytes)
        return std::nullopt;
    // The UTF-8 form can still be longer than maxBytes ("é" is one unit but two bytes), so the
    // byte overload checks the size again.
    return parseObject(QByteArrayView(text.toUtf8()), maxBytes);
}

QByteArray writeCompact(const QJsonObject &object)
{
    QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (json.isEmpty())
        return QByteArrayLiteral("{}");
    return json;
}

std::optional<qint64> integerValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() answers its default for fractions and out-of-range values; two
    // different defaults tell those apart from a stored number equal to one of them.
    const qint64 first = value.toInteger(0);
    if (first != 0)
        return first;
    // Example: 0.5 gives 0 with default 0 and 1 with default 1, so nothing; a stored 0 gives 0
    // both times.
    if (value.toInteger(1) == 0)
        return 0;
    return std::nullopt;
}

std::optional<qint64> numberAsInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    if (const auto exact = integerValue(value))
        return exact;
    // Example: 2.7 fails integerValue and truncates to 2; -2.7 becomes -2.
    const double d = std::trunc(value.toDouble());
    if (!std::isfinite(d))
        return 0;
    // 9.2233720368547758e18 is 2^63; anything at or beyond it clamps instead of overflowing the
    // cast.
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

std::optional<QString> stringValue(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> boolValue(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QByteArray> base64Value(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    for (const QChar c : text) {
        // Only ASCII reaches toLatin1, so every character becomes exactly one byte.
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    return fromBase64Strict(QByteArrayView(text.toLatin1()));
}

QString base64Text(const QByteArray &bytes)
{
    return QString::fromLatin1(toBase64(bytes));
}

QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    if (end == 0)
        return path.isEmpty() ? QString() : QStringLiteral("/");
    // Example "/a/b/": end is 4, the slash is found at 2, and mid(3, 1) gives "b"; with no slash,
    // -1 makes it start at 0.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

QString appendingPathComponent(const QString &path, const QString &component)
{
    if (path.isEmpty())
        return component;
    if (path.endsWith(QLatin1Char('/')))
        return path + component;
    return path + QLatin1Char('/') + component;
}

} // namespace Remote::Protocol::Detail
