#pragma once

#include "core/file_item.h"
#include "core/view_mode.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace Browser {

// The decisions behind the browser's view modes and its two picture views, kept apart
// from the widgets that draw them.

// The view mode whose view fills the content: the list table while a search or the
// duplicate report shows its results, else the stored mode; a stored text that names
// no mode shows the list.
Core::ViewMode contentViewMode(const QString &storedMode, bool flatResults);

// The folder a search result lies in, which tells apart results of the same name: its
// path from the searched folder's parent, so it starts with the searched folder's own
// name ("docs/2024" for docs/2024/a.txt searched in docs); the whole folder path for a
// result that lies elsewhere.
QString resultFolderText(const QString &path, const QString &searchedFolder);

// The item the gallery shows large: the first displayed item that is selected (as the
// selection finds it), else the first displayed item; none without items.
std::optional<Core::FileItem> galleryFocus(const QList<Core::FileItem> &displayed,
                                           const std::optional<Core::FileItem> &firstSelected);

// An item's size for people: "--" for a folder and an item without one, nothing while
// its status is not read yet.
QString itemSizeText(const Core::FileItem &item);

// The gallery's line of facts: the kind (or "--"), two spaces, the size (or "--" for a
// folder and an item without one), and two spaces and the pixel size when known.
QString galleryFacts(const Core::FileItem &item, const std::optional<QString> &pixelSize);

// The icon grid's columns: as many cells of at least `minimumCell` points with `gap`
// points between them as fit into `width`, at least one; the cells share what is left.
struct GridColumns
{
    int count = 1;
    int cellWidth = 0;
    bool operator==(const GridColumns &) const = default;
};
GridColumns gridColumns(int width, int minimumCell, int gap);

// Where the icon grid breaks a name too long for its first line (`fits` tells whether a
// text fits that line): before the extension's dot when the part before it fits, so the
// extension stays whole on the second line; else after the last space, "_", "-" or "."
// that leaves a first line that fits; else after as many characters as fit (never
// inside a character written with two code units), at least one.
qsizetype nameBreak(const QString &name, const std::function<bool(QStringView)> &fits);

// Rows joined into runs of neighbours, in ascending order, each row once: a selection
// of 100,000 neighbouring rows is one range, not 100,000 that the view must merge.
struct RowRange
{
    int first = 0;
    int last = 0;
    bool operator==(const RowRange &) const = default;
};
QList<RowRange> rowRanges(QList<int> rows);

// How a click with the pointer changes the selection where the view draws it itself
// (icon grid, gallery strip, columns): a plain click selects the item alone, Ctrl adds
// or removes it, Shift selects the run of displayed items from the anchor to it. The
// anchor is the item of the last plain or Ctrl click; a Shift click keeps it.
enum class ClickKind
{
    Plain,
    Toggle,
    Extend
};
struct ClickedSelection
{
    QSet<QString> selection;
    QString anchor;
};
// Letters typed into a view of items pick the first displayed item whose name begins
// with them, ignoring case; after a pause the typing starts over.
class TypeAhead
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto pause = std::chrono::seconds(1);

    // Adds `text` typed at `now`; returns everything typed since the last pause.
    QString type(const QString &text, Clock::time_point now);
    // Right after a pause: what was typed before it followed by what was typed since.
    // Empty at other times.
    QString resumed() const;
    // Goes on from resumed(), as if there had been no pause.
    void resume();

private:
    QString m_typed;
    QString m_before; // typed before the last pause, until a second key follows it
    std::optional<Clock::time_point> m_last;
};
std::optional<QString> typeAheadMatch(const QList<Core::FileItem> &displayed, const QString &typed);
// The item that `text`, typed at `now`, picks: the first whose name begins with
// everything typed since the last pause. A key right after a pause that begins no name
// goes on with the name typed before the pause when that names an item (a slow hand
// looking for "." in "dup."), so that the name picked always begins with the text typed.
std::optional<QString> typeAheadPick(const QList<Core::FileItem> &displayed, TypeAhead &typing,
                                     const QString &text, TypeAhead::Clock::time_point now);

ClickedSelection clickedSelection(const QList<Core::FileItem> &displayed,
                                  const QSet<QString> &selection, const QString &anchor,
                                  const QString &clicked, ClickKind kind);

} // namespace Browser
