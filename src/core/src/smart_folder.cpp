/*
 * Converts a list of smart folders to and from a compact JSON array of objects with id, name,
 * query and scopePath strings. Decoding is all or nothing: malformed JSON, or one bad element,
 * yields no list rather than a partial one.
 */
#include "core/smart_folder.h"

#include "core/uuid_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Core {
namespace {

std::optional<SmartFolder> decodeOne(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue query = object.value(QStringLiteral("query"));
    const QJsonValue scope = object.value(QStringLiteral("scopePath"));
    // Every field must be a string; a missing key gives an undefined value, which fails this check
    // too.
    if (!id.isString() || !name.isString() || !query.isString() || !scope.isString())
        return std::nullopt;
    const std::optional<QUuid> uuid = parseUuidText(id.toString());
    // A UUID that parses but is null is refused as well, so each decoded folder has a non-null id.
    if (!uuid || uuid->isNull())
        return std::nullopt;
    return SmartFolder{*uuid, name.toString(), query.toString(), scope.toString()};
}

} // namespace

QByteArray SmartFolder::encode(const QList<SmartFolder> &folders)
{
    QJsonArray array;
    for (const SmartFolder &folder : folders) {
        array.append(QJsonObject{
            {QStringLiteral("id"), uuidText(folder.id)},
            {QStringLiteral("name"), folder.name},
            {QStringLiteral("query"), folder.query},
            {QStringLiteral("scopePath"), folder.scopePath},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<SmartFolder>> SmartFolder::decode(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // JSON that parses but is not an array, such as a single object, is refused like a parse
    // error.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<SmartFolder> folders;
    const QJsonArray array = document.array();
    for (const QJsonValue value : array) {
        auto folder = decodeOne(value);
        if (!folder)
            return std::nullopt;
        folders.append(std::move(*folder));
    }
    return folders;
}

} // namespace Core
