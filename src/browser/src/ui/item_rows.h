#pragma once

#include "browser/indexed_items.h"
#include "core/file_item.h"

#include <QIcon>
#include <QListView>

namespace Browser::Ui {

// The items a view's model shows, one row each in display order.
using ItemRows = IndexedItems;

// Lets a list view of a folder's items lay them out a slice at a time, between other
// events: laying out a million items at once holds the window up for tens of
// milliseconds.
void layOutInSlices(QListView &view);

// The style's folder or file icon, for views given no icons of the items' own. Asked for
// only when drawn: decoding it while the window is built would delay the first paint.
QIcon standardItemIcon(const Core::FileItem &item);

} // namespace Browser::Ui
