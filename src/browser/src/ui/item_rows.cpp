/*
 * Two small helpers for item views: batched layout for a list view, and the style's generic folder
 * or file icon for an item.
 */
#include "ui/item_rows.h"

#include <QApplication>
#include <QStyle>

namespace Browser::Ui {

void layOutInSlices(QListView &view)
{
    // A slice this long takes a few milliseconds.
    constexpr int itemsPerSlice = 50000;
    view.setLayoutMode(QListView::Batched);
    view.setBatchSize(itemsPerSlice);
}

QIcon standardItemIcon(const Core::FileItem &item)
{
    return QApplication::style()->standardIcon(item.isDirectory() ? QStyle::SP_DirIcon
                                                                  : QStyle::SP_FileIcon);
}

} // namespace Browser::Ui
