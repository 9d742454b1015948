#include "tools/date_finding.h"

#include "rename_unicode.h"

#include <algorithm>
#include <array>

namespace Tools {
namespace {

// The earliest year a document date is believed from.
constexpr int earliestYear = 1900;

struct Era
{
    const char16_t *name;
    int yearOffset;               // added to the era's year
    std::optional<int> firstYear; // the year of its 元年; none where it is not recognised
};

// Eras before 昭和 are not recognised, and 昭和 has no first-year form.
constexpr std::array<Era, 3> eras = {{
    {u"令和", 2018, 2019},
    {u"平成", 1988, 1989},
    {u"昭和", 1925, std::nullopt},
}};

// A date found at a place in the text, and in which pass, so that matches at the same
// place keep the order of the passes.
struct PlacedDate
{
    qsizetype position;
    FoundDate date;
};

// Only ASCII digits make a number: the patterns' \d also matches other scripts' digits,
// and those give no date.
std::optional<int> asciiNumber(const std::optional<QString> &group)
{
    if (!group || group->isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : *group) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Adds a date for every match of `pattern`: `make` turns the converted groups into it.
template <typename Make>
void collect(const QString &pattern, const QString &text, int groupCount, Make make,
             QList<PlacedDate> &dates)
{
    RenameUnicode::forEachMatch(pattern, text, [&](const RenameUnicode::RegexMatch &match) {
        std::array<int, 3> numbers{};
        for (int i = 0; i < groupCount; ++i) {
            const auto number = asciiNumber(match.groups.value(i));
            if (!number)
                return;
            numbers[size_t(i)] = *number;
        }
        dates.append(PlacedDate{match.position, make(numbers)});
    });
}

} // namespace

QList<FoundDate> findDateMatches(const QString &text)
{
    QList<PlacedDate> dates;
    collect(
        QStringLiteral(u"(\\d{4})\\s*[年/\\-\\.]\\s*(\\d{1,2})\\s*[月/\\-\\.]\\s*(\\d{1,2})"), text,
        3,
        [](const auto &n) {
            return FoundDate{n[0], n[1], n[2]};
        },
        dates);
    for (const Era &era : eras)
        collect(
            QString::fromUtf16(era.name) +
                QStringLiteral(u"\\s*(\\d{1,2})\\s*年\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日"),
            text, 3,
            [&](const auto &n) {
                return FoundDate{era.yearOffset + n[0], n[1], n[2]};
            },
            dates);
    for (const Era &era : eras)
        if (era.firstYear)
            collect(
                QString::fromUtf16(era.name) +
                    QStringLiteral(u"\\s*元\\s*年\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日"),
                text, 2,
                [&](const auto &n) {
                    return FoundDate{*era.firstYear, n[0], n[1]};
                },
                dates);
    collect(
        QStringLiteral(u"(?<!\\d)(20\\d{2}|19\\d{2})(\\d{2})(\\d{2})(?!\\d)"), text, 3,
        [](const auto &n) {
            return FoundDate{n[0], n[1], n[2]};
        },
        dates);

    std::stable_sort(dates.begin(), dates.end(), [](const PlacedDate &a, const PlacedDate &b) {
        return a.position < b.position;
    });
    QList<FoundDate> result;
    result.reserve(dates.size());
    for (const PlacedDate &placed : dates)
        result.append(placed.date);
    return result;
}

std::optional<QDateTime> firstPlausibleDate(const QString &text, const QDateTime &now,
                                            const QTimeZone &zone)
{
    // A day is accepted while its start is not later than this instant a year ahead, that
    // is up to and including the same day of next year.
    const QDate latest = now.toTimeZone(zone).date().addYears(1);
    for (const FoundDate &found : findDateMatches(text)) {
        // An impossible day (30 February, month 13, day 0) is no date at all.
        const QDate date(found.year, found.month, found.day);
        if (!date.isValid() || found.year < earliestYear || date > latest)
            continue;
        return date.startOfDay(zone);
    }
    return std::nullopt;
}

QString formatDate(const QDateTime &instant, const QTimeZone &zone)
{
    const QDate date = instant.toTimeZone(zone).date();
    return QStringLiteral("%1%2%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace Tools
