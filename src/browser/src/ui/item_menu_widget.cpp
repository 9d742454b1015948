/*
 * Turns item menu entries into a popup menu whose actions hand the chosen entry back to a
 * callback, and opens such a menu for one item. buildItemMenu only draws the entries.
 * popUpItemMenu takes the entries from the browser's item actions and sends the choice back to
 * them. Because the menu can outlive the browser that asked for it, the choice is carried out only
 * while that browser still exists.
 */
#include "ui/item_menu_widget.h"

#include "browser/file_browser_view.h"
#include "browser/item_actions.h"
#include "core/isolated_text.h"

#include <QMenu>
#include <QPointer>

namespace Browser::Ui {

QMenu *buildItemMenu(const QList<ItemMenuEntry> &entries,
                     const std::function<void(const ItemMenuEntry &)> &chosen, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("itemMenu"));
    menu->setSeparatorsCollapsible(true);
    // `chosen` is captured by reference only for this filling call; each action's slot below keeps
    // its own copy of it and of its entry, so they stay valid after the caller returns.
    App::fillContextMenu(*menu, entries, [&chosen](QMenu &into, const ItemMenuEntry &entry) {
        QAction *action = into.addAction(Core::plainButtonText(entry.title));
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(*entry.checked);
        }
        // With the menu as the connection's context, the slot is dropped when the menu is
        // destroyed.
        QObject::connect(action, &QAction::triggered, &into, [entry, chosen] { chosen(entry); });
    });
    return menu;
}

QMenu *popUpItemMenu(FileBrowserView &view, const Core::FileItem &item, const QPoint &globalPos,
                     QWidget *parent)
{
    // The browser may go (its tab closed) while the menu is open.
    QPointer<FileBrowserView> browser(&view);
    QMenu *menu = buildItemMenu(
        view.actions().menuActions().menu(item),
        [browser, item](const ItemMenuEntry &entry) {
            if (browser)
                browser->actions().menuActions().perform(entry, item);
        },
        parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    return menu;
}

} // namespace Browser::Ui
