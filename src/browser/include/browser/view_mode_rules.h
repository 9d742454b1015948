#pragma once

#include "core/file_item.h"
#include "core/view_mode.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace Browser {

// The decisions behind the browser's view modes and its two picture views, kept apart
// from the widgets that draw them.

// The view mode whose view fills the content: the list table while a search shows its
// results, else the stored mode; a stored text that names no mode shows the list.
Core::ViewMode contentViewMode(const QString &storedMode, bool searching);

// The item the gallery shows large: the first displayed item that is selected, else the
// first displayed item; none without items.
std::optional<Core::FileItem> galleryFocus(const QList<Core::FileItem> &displayed,
                                           const QSet<QString> &selection);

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

} // namespace Browser
