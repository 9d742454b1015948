#pragma once

#include "browser/item_action_host.h"
#include "browser/item_file_actions.h"
#include "browser/item_menu_actions.h"
#include "browser/item_opening.h"
#include "browser/item_transforms.h"

#include <QObject>

namespace Browser {

// What a user does to items, whichever surface asks: the browser's commands, the item
// menu, the analysis panels, search results and the palette. Every action is given the
// items it acts on (the caller decides which: the selection, the clicked item, a
// panel's row) and reaches the file operations, the stores and the desktop through the
// browser's services; of the browser it knows only what the host hands in. Four parts
// each own one kind of action. Owned by one browser and living as long as it; file
// batches run in the queue of the browser's window, so they outlive a closed tab.
class ItemActions : public QObject
{
    Q_OBJECT
public:
    ItemActions(const ItemActionHost &host, QObject *parent = nullptr);

    ItemFileActions &files() { return m_files; }
    ItemOpening &opening() { return m_opening; }
    ItemTransforms &transforms() { return m_transforms; }
    ItemMenuActions &menuActions() { return m_menu; }
    const ItemMenuActions &menuActions() const { return m_menu; }

private:
    ItemFileActions m_files;
    ItemOpening m_opening;
    ItemTransforms m_transforms;
    ItemMenuActions m_menu;
};

} // namespace Browser
