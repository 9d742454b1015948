#include "ui/item_menu_widget.h"

#include "browser/file_browser_view.h"
#include "browser/item_actions.h"

#include <QMenu>
#include <QPointer>

namespace Browser::Ui {

namespace {

void addEntries(QMenu *menu, const QList<ItemMenuEntry> &entries,
                const std::function<void(const ItemMenuEntry &)> &chosen)
{
    for (const ItemMenuEntry &entry : entries) {
        switch (entry.kind) {
        case ItemMenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case ItemMenuEntry::Kind::Submenu:
            addEntries(menu->addMenu(entry.title), entry.children, chosen);
            break;
        case ItemMenuEntry::Kind::Action: {
            QAction *action = menu->addAction(entry.title);
            if (entry.checked) {
                action->setCheckable(true);
                action->setChecked(*entry.checked);
            }
            QObject::connect(action, &QAction::triggered, menu, [entry, chosen] { chosen(entry); });
            break;
        }
        }
    }
}

} // namespace

QMenu *buildItemMenu(const QList<ItemMenuEntry> &entries,
                     const std::function<void(const ItemMenuEntry &)> &chosen, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("itemMenu"));
    menu->setSeparatorsCollapsible(true);
    addEntries(menu, entries, chosen);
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
