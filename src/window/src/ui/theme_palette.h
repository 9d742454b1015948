#pragma once

#include "core/app_theme.h"

#include <QPalette>

namespace Window::Ui {

// The application palette for a theme choice: a preset forces a dark or light palette
// in its own colours with its accent; "system" keeps the style's standard palette, or
// a neutral dark one when the desktop prefers dark.
QPalette themePalette(Core::AppTheme::Appearance appearance,
                      const std::optional<Core::ThemePreset> &preset, bool desktopPrefersDark,
                      const QPalette &standard);

} // namespace Window::Ui
