#pragma once

#include "core/interface_locale.h"

#include <QLocale>
#include <QString>

namespace Core {

// The one way sizes are shown: decimal units (1 kB is 1000 bytes) as file managers
// show file sizes, whole kilobytes and one decimal from megabytes on, with the digits
// and separators of the locale (by default the interface language's).
QString formatByteCount(qint64 bytes, const QLocale &locale = interfaceLocale());

} // namespace Core
