#pragma once

#include "browser/view_mode_rules.h"
#include "core/file_item.h"
#include "core/view_mode.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace Browser {

class FileBrowserView;
class FolderSearch;
class OutlineState;
struct BrowserServices;

// How the browser presents its items: the view mode stored under "viewMode" and the
// one whose view fills the content, the outline rows of the list mode (disclosure and
// the arrow commands), the columns of the column mode and the gallery's large item.
// It follows the setting and the search. Owned by the browser, which keeps the
// outline's and the columns' listings.
class BrowserModes : public QObject
{
    Q_OBJECT
public:
    BrowserModes(FileBrowserView &view, OutlineState &outline, FolderSearch &search,
                 const BrowserServices &services);

    // The stored view mode (the list for a text that names none), and the one whose
    // view fills the content: searches and the duplicate report show their results in
    // the list table.
    Core::ViewMode viewMode() const;
    Core::ViewMode contentViewMode() const;

    // Whether the outline is in use: the list view mode (or an unknown one).
    bool isOutlineMode() const { return m_outlineMode; }
    // Whether the rows shown are the outline's: the outline mode without a search.
    bool showsOutline() const;
    // Whether a row shows the disclosure chevron of the outline.
    bool showsDisclosure(const Core::FileItem &item) const;
    void toggleExpansion(const Core::FileItem &item);
    // The Right and Left arrow commands on the selected rows.
    void expandSelected();
    void collapseSelected();

    // The column view mode: one column per folder of the breadcrumbs, and a preview of
    // a selected file after them.
    QStringList columnFolders() const;
    // The row to highlight in a column: the child leading to the current folder, or
    // in the last column the first selected item; none otherwise.
    std::optional<QString> highlightedPath(const QString &column) const;
    // The item the preview column shows: a selected file or package, never a folder.
    std::optional<Core::FileItem> columnPreviewItem() const;
    // A single click on a row. Ctrl and Shift change the selection among the current
    // folder's items and do nothing in an earlier column.
    void columnRowClicked(const Core::FileItem &item, ClickKind kind);
    // The Right and Left arrows of the column view: into the selected folder, and back
    // out to the enclosing column with the folder just left selected. False where there
    // is nowhere to go (no folder selected, the first column).
    bool enterSelectedColumnFolder();
    bool leaveColumnFolder();

    // The gallery's large item and the facts under it.
    std::optional<Core::FileItem> galleryItem() const;
    QString galleryFacts(const Core::FileItem &item) const;

Q_SIGNALS:
    // The outline came into use or went out of it: the displayed rows changed.
    void outlineModeChanged();
    void viewModeChanged();
    // The user chose another view mode.
    void viewModeChosen();

private:
    FileBrowserView &m_view;
    OutlineState &m_outline;
    FolderSearch &m_search;
    const BrowserServices &m_services;
    bool m_outlineMode = true;
};

} // namespace Browser
