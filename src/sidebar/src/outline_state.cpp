/*
 * Remembers which outline rows are open across runs, and applies navigation from the sidebar to
 * the active tab. Categories are open by default, so only collapsed category ids are stored.
 * Folders are closed by default, so only expanded folder ids are stored. Each expand or collapse
 * immediately rewrites the whole affected set to user defaults.
 */
#include "sidebar/outline_state.h"

#include "app/browser_tabs_model.h"
#include "core/user_defaults.h"
#include "core/uuid_text.h"

namespace Sidebar {

namespace {

// Reads the stored text array; a duplicate id collapses into one set entry.
QSet<QUuid> readIds(const Core::UserDefaults &defaults, const char *key)
{
    QSet<QUuid> ids;
    for (const QString &text : defaults.textArray(QString::fromLatin1(key))) {
        // Entries that are no id are skipped, as if they were not there.
        if (const QUuid id(text); !id.isNull())
            ids.insert(id);
    }
    return ids;
}

} // namespace

OutlineExpansion::OutlineExpansion(Core::UserDefaults &defaults)
    : m_defaults(defaults), m_collapsed(readIds(defaults, collapsedCategoriesKey)),
      m_expanded(readIds(defaults, expandedDirectoriesKey))
{
}

void OutlineExpansion::write(const char *key, const QSet<QUuid> &ids)
{
    QStringList texts;
    for (const QUuid &id : ids)
        texts.append(Core::uuidText(id));
    // QSet has no fixed iteration order, so sorting makes equal sets always write equal lists.
    texts.sort();
    m_defaults.setValue(QString::fromLatin1(key), texts);
}

void OutlineExpansion::expanded(const SidebarNode &node)
{
    if (node.isCategory) {
        m_collapsed.remove(node.id);
        write(collapsedCategoriesKey, m_collapsed);
    } else {
        m_expanded.insert(node.id);
        write(expandedDirectoriesKey, m_expanded);
    }
}

void OutlineExpansion::collapsed(const SidebarNode &node)
{
    if (node.isCategory) {
        m_collapsed.insert(node.id);
        write(collapsedCategoriesKey, m_collapsed);
    } else {
        m_expanded.remove(node.id);
        write(expandedDirectoriesKey, m_expanded);
    }
}

// Lists the nodes the view should open, each parent before its children. An uncollapsed category
// comes first, then its expanded folders, and the walk descends only through expanded ones. An
// expanded folder under a closed parent is not listed.
QList<SidebarNode> OutlineExpansion::nodesToExpand(const DirectoryStore &store) const
{
    QList<SidebarNode> nodes;
    std::function<void(const QList<Core::RegisteredDirectory> &)> openFolders =
        [&](const QList<Core::RegisteredDirectory> &list) {
            for (const auto &directory : list) {
                if (!m_expanded.contains(directory.id))
                    continue;
                nodes.append({directory.id, false});
                openFolders(directory.children);
            }
        };
    for (const auto &category : store.categories()) {
        if (m_collapsed.contains(category.id))
            continue;
        nodes.append({category.id, true});
        openFolders(category.directories);
    }
    return nodes;
}

// Reads the previous terminal path before moving the active tab to the folder, then passes both
// paths to updateTerminalPath. Does nothing without a registered folder or an active tab.
void openRegisteredFolder(App::BrowserTabsModel &tabs, const DirectoryStore &store,
                          const QUuid &directoryId)
{
    const auto folder = store.directory(directoryId);
    const auto active = tabs.activeIndex();
    if (!folder || !active)
        return;
    const auto previous = tabs.terminalPath(*active);
    tabs.setActiveLocation(folder->id, folder->path);
    tabs.updateTerminalPath(*active, previous, folder->path);
}

// The folder the outline should select is the active tab's root, or none when no tab is active.
std::optional<QUuid> rootToSelect(const App::BrowserTabsModel &tabs)
{
    const App::BrowserTab *active = tabs.activeTab();
    return active ? active->rootId : std::nullopt;
}

} // namespace Sidebar
