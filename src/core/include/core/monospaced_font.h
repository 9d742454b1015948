#pragma once

#include <QFont>

namespace Core {

// The font of the terminal and of the one-letter badges: the desktop's fixed-width
// font when its characters really are all one width, else the first installed family
// whose characters are. Decided by measuring, since the font configuration reports some
// monospaced families (Noto Sans Mono) as proportional and Qt believes it. Needs a
// running QGuiApplication.
QFont monospacedFont();

// Whether narrow and wide characters, plain and bold, advance by the same width.
bool isMonospaced(const QFont &font);

} // namespace Core
