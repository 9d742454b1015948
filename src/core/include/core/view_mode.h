#pragma once

#include <QString>

#include <array>
#include <optional>

namespace Core {

// How a browser shows a folder. The stored setting "viewMode" holds the raw value.
enum class ViewMode
{
    Icon,
    List,
    Column,
    Gallery
};

inline constexpr std::array<ViewMode, 4> allViewModes{ViewMode::Icon, ViewMode::List,
                                                      ViewMode::Column, ViewMode::Gallery};

// "icon", "list", "column", "gallery".
QString rawValue(ViewMode mode);
// Exactly one of the four raw values, else none.
std::optional<ViewMode> viewMode(const QString &rawValue);
// The mode's title in the interface language ("Icons", "List", "Columns", "Gallery").
QString title(ViewMode mode);

} // namespace Core
