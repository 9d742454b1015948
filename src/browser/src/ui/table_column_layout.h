#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Core {
class UserDefaults;
}

namespace Browser::Ui {

// Which of the list table's optional columns show, in which order and how wide. The
// name column always comes first and always shows, so it is not part of the layout.
// Stored as JSON in the settings; an empty layout means every column as it comes.
struct TableColumnLayout
{
    struct Column
    {
        QString id; // "modified", "created", "size" or "kind"
        bool visible = true;
        int width = 0;
        bool operator==(const Column &other) const = default;
    };

    // The columns the user changed, in display order; the others follow in their
    // default order with their default visibility and width.
    QList<Column> columns;

    static QString settingsKey();
    // The optional columns in their default order.
    static const QList<Column> &defaultColumns();
    static constexpr int minimumWidth = 30;
    static constexpr int maximumWidth = 2000;

    // Every optional column, in display order.
    QList<Column> resolved() const;

    QByteArray toJson() const;
    // Nothing when the bytes are not a layout this table wrote.
    static std::optional<TableColumnLayout> fromJson(const QByteArray &json);

    // A missing or undecodable stored layout gives the empty one.
    static TableColumnLayout load(const Core::UserDefaults &defaults);
    void save(Core::UserDefaults &defaults) const;

    bool operator==(const TableColumnLayout &other) const = default;
};

} // namespace Browser::Ui
