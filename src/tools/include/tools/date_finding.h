#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace Tools {

// A date as a document writes it: year, month and day, not yet known to be a real day.
struct FoundDate
{
    int year = 0;
    int month = 0;
    int day = 0;

    bool operator==(const FoundDate &) const = default;
};

// Every date-like match of the text, in text order: western dates (2024/1/15,
// 2024-01-15, 2024年1月15日), dates of the eras 令和, 平成 and 昭和, the first years
// (元年) of 令和 and 平成, and eight-digit dates (20240115). Digits of other scripts
// match the patterns but give no date. Matches that start at the same place keep that
// order of kinds.
QList<FoundDate> findDateMatches(const QString &text);

// The first found date that is a real calendar day from 1900 on and not later than one
// year after `now` (a day one year ahead counts; from 29 February it is 28 February of
// the next year): the start of that day in `zone`. None when there is no such date.
std::optional<QDateTime> firstPlausibleDate(const QString &text, const QDateTime &now,
                                            const QTimeZone &zone = QTimeZone::systemTimeZone());

// The day of the instant in `zone` as eight digits, year, month and day ("20240105").
QString formatDate(const QDateTime &instant, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace Tools
