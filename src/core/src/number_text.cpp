/*
 * Formats numbers in the interface locale with group separators left out, so 1234567 reads as one
 * run of digits.
 */
#include "core/number_text.h"

#include "core/interface_locale.h"

#include <QLocale>

namespace Core {
namespace {

QLocale ungroupedLocale()
{
    QLocale locale = interfaceLocale();
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

QString numberText(qint64 value)
{
    return ungroupedLocale().toString(value);
}

QString decimalText(double value)
{
    // The shortest form that reads back to the same double, such as "0.1" rather than a long
    // expansion.
    return ungroupedLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

QString percentText(qint64 percent)
{
    const QLocale locale = ungroupedLocale();
    return locale.toString(percent) + locale.percent();
}

} // namespace Core
