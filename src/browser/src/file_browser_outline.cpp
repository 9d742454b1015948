#include "browser/file_browser_view.h"

#include "browser/folder_search.h"
#include "browser/outline_state.h"

namespace Browser {

// Search results are a flat list, whatever the view mode.
bool FileBrowserView::showsOutline() const
{
    return m_outlineMode && !m_search->isActive();
}

bool FileBrowserView::showsDisclosure(const Core::FileItem &item) const
{
    return showsOutline() && OutlineState::canExpand(item);
}

void FileBrowserView::toggleExpansion(const Core::FileItem &item)
{
    m_outline->toggleExpansion(item);
}

// Right arrow: every selected closed folder opens, in display order as it was before
// the first one opened.
void FileBrowserView::expandSelected()
{
    if (!showsOutline())
        return;
    for (const Core::FileItem &item : m_selection->items())
        if (OutlineState::canExpand(item) && !m_outline->isExpanded(item.id()))
            m_outline->toggleExpansion(item);
}

// Left arrow: open folders among the selection close; with none open, the selection
// moves to the folder holding the first selected row.
void FileBrowserView::collapseSelected()
{
    if (!showsOutline())
        return;
    const QList<Core::FileItem> selected = m_selection->items();
    bool collapsed = false;
    for (const Core::FileItem &item : selected)
        if (m_outline->isExpanded(item.id())) {
            m_outline->toggleExpansion(item);
            collapsed = true;
        }
    if (collapsed || selected.isEmpty())
        return;
    if (const auto parent = m_outline->parentRow(selected.first()))
        m_selection->set({parent->id()});
}

} // namespace Browser
