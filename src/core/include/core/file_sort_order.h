#pragma once

#include "core/file_item.h"

#include <QCollator>
#include <QList>

namespace Core {

// The sortable columns of the list view.
enum class FileSortColumn
{
    Name,
    Modified,
    Created,
    Size,
    Kind
};

// One sort criterion: a column and a direction. Folders are not grouped first and no
// second column breaks ties: sorting is stable, so equal keys keep their order.
struct FileSortComparator
{
    FileSortColumn column = FileSortColumn::Name;
    bool ascending = true;

    bool operator==(const FileSortComparator &) const = default;
};

// A sort order; the application always builds it with exactly one comparator.
using FileSortOrder = QList<FileSortComparator>;

// Names compare as people expect in a file manager: letter case ignored, runs of
// digits by their value ("2" before "10"), accents and scripts by the locale's rules.
// Kinds compare by plain code points.
void sortFileItems(QList<FileItem> &items, const FileSortComparator &comparator);
// The comparison names are sorted with: the interface language's, letter case ignored,
// digits by value.
QCollator nameCollator();
// Sorts by the order's first comparator; an empty order leaves the items as they are.
void sortFileItems(QList<FileItem> &items, const FileSortOrder &order);

} // namespace Core
