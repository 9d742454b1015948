#pragma once

#include "core/file_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <vector>

namespace Core {

// The row of each path among a list of records, found without a path put together for
// each record: a table of rows by the hash of their paths, four bytes a slot. Indexing a
// million records takes tens of milliseconds, so views index large lists off the main
// thread and scan the list until the index is in. Immutable once made; safe to share
// between threads. It holds no records: each lookup is given the list (the one it was
// made from, or one with the same paths in the same rows), whose records it checks.
class FileItemIndex
{
public:
    FileItemIndex() = default;
    explicit FileItemIndex(const QList<FileItem> &items);

    // The first row of `items` whose path is `path` (or the path of `item`), or -1.
    qsizetype rowOf(const QList<FileItem> &items, QStringView path) const;
    qsizetype rowOf(const QList<FileItem> &items, const FileItem &item) const;
    // The same found by looking at every record, for a list not indexed.
    static qsizetype scan(const QList<FileItem> &items, QStringView path);
    // The rows, in order, of the records whose paths are among `paths`: one look at
    // each record of a list not indexed.
    static QList<qsizetype> scanFor(const QList<FileItem> &items, const QSet<QString> &paths);
    // The same through the index, for few paths.
    QList<qsizetype> rowsOf(const QList<FileItem> &items, const QSet<QString> &paths) const;

private:
    std::vector<qint32> m_slots; // row + 1 in each used slot; a power of two of them
};

} // namespace Core
