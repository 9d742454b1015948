#pragma once

#include <QLocale>
#include <QString>

namespace Core {

// The one way sizes are shown: decimal units (1 kB is 1000 bytes) as file managers
// show file sizes, whole kilobytes and one decimal from megabytes on, with the digits
// and separators of the locale.
QString formatByteCount(qint64 bytes, const QLocale &locale = QLocale());

} // namespace Core
