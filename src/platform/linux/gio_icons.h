#pragma once

#include <gio/gio.h>

#include <QIcon>

namespace Platform {

// An icon as GIO describes it: names to look up in the theme, or a file. Null when
// none of the names is in the theme or the file is missing.
QIcon iconOfGIcon(GIcon *icon);
// The icon of an application, which the call takes over (null is taken too).
QIcon takeApplicationIcon(GAppInfo *info);

} // namespace Platform
