#pragma once

#include "browser/item_action_host.h"
#include "browser/item_menu.h"
#include "core/file_item.h"

#include <QList>
#include <QStringList>
#include <QUuid>

namespace Browser {

class ItemFileActions;
class ItemOpening;
class ItemTransforms;

// The item menu of a clicked item: what it reads of the browser, the stores and the
// services now, the entries made of that, and carrying out a chosen entry through the
// other item actions. Owned by the item actions.
class ItemMenuActions
{
public:
    ItemMenuActions(ItemActionHost host, ItemFileActions &files, ItemOpening &opening,
                    ItemTransforms &transforms);

    ItemMenuInputs menuInputs(const Core::FileItem &item) const;
    QList<ItemMenuEntry> menu(const Core::FileItem &item) const;
    // Carries out a chosen entry. Duplicate, Copy, Move to Trash and Rename work out
    // their items again from the selection of this moment; the rest act on what the
    // entry captured.
    void perform(const ItemMenuEntry &entry, const Core::FileItem &clicked);

private:
    QList<MoveDestination> moveDestinations(const QStringList &targets) const;
    void performGit(const ItemMenuEntry &entry, const Core::FileItem &clicked);
    void performQuickAction(const ItemMenuEntry &entry);
    void addUnderIfFolder(const QUuid &directory, const QString &path);

    ItemActionHost m_host;
    ItemFileActions &m_files;
    ItemOpening &m_opening;
    ItemTransforms &m_transforms;
};

} // namespace Browser
