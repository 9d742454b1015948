/*
 * Turns a tree of items into rows with their depth, going into expanded plain folders only.
 */
#include "core/outline_flattener.h"

namespace Core {

void OutlineFlattener::flatten(const QList<FileItem> &items, qint64 depth, QList<Row> &rows,
                               const QSet<QString> &expanded, QSet<QString> &visiting,
                               const Children &children)
{
    for (const FileItem &item : items) {
        rows.append(Row{item, depth});
        // Visiting holds the folders on the current path, so a folder met again inside itself is
        // listed but not opened, ending the recursion.
        const bool opens =
            item.isPlainFolder() && expanded.contains(item.id()) && !visiting.contains(item.id());
        if (!opens)
            continue;
        visiting.insert(item.id());
        flatten(children(item), depth + 1, rows, expanded, visiting, children);
        visiting.remove(item.id());
    }
}

} // namespace Core
