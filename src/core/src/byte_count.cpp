#include "core/byte_count.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"

#include <array>

namespace Core {
namespace {

using UnitNames = std::array<const char16_t *, 6>;

// Languages that write units in their own script write these too; every other
// language writes the Latin abbreviations, as their desktops do.
const UnitNames &unitNames(const QLocale &locale)
{
    static constexpr UnitNames latin{u"KB", u"MB", u"GB", u"TB", u"PB", u"EB"};
    static constexpr UnitNames russian{u"КБ", u"МБ", u"ГБ", u"ТБ", u"ПБ", u"ЭБ"};
    static constexpr UnitNames ukrainian{u"КБ", u"МБ", u"ГБ", u"ТБ", u"ПБ", u"ЕБ"};
    static constexpr UnitNames arabic{u"كيلوبايت", u"ميغابايت", u"غيغابايت",
                                      u"تيرابايت", u"بيتابايت", u"إكسابايت"};
    switch (locale.language()) {
    case QLocale::Russian:
        return russian;
    case QLocale::Ukrainian:
        return ukrainian;
    case QLocale::Arabic:
        return arabic;
    default:
        return latin;
    }
}

QString sizeText(qint64 bytes, const QLocale &locale)
{
    if (bytes < 1000)
        return fillPlaceholders(Detail::countedPattern(QStringLiteral("{0} バイト"),
                                                       QStringLiteral("{0} byte"),
                                                       QStringLiteral("{0} bytes"), double(bytes)),
                                {locale.toString(bytes)});
    const UnitNames &units = unitNames(locale);
    double value = double(bytes) / 1000.0;
    size_t unit = 0;
    while (value >= (unit == 0 ? 999.5 : 999.95) && unit + 1 < units.size()) {
        value /= 1000.0;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : 1;
    return locale.toString(value, 'f', decimals) + QLatin1Char(' ') +
           QString::fromUtf16(units[unit]);
}

} // namespace

QString formatByteCount(qint64 bytes, const QLocale &locale)
{
    // A size is one piece with its unit wherever it stands, in a sentence or a cell.
    return isolatedText(sizeText(bytes, locale));
}

} // namespace Core
