/*
 * Converts sort columns to the text stored in user settings and back, and keeps a sort order as
 * two settings: one for its column and one for its direction. Only the first comparator of an
 * order is saved. Loading always gives a one-comparator order, falling back to the name column
 * when the stored column is missing, not text, or unknown.
 */
#include "core/file_sort_order_store.h"

namespace Core {
namespace {

struct ColumnName
{
    FileSortColumn column;
    const char *raw;
};

// Both rawValue and column search this table, so a column missing here is saved as "name", and its
// text loads as the name column.
constexpr ColumnName columnNames[] = {
    {FileSortColumn::Name, "name"},       {FileSortColumn::Modified, "modified"},
    {FileSortColumn::Created, "created"}, {FileSortColumn::Size, "size"},
    {FileSortColumn::Kind, "kind"},
};

} // namespace

const Setting<QString> FileSortOrderStore::columnSetting{"fileSortColumn", QStringLiteral("name")};
const Setting<bool> FileSortOrderStore::ascendingSetting{"fileSortAscending", true};

QString FileSortOrderStore::rawValue(FileSortColumn column)
{
    for (const ColumnName &entry : columnNames)
        if (entry.column == column)
            return QString::fromLatin1(entry.raw);
    return QStringLiteral("name");
}

std::optional<FileSortColumn> FileSortOrderStore::column(const QString &rawValue)
{
    for (const ColumnName &entry : columnNames)
        if (rawValue == QLatin1String(entry.raw))
            return entry.column;
    return std::nullopt;
}

FileSortComparator FileSortOrderStore::comparator(FileSortColumn column, bool ascending)
{
    return FileSortComparator{column, ascending};
}

FileSortOrder FileSortOrderStore::load(const UserDefaults &defaults)
{
    // A stored value of another kind (a text "false", a number) counts as absent.
    const bool ascending = ascendingSetting.read(defaults);
    const QVariant stored = defaults.value(columnSetting.name());
    std::optional<FileSortColumn> chosen;
    if (UserDefaults::kindOf(stored) == UserDefaults::Kind::Text)
        chosen = column(stored.toString());
    // An unknown text such as "date" loads as the name column, but the stored direction is kept.
    return {comparator(chosen.value_or(FileSortColumn::Name), ascending)};
}

void FileSortOrderStore::save(const FileSortOrder &order, UserDefaults &defaults)
{
    // An empty order leaves both stored settings as they were.
    if (order.isEmpty())
        return;
    const FileSortComparator &first = order.first();
    columnSetting.write(defaults, rawValue(first.column));
    ascendingSetting.write(defaults, first.ascending);
}

} // namespace Core
