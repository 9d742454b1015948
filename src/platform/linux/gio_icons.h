#pragma once

#include "gio_library.h"

#include <QIcon>

namespace Platform {

// An icon as GIO describes it: names to look up in the theme, or a file. Null when
// none of the names is in the theme or the file is missing.
QIcon iconOfGIcon(const GioFunctions &g, GIcon *icon);
// The icon of an application, which the call takes over (null is taken too).
QIcon takeApplicationIcon(const GioFunctions &g, GAppInfo *info);

} // namespace Platform
