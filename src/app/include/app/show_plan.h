#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace App {

// What a request to show locations becomes in a window. Such requests come from the
// command line (a second start hands its arguments to the running program) and from
// other programs through the desktop's file-manager interface; both name locations as
// file URIs. Each location ends up in a tab: a folder is shown itself, any other item in
// its folder with the item selected; locations of one folder share its tab.
enum class ShowKind
{
    // Folders shown, other items in their folder, selected: the command line, which
    // skips what it cannot show, and the interface's ShowFolders, which refuses it.
    Open,
    Folders,
    // Every item selected in its folder, folders too (ShowItems).
    Items,
    // The Get Info sheet of the first item (ShowItemProperties): one sheet shows one
    // item, so the others are not shown.
    ItemProperties,
};

// One new tab: the folder it shows and the items selected in it.
struct ShowTab
{
    QString folder;
    QStringList selection;
    bool operator==(const ShowTab &) const = default;
};

// The most tabs one request opens. A request names any number of locations; past a few
// dozen tabs the strip has no room left for their titles, and every tab is saved and
// opened again at the next start. What would need more tabs is left out and said.
inline constexpr qsizetype showTabsLimit = 24;

struct ShowPlan
{
    // Why nothing is shown: a location that is not a local file (the interface's callers
    // get an error and nothing opens, the command line skips it), none that exists, or
    // none that could be checked in time.
    enum class Refusal
    {
        None,
        NotLocal,
        Missing,
        NotReachable,
    };

    QList<ShowTab> tabs;
    // The Get Info sheet opens for the first tab's selection (its folder when nothing
    // is selected, as for "/").
    bool showInfo = false;
    Refusal refusal = Refusal::None;
    QStringList notLocal;     // the URIs refused
    QStringList missing;      // the paths that do not exist
    QStringList notReachable; // the paths whose file system did not answer in time
    QStringList leftOut;      // the paths that would have needed more than showTabsLimit tabs
};

// What is at a path: nothing, a folder (links followed), anything else, or unknown since
// its file system did not answer in time (a mount that hangs).
enum class EntryKind
{
    Missing,
    Folder,
    Other,
    NotReachable,
};
using EntryKindOf = std::function<EntryKind(const QString &path)>;

// The plan for `uris` (file URIs, "file:///…" or "file://localhost/…"), in time that
// grows with the number of URIs alone. The command line's kind (Open) skips what is
// missing, not reachable or not local and shows the rest; the interface's kinds refuse
// the whole request for a location that is not local, and a request of which nothing
// can be shown. A location that would need a tab past showTabsLimit is left out
// without asking `kindOf` about it where its place alone tells.
ShowPlan planShowing(ShowKind kind, const QStringList &uris, const EntryKindOf &kindOf);

// What the plan does not show, one line a location and why ("no such file or folder:
// /a"), for the command line that named them.
QStringList unshownLines(const ShowPlan &plan);
// The same counted in a sentence or two of the interface language, for the window that
// shows the rest; empty when everything named is shown.
QString unshownNotice(const ShowPlan &plan);

// The locations a command line names, as file URIs: relative paths taken from
// `workingFolder`, URIs kept as they are (those of other schemes are refused when
// planned). The program's own path comes first and is skipped, as are the options
// ("--lang" and its code); after "--" every argument is a location.
QStringList commandLineUris(const QStringList &arguments, const QString &workingFolder);

} // namespace App
