#pragma once

// Finding an entry of an item menu, at any depth, by what it does.

#include "browser/item_menu.h"

namespace BrowserTest {

inline const Browser::ItemMenuEntry *findEntry(const QList<Browser::ItemMenuEntry> &entries,
                                               Browser::ItemCommand command)
{
    for (const Browser::ItemMenuEntry &entry : entries) {
        if (entry.kind == Browser::ItemMenuEntry::Kind::Action && entry.command == command)
            return &entry;
        if (const Browser::ItemMenuEntry *inner = findEntry(entry.children, command))
            return inner;
    }
    return nullptr;
}

} // namespace BrowserTest
