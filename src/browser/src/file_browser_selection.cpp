/*
 * Turns clicks and typed characters into selection changes, keeping the selection anchor in step
 * with each change.
 */
#include "browser/file_browser_view.h"

namespace Browser {

void FileBrowserView::clickSelect(const Core::FileItem &item, ClickKind kind)
{
    // clickedSelection computes both the new selection and the new anchor from the displayed rows,
    // the current selection, the old anchor and the click kind.
    const ClickedSelection clicked =
        clickedSelection(displayedItems(), m_selection, m_selectionAnchor, item.id(), kind);
    m_selectionAnchor = clicked.anchor;
    setSelection(clicked.selection);
}

void FileBrowserView::typeAhead(const QString &text)
{
    // Typed text builds up in m_typeAhead against the clock. When no row matches, the selection
    // and anchor stay as they were.
    const QString typed = m_typeAhead.type(text, m_services.clock());
    if (const auto id = typeAheadMatch(displayedItems(), typed)) {
        m_selectionAnchor = *id;
        setSelection({*id});
    }
}

} // namespace Browser
