// The date of a proposed name: the first plausible date of the document, in western,
// era, first-year and compact forms.

#include "tools/date_finding.h"

#include "testsupport/test_main.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone findingTokyo("Asia/Tokyo");
const QTimeZone newYork("America/New_York");
// Midday in Tokyo on 15 June 2024.
const QDateTime june2024(QDate(2024, 6, 15), QTime(3, 0), QTimeZone::utc());

} // namespace

class TestDateFinding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(findingTokyo.isValid());
        QVERIFY(newYork.isValid());
    }

    void firstPlausibleDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // invalid: none
        QTest::newRow("era first in text order")
            << u"発行日 令和6年4月1日\n支払期限 2023/12/31"_s << QDate(2024, 4, 1);
        QTest::newRow("western first in text order")
            << u"2023/12/31 と 令和6年4月1日"_s << QDate(2023, 12, 31);
        QTest::newRow("western with 年月日") << u"2024年1月15日"_s << QDate(2024, 1, 15);
        QTest::newRow("mixed separators") << u"2024/1月15"_s << QDate(2024, 1, 15);
        QTest::newRow("dashes") << u"on 2024-01-05."_s << QDate(2024, 1, 5);
        QTest::newRow("dots") << u"2024.1.15"_s << QDate(2024, 1, 15);
        QTest::newRow("spaces") << u"2024 年 1 月 15 日"_s << QDate(2024, 1, 15);
        QTest::newRow("ideographic spaces")
            << u"2024\u3000年\u30001\u3000月\u300015日"_s << QDate(2024, 1, 15);
        QTest::newRow("平成31") << u"平成31年4月30日"_s << QDate(2019, 4, 30);
        QTest::newRow("平成元年") << u"平成元年1月8日"_s << QDate(1989, 1, 8);
        QTest::newRow("令和元年") << u"令和元年5月1日"_s << QDate(2019, 5, 1);
        QTest::newRow("昭和 has no first year") << u"昭和元年12月25日"_s << QDate();
        QTest::newRow("昭和64") << u"昭和64年1月7日"_s << QDate(1989, 1, 7);
        QTest::newRow("大正 not recognised") << u"大正15年1月1日"_s << QDate();
        QTest::newRow("impossible compact day, next match tried")
            << u"20240230 then 20240229"_s << QDate(2024, 2, 29);
        QTest::newRow("nine digits give nothing") << u"No. 120240115"_s << QDate();
        QTest::newRow("compact after a space") << u"ID 19991231"_s << QDate(1999, 12, 31);
        QTest::newRow("before 1900") << u"1899/12/31"_s << QDate();
        QTest::newRow("1900 accepted") << u"1900/1/1"_s << QDate(1900, 1, 1);
        QTest::newRow("month 13, day 0, day 32") << u"2024/13/1 2024/1/0 2024/1/32"_s << QDate();
        QTest::newRow("full-width digits give nothing") << u"２０２４年１月１５日"_s << QDate();
        QTest::newRow("five digits match on their last four, too late")
            << u"12345/6/7"_s << QDate();
        QTest::newRow("exactly one year ahead") << u"2025/6/15"_s << QDate(2025, 6, 15);
        QTest::newRow("a day more than a year ahead") << u"2025/6/16"_s << QDate();
        QTest::newRow("no date") << u"請求書\n株式会社サンプル"_s << QDate();
    }
    void firstPlausibleDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const auto found = Tools::firstPlausibleDate(text, june2024, findingTokyo);
        QCOMPARE(found.has_value(), expected.isValid());
        if (found) {
            QCOMPARE(*found, expected.startOfDay(findingTokyo));
            QCOMPARE(found->toTimeZone(findingTokyo).date(), expected);
        }
    }

    // Matches at one place keep the order of the passes: "20240115" is both nothing
    // western and a compact date; 令和 dates sit where their era name starts.
    void matchesComeInTextOrder()
    {
        const QList<Tools::FoundDate> dates =
            Tools::findDateMatches(u"x 20240230 令和2年3月4日 2024/5/6"_s);
        QCOMPARE(dates, (QList<Tools::FoundDate>{{2024, 2, 30}, {2020, 3, 4}, {2024, 5, 6}}));
        QCOMPARE(Tools::findDateMatches(u"令和0年1月2日"_s),
                 (QList<Tools::FoundDate>{{2018, 1, 2}}));
    }

    // The year ahead is counted from the day it is where the user is: at 20:00 UTC on
    // 30 June it is already 1 July in Tokyo but still 30 June in New York.
    void theYearAheadFollowsTheTimeZone()
    {
        const QDateTime now(QDate(2024, 6, 30), QTime(20, 0), QTimeZone::utc());
        const QString text = u"2025/7/1"_s;
        QCOMPARE(Tools::firstPlausibleDate(text, now, findingTokyo),
                 std::optional(QDate(2025, 7, 1).startOfDay(findingTokyo)));
        QCOMPARE(Tools::firstPlausibleDate(text, now, newYork), std::nullopt);
        QCOMPARE(Tools::firstPlausibleDate(u"2025/6/30"_s, now, newYork),
                 std::optional(QDate(2025, 6, 30).startOfDay(newYork)));
    }

    // From 29 February the year ahead ends on 28 February: a day that does not exist
    // next year is not rounded up into March.
    void theYearAheadFromLeapDay()
    {
        const QDateTime leapDay(QDate(2024, 2, 29), QTime(12, 0), findingTokyo);
        QVERIFY(Tools::firstPlausibleDate(u"2025/2/28"_s, leapDay, findingTokyo));
        QVERIFY(!Tools::firstPlausibleDate(u"2025/3/1"_s, leapDay, findingTokyo));
    }

    void formatDateWritesTheDayInTheZone()
    {
        QCOMPARE(Tools::formatDate(QDate(2024, 1, 5).startOfDay(findingTokyo), findingTokyo),
                 u"20240105"_s);
        // One instant, two days.
        const QDateTime instant(QDate(2024, 1, 5), QTime(20, 0), QTimeZone::utc());
        QCOMPARE(Tools::formatDate(instant, findingTokyo), u"20240106"_s);
        QCOMPARE(Tools::formatDate(instant, newYork), u"20240105"_s);
        QCOMPARE(Tools::formatDate(QDate(987, 3, 4).startOfDay(findingTokyo), findingTokyo),
                 u"09870304"_s);
    }
};

VEL_TEST_MAIN_CORE(TestDateFinding)
#include "test_date_finding.moc"
