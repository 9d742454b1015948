/*
 * Beeps through the host's services when they are set, and builds ItemActions from file, opening
 * and transform parts plus a menu that uses all three.
 */
#include "browser/item_actions.h"

#include "browser/browser_services.h"

namespace Browser {

void ItemActionHost::beep() const
{
    if (services && services->beep)
        services->beep();
}

ItemActions::ItemActions(const ItemActionHost &host, QObject *parent)
    : QObject(parent), m_files(host), m_opening(host), m_transforms(host),
      m_menu(host, m_files, m_opening, m_transforms)
{
}

} // namespace Browser
