#include "core/byte_count.h"

#include "core/localized_text.h"

#include <array>

namespace Core {

QString formatByteCount(qint64 bytes, const QLocale &locale)
{
    if (bytes < 1000)
        return fillPlaceholders(Detail::countedPattern(QStringLiteral("{0} バイト"),
                                                       QStringLiteral("{0} byte"),
                                                       QStringLiteral("{0} bytes"), double(bytes)),
                                {locale.toString(bytes)});
    static constexpr std::array units{"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1000.0;
    size_t unit = 0;
    while (value >= (unit == 0 ? 999.5 : 999.95) && unit + 1 < units.size()) {
        value /= 1000.0;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : 1;
    return locale.toString(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

} // namespace Core
