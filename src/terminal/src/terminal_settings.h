#pragma once

#include "core/user_defaults.h"

#include <QString>

// The terminal's own stored settings, each declared once with its key and default.
namespace Terminal::Settings {

inline const QString systemFontFamily = QStringLiteral("__system__");
inline const QString systemThemeId = QStringLiteral("__system__");

inline const Core::Setting<QString> fontFamily{"terminalFontFamily", systemFontFamily};
inline const Core::Setting<double> fontSize{"terminalFontSize", 13.0};
inline const Core::Setting<double> lineSpacing{"terminalLineSpacing", 1.0};
inline const Core::Setting<bool> cursorBlink{"terminalCursorBlink", false};
inline const Core::Setting<QString> themeId{"terminalThemeID", systemThemeId};
// A value that is not a Boolean counts as true.
inline const Core::Setting<bool> autoASCII{"terminalAutoASCII", true};
// "enterSends" or "shiftEnterSends"; anything else acts as "enterSends".
inline const Core::Setting<QString> sendKey{"terminalSendKey", QStringLiteral("enterSends")};

} // namespace Terminal::Settings
