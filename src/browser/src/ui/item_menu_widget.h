#pragma once

#include "browser/item_menu.h"

#include <QList>
#include <QPoint>

#include <functional>

class QMenu;
class QWidget;

namespace Browser {
class FileBrowserView;
}

namespace Browser::Ui {

// Draws a list of item menu entries as a menu, in their order; choosing an entry hands
// it to `chosen`. Adjacent separators show as one.
QMenu *buildItemMenu(const QList<ItemMenuEntry> &entries,
                     const std::function<void(const ItemMenuEntry &)> &chosen,
                     QWidget *parent = nullptr);

// Opens the item menu of `item` at a screen position, over `parent`; what the user
// chooses is carried out by the browser's item actions. The menu deletes itself when
// it closes. Every view mode opens its item menus through this.
QMenu *popUpItemMenu(FileBrowserView &view, const Core::FileItem &item, const QPoint &globalPos,
                     QWidget *parent);

} // namespace Browser::Ui
