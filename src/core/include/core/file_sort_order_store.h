#pragma once

#include "core/file_sort_order.h"
#include "core/user_defaults.h"

#include <optional>

namespace Core {

// The one stored sort order of the application: every browser starts from it and
// writes its changes back. Kept under "fileSortColumn" (the column's raw value) and
// "fileSortAscending".
class FileSortOrderStore
{
public:
    static const Setting<QString> columnSetting;
    static const Setting<bool> ascendingSetting;

    static QString rawValue(FileSortColumn column);
    // Exactly one of "name", "modified", "created", "size", "kind"; else nothing.
    static std::optional<FileSortColumn> column(const QString &rawValue);

    static FileSortComparator comparator(FileSortColumn column, bool ascending);
    static FileSortColumn column(const FileSortComparator &comparator) { return comparator.column; }

    // Name ascending when nothing valid is stored.
    static FileSortOrder load(const UserDefaults &defaults);
    // Writes nothing for an empty order.
    static void save(const FileSortOrder &order, UserDefaults &defaults);
};

} // namespace Core
