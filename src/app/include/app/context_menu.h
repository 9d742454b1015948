#pragma once

#include "core/isolated_text.h"

#include <QList>
#include <QString>

#include <utility>

namespace App {

// One line of a context menu: an action, a separator or a submenu. The menus of the
// browser's items and of the sidebar's rows derive their entries from it, adding what
// an action carries out, so both are built and shown the same way.
template <typename Entry> struct ContextMenuEntry
{
    enum class Kind
    {
        Action,
        Separator,
        Submenu
    };
    Kind kind = Kind::Action;
    QString title;
    QList<Entry> children; // of a submenu

    static Entry separator()
    {
        Entry entry;
        entry.kind = Kind::Separator;
        return entry;
    }
    static Entry submenu(const QString &title, QList<Entry> children)
    {
        Entry entry;
        entry.kind = Kind::Submenu;
        entry.title = title;
        entry.children = std::move(children);
        return entry;
    }
};

// Fills a menu (a QMenu, or anything with addSeparator() and addMenu(title)) with the
// entries: separators and submenus as they are (a submenu's title shown as written, its
// "&" no mnemonic), and each action as `addAction(menu,
// entry)` makes it.
template <typename Menu, typename Entry, typename AddAction>
void fillContextMenu(Menu &menu, const QList<Entry> &entries, const AddAction &addAction)
{
    for (const Entry &entry : entries) {
        switch (entry.kind) {
        case Entry::Kind::Separator:
            menu.addSeparator();
            break;
        case Entry::Kind::Submenu:
            fillContextMenu(*menu.addMenu(Core::plainButtonText(entry.title)), entry.children,
                            addAction);
            break;
        case Entry::Kind::Action:
            addAction(menu, entry);
            break;
        }
    }
}

} // namespace App
