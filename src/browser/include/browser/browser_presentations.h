#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>

class QWidget;

namespace Browser {

class FileBrowserView;

// The sheets a browser shows that other modules of the application draw: the
// information panel, the comparison of two items, batch rename, rename and file from
// contents, and the Git commit sheet. Each is bound to one field of the browser
// (FileBrowserView::infoItem() and its siblings): setting the field opens it, closing
// it clears the field. The browser knows only this table, so those parts plug in by
// adding a presenter here, without any change to the browser.
enum class Presentation
{
    Information,   // infoItem
    Comparison,    // diffPair
    BatchRename,   // batchRenameItems
    ContentRename, // contentRenameTargets
    Commit         // isCommitting
};

// Two items to compare, left and right.
struct DiffPair
{
    QUuid id;
    QString left;
    QString right;
    bool operator==(const DiffPair &) const = default;
};

// Shows the sheet of one presentation over `host` for what the browser's field holds,
// and returns it (or null when it shows nothing). The sheet calls `done` once, when it
// closes by any means; that clears the field. When the field is cleared first (the tab
// goes, say), the browser closes the returned sheet.
using Presenter =
    std::function<QWidget *(FileBrowserView &view, QWidget *host, std::function<void()> done)>;

using BrowserPresenters = QHash<Presentation, Presenter>;

// The analysis panels of scoped tabs, made by the commands module: the folder sizes of a tab with
// a folder-size scope, shown in place of the listing whatever folder it shows, and the
// header of the duplicate report of a tab with a duplicate scope, shown above the list
// table while the tab shows its scope folder (the table then lists the duplicates).
enum class BrowserPanel
{
    FolderSizes,
    Duplicates
};

// Makes the panel for the browser, as a child of `parent`.
using PanelMaker = std::function<QWidget *(FileBrowserView &view, QWidget *parent)>;

using BrowserPanels = QHash<BrowserPanel, PanelMaker>;

} // namespace Browser
