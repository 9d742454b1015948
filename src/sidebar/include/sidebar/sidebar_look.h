#pragma once

#include "core/registered_directory.h"
#include "sidebar/sidebar_category.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace Sidebar {

// How categories and registered folders look in the outline: the colours and names
// of the eight tints, the thirty symbols the menus offer, and which icon a row shows.
// Pure rules; the outline's row painter draws what they choose.

// The tints in menu order.
const QList<Core::SidebarTint> &allTints();
QColor tintColor(Core::SidebarTint tint);
QString tintDisplayName(Core::SidebarTint tint);

// One choice of the symbol catalogue: the symbol's name and its label.
struct IconCatalogEntry
{
    QString symbol;
    QString labelJa;
    QString labelEn;

    QString label() const;
};
// The thirty symbols offered for sidebar entries, in menu order.
const QList<IconCatalogEntry> &sidebarIconCatalog();

// What a row shows as its icon.
enum class SymbolInk
{
    Tint,           // the tint's colour
    SecondaryLabel, // categories without a tint
    Accent          // folders without a tint
};
struct CustomImageIcon
{
    QString path; // inside the Icons folder
};
struct SymbolIcon
{
    QString name;
    std::optional<Core::SidebarTint> tint; // set when the ink is the tint
    SymbolInk ink = SymbolInk::Tint;
    bool semibold = false;
};
struct FileIcon
{
    QString path; // the desktop's icon of the folder itself
};
struct NoIcon
{
};
using RowIcon = std::variant<NoIcon, CustomImageIcon, SymbolIcon, FileIcon>;

// Tells whether the custom image at a path can be loaded; a missing or broken image
// falls back to the symbol rules.
using ImageLoads = std::function<bool(const QString &path)>;

// The icon of a category: its image, else nothing when nothing is set, else a symbol
// ("folder.fill" without a symbol name) at semibold weight.
RowIcon categoryIcon(const SidebarCategory &category, const QString &iconPath,
                     const ImageLoads &loads);
// The icon of a folder: its image, else the folder's own icon when nothing is set, else
// a symbol in its tint or the accent colour.
RowIcon directoryIcon(const Core::RegisteredDirectory &directory, const QString &iconPath,
                      const ImageLoads &loads);

} // namespace Sidebar
