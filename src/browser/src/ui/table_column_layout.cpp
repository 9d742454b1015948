/*
 * Keeps the list table's column layout as compact JSON under one settings key. The data flows one
 * way each time: save writes toJson of the user's columns, and load reads the key and passes it to
 * fromJson. fromJson either accepts the whole layout or rejects it, and load turns a rejection
 * into the empty layout. resolved then fills in every default column the user did not touch.
 */
#include "ui/table_column_layout.h"

#include "core/user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace Browser::Ui {

QString TableColumnLayout::settingsKey()
{
    return QStringLiteral("fileTableColumnCustomization");
}

const QList<TableColumnLayout::Column> &TableColumnLayout::defaultColumns()
{
    static const QList<Column> columns{{QStringLiteral("modified"), true, 140},
                                       {QStringLiteral("created"), false, 140},
                                       {QStringLiteral("size"), true, 90},
                                       {QStringLiteral("kind"), false, 120}};
    return columns;
}

QList<TableColumnLayout::Column> TableColumnLayout::resolved() const
{
    // The user's entries come first, in their order, and the rest of the defaults follow in
    // default order. For example, columns [size, bogus, size] resolve to size, modified, created,
    // kind: the unknown id and the repeated size are dropped.
    QList<Column> result;
    QSet<QString> seen;
    for (const Column &column : columns) {
        if (seen.contains(column.id))
            continue;
        // Only ids among the defaults are kept, so an entry for a column this table no longer has
        // is skipped.
        for (const Column &known : defaultColumns())
            if (known.id == column.id) {
                result.append(column);
                seen.insert(column.id);
            }
    }
    for (const Column &known : defaultColumns())
        if (!seen.contains(known.id))
            result.append(known);
    return result;
}

QByteArray TableColumnLayout::toJson() const
{
    QJsonArray list;
    for (const Column &column : columns)
        list.append(QJsonObject{{QStringLiteral("id"), column.id},
                                {QStringLiteral("visible"), column.visible},
                                {QStringLiteral("width"), column.width}});
    return QJsonDocument(QJsonObject{{QStringLiteral("columns"), list}})
        .toJson(QJsonDocument::Compact);
}

// All or nothing: a layout with one entry that does not make sense is not used at all,
// so the table never shows half of somebody else's layout.
std::optional<TableColumnLayout> TableColumnLayout::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue list = document.object().value(QStringLiteral("columns"));
    if (!list.isArray())
        return std::nullopt;
    TableColumnLayout layout;
    QSet<QString> seen;
    for (const QJsonValue &entry : list.toArray()) {
        const QJsonObject object = entry.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        const QJsonValue visible = object.value(QStringLiteral("visible"));
        const QJsonValue width = object.value(QStringLiteral("width"));
        // Each field must have the exact JSON type, so a width written as a string such as "140"
        // rejects the whole layout.
        if (!entry.isObject() || !id.isString() || !visible.isBool() || !width.isDouble())
            return std::nullopt;
        const bool known = std::any_of(defaultColumns().cbegin(), defaultColumns().cend(),
                                       [&](const Column &c) { return c.id == id.toString(); });
        const double w = width.toDouble();
        // A duplicate id rejects everything rather than keeping the first. The negated range test
        // also rejects NaN.
        if (!known || seen.contains(id.toString()) || !(w >= minimumWidth && w <= maximumWidth))
            return std::nullopt;
        seen.insert(id.toString());
        // Fractions are cut off, so 140.7 is stored as 140.
        layout.columns.append({id.toString(), visible.toBool(), int(w)});
    }
    return layout;
}

TableColumnLayout TableColumnLayout::load(const Core::UserDefaults &defaults)
{
    const QByteArray stored = defaults.data(settingsKey());
    // An absent key skips parsing and gives the empty layout, which resolves to all defaults.
    if (stored.isEmpty())
        return {};
    return fromJson(stored).value_or(TableColumnLayout{});
}

void TableColumnLayout::save(Core::UserDefaults &defaults) const
{
    defaults.setValue(settingsKey(), toJson());
}

} // namespace Browser::Ui
