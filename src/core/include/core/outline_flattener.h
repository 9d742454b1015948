#pragma once

#include "core/file_item.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace Core {

// Turns a folder's records and the set of folders shown open into the flat rows of
// the outline mode, each with its depth. Reads nothing from disk: the children of an
// open folder come from the caller.
class OutlineFlattener
{
public:
    struct Row
    {
        FileItem item;
        qint64 depth = 0;

        bool operator==(const Row &) const = default;
    };

    using Children = std::function<QList<FileItem>(const FileItem &)>;

    // Appends the pre-order walk of the open part of the tree. `visiting` guards
    // against a folder that turns up inside itself: it shows as a row but is not opened
    // again.
    static void flatten(const QList<FileItem> &items, qint64 depth, QList<Row> &rows,
                        const QSet<QString> &expanded, QSet<QString> &visiting,
                        const Children &children);
};

} // namespace Core
