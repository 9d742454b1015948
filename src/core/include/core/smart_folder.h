#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

namespace Core {

// A saved search: a name, the search text and the folder the search runs in. It
// travels with tessalineRunSmartSearch and tessalineApplySearch.
struct SmartFolder
{
    QUuid id;
    QString name;
    QString query;
    QString scopePath;

    bool operator==(const SmartFolder &) const = default;

    // The stored form: a compact JSON array of objects with exactly the keys "id",
    // "name", "query" and "scopePath" (other keys are ignored when reading).
    static QByteArray encode(const QList<SmartFolder> &folders);
    // None when the data is not such an array or any element lacks a key or has a
    // value of the wrong kind; one bad element rejects the whole list.
    static std::optional<QList<SmartFolder>> decode(const QByteArray &data);
};

} // namespace Core

Q_DECLARE_METATYPE(Core::SmartFolder)
