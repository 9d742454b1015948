#pragma once

#include "sidebar/directory_store.h"
#include "sidebar/outline_model.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace App {
class BrowserTabsModel;
}

namespace Core {
class UserDefaults;
}

namespace Sidebar {

// Which categories the user folded and which folders the user opened, remembered under
// "collapsedCategories" and "expandedDirectories" (arrays of id texts). Categories
// start open, folders closed. Read once when made, written whole after every change;
// ids of deleted entries are not cleaned out. Owned by the outline view.
class OutlineExpansion
{
public:
    static constexpr const char *collapsedCategoriesKey = "collapsedCategories";
    static constexpr const char *expandedDirectoriesKey = "expandedDirectories";

    explicit OutlineExpansion(Core::UserDefaults &defaults);

    void expanded(const SidebarNode &node);
    void collapsed(const SidebarNode &node);
    bool isCollapsed(const QUuid &category) const { return m_collapsed.contains(category); }
    bool isExpanded(const QUuid &directory) const { return m_expanded.contains(directory); }

    // The rows to open after the outline is rebuilt, parents before children: every
    // category not folded, and below an open row each folder remembered as open. A
    // folder inside a closed one stays closed, whatever is remembered for it.
    QList<SidebarNode> nodesToExpand(const DirectoryStore &store) const;

private:
    void write(const char *key, const QSet<QUuid> &ids);

    Core::UserDefaults &m_defaults;
    QSet<QUuid> m_collapsed;
    QSet<QUuid> m_expanded;
};

// What picking a row does: the active tab is bound to the registered folder and shows
// it, and its terminal follows unless the terminal of the folder it leaves is busy.
// Nothing happens without an active tab or for a folder that is gone.
void openRegisteredFolder(App::BrowserTabsModel &tabs, const DirectoryStore &store,
                          const QUuid &directoryId);

// The row the outline shows selected without acting on it: the active tab's registered
// root, when it has one.
std::optional<QUuid> rootToSelect(const App::BrowserTabsModel &tabs);

} // namespace Sidebar
