// The title of a proposed name: the line most like a heading, made fit for a file name.

#include "tools/title_extraction.h"

#include "testsupport/test_main.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Repeats one character count times; the default letter is 字.
QString letters(int count, QChar letter = u'字')
{
    return QString(count, letter);
}

} // namespace

class TestTitleExtraction : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sanitizeTitle_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // Colon and slash each become an underscore; the space after the colon stays.
        QTest::newRow("colon and slash replaced") << u"Report: 2024/Q1"_s << u"Report_ 2024_Q1"_s;
        QTest::newRow("backslash and NUL replaced") << u"a\\b\0c"_s << u"a_b_c"_s;
        // Tab and U+0001 are dropped, while DEL, U+007F, is kept.
        QTest::newRow("controls dropped, DEL kept") << u"a\tb\u007Fc\u0001"_s << u"ab\u007Fc"_s;
        QTest::newRow("brackets trimmed") << u"【請求書】"_s << u"請求書"_s;
        QTest::newRow("bullets and spaces trimmed") << u"■ Invoice ■"_s << u"Invoice"_s;
        // Both slashes become underscores, and underscores at the edges are then trimmed, leaving
        // "etc".
        QTest::newRow("underscore from a slash at the edge") << u"/etc/"_s << u"etc"_s;
        QTest::newRow("no-break space uncovered by the trim")
            << u"■\u00A0Invoice\u00A0■"_s << u"Invoice"_s;
        QTest::newRow("ideographic space") << u"\u3000「見積書」\u3000"_s << u"見積書"_s;
        // U+25A0 with a combining accent forms one character, so it is not trimmed as a bullet.
        QTest::newRow("a bullet with an accent is a character of its own")
            << u"\u25A0\u0301Title"_s << u"\u25A0\u0301Title"_s;
        // The cut leaves 39 "a" plus a space, and the trailing space is trimmed away.
        QTest::newRow("cut at 40, space at the cut trimmed")
            << QString(39, u'a') + u" bcdefghij"_s << QString(39, u'a');
        // "e" plus U+0301 counts as one character, so 40 characters are 41 code units and "yz" is
        // cut off.
        QTest::newRow("40 characters counted as the user sees them")
            << QString(40, u'x').replace(0, 1, u"e\u0301"_s) + u"yz"_s
            << QString(40, u'x').replace(0, 1, u"e\u0301"_s);
        QTest::newRow("only trim characters") << u"■■ -- ■■"_s << QString();
    }
    void sanitizeTitle()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(Tools::sanitizeTitle(line), expected);
    }

    // A null expected value means extractTitle returns no title.
    void extractTitle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // null: none
        const QString paragraph = QString(60, u'文');
        // The line ending in 御中 wins over the date, the title word and a 60-character paragraph.
        QTest::newRow("addressee beats title and paragraph")
            << u"2024/04/01\n請求書\n株式会社サンプル御中\n"_s + paragraph
            << u"株式会社サンプル御中"_s;
        // On equal length, the earlier line wins.
        QTest::newRow("earlier of two 24-letter lines")
            << letters(24, u'a') + u"\n"_s + letters(24, u'b') << letters(24, u'a');
        // A 25-character first line wins over a 24-character line further down.
        QTest::newRow("25 at the top beats 24 third")
            << letters(25, u'a') + u"\nxx\nyy\n"_s + letters(24, u'b') << letters(25, u'a');
        QTest::newRow("numbers, dates and amounts only")
            << u"2024/04/01\n¥12,000\n100"_s << QString();
        QTest::newRow("single character never qualifies") << u"様"_s << QString();
        // Letters are 3 of 8 characters, 0.375, so the line fails. In the next row "ab123" has 2
        // of 5, exactly 0.4, which passes.
        QTest::newRow("share below 0.4") << u"abc12345"_s << QString();
        QTest::newRow("share of exactly 0.4") << u"ab123"_s << u"ab123"_s;
        QTest::newRow("CRLF lines") << u"\r\nTitle line\r\n"_s << u"Title line"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank lines") << u"\n \n\u3000\n"_s << QString();
    }
    void extractTitle()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The 20 is the limit on how many qualifying lines are considered.
        const std::optional<QString> title = Tools::extractTitle(text, 20);
        QCOMPARE(title.has_value(), !expected.isNull());
        if (title)
            QCOMPARE(*title, expected);
    }

    // The limit counts qualifying lines: unqualified lines in between do not use it up,
    // and the 21st qualifying line is never chosen.
    void onlyTheFirstQualifyingLinesCount()
    {
        // Twenty "ab" lines qualify, while "12" lines are numbers only and do not. This makes the
        // 24-letter line the 21st qualifying line. With a limit of 20 the first "ab" wins; with 21
        // the long line is reached.
        QStringList lines;
        for (int i = 0; i < 20; ++i)
            lines << u"ab"_s << u"12"_s;
        lines << letters(24, u'z');
        QCOMPARE(Tools::extractTitle(lines.join(u'\n'), 20), u"ab"_s);
        QCOMPARE(Tools::extractTitle(lines.join(u'\n'), 21), letters(24, u'z'));
    }
};

VEL_TEST_MAIN_CORE(TestTitleExtraction)
#include "test_title_extraction.moc"
