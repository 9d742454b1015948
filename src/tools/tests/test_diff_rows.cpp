// The rows of a text diff hand the painter only what shows of a line, at the right
// columns, however long the line; clicks find their character and copies take the
// text between two places.

#include "tools/diff_rows.h"

#include "testsupport/test_main.h"

#include <QTest>

using namespace Tools;

namespace {

// The runs as "column:text" items, for comparing whole lists at a glance.
QStringList shown(const QList<TextRun> &runs)
{
    QStringList items;
    for (const TextRun &run : runs)
        items.append(QString::number(run.column) + QLatin1Char(':') + run.text);
    return items;
}

QList<TextRun> runsOf(const QString &line, qint64 first, qint64 count)
{
    return TextColumns(line).runs(line, first, count);
}

} // namespace

class TestDiffRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runs_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<qint64>("columns");
        const auto row = [](const char *name, const QString &line, qint64 first, qint64 count,
                            const QStringList &expected, qint64 columns) {
            QTest::newRow(name) << line << first << count << expected << columns;
        };
        row("narrow characters run together", QStringLiteral("abcdef"), 1, 3,
            {QStringLiteral("1:bcd")}, 6);
        row("wide characters stand at their own columns", QStringLiteral("日本語abc"), 0, 20,
            {QStringLiteral("0:日"), QStringLiteral("2:本"), QStringLiteral("4:語"),
             QStringLiteral("6:abc")},
            9);
        row("a wide character cut at the left edge is still drawn", QStringLiteral("日本x"), 1, 2,
            {QStringLiteral("0:日"), QStringLiteral("2:本")}, 5);
        row("a tab runs to the next multiple of eight", QStringLiteral("ab\tc\td"), 0, 20,
            {QStringLiteral("0:ab"), QStringLiteral("8:c"), QStringLiteral("16:d")}, 17);
        row("a combining mark rides on its letter", QStringLiteral("e\u0301x"), 0, 5,
            {QStringLiteral("0:e\u0301x")}, 2);
        row("control characters take no room", QStringLiteral("a\rb\r"), 0, 5,
            {QStringLiteral("0:ab")}, 2);
        row("an emoji beyond the basic plane is wide", QStringLiteral("😀x"), 0, 5,
            {QStringLiteral("0:😀"), QStringLiteral("2:x")}, 3);
        row("past the end shows nothing", QStringLiteral("abc"), 10, 5, {}, 3);
        // Far into long lines, the kept columns are found and walked from.
        QString wide(100000, QChar(0x3042));
        wide += QStringLiteral("END");
        row("deep into a long line of wide characters", wide, 200000, 10,
            {QStringLiteral("200000:END")}, 200003);
        QString mixed;
        for (int i = 0; i < 20000; ++i)
            mixed += QStringLiteral("a\t日\t");
        row("deep into a long line of tabs and wide characters", mixed, 16 * 19999, 12,
            {QStringLiteral("319984:a"), QStringLiteral("319992:日")}, 320000);
    }

    void runs()
    {
        QFETCH(QString, line);
        QFETCH(qint64, first);
        QFETCH(qint64, count);
        QFETCH(QStringList, expected);
        QFETCH(qint64, columns);
        QCOMPARE(shown(runsOf(line, first, count)), expected);
        QCOMPARE(TextColumns(line).count(), columns);
    }

    // What is drawn of a line of two million characters is what fits, from where the
    // view has scrolled to, not the line.
    void longLineHandsOnlyWhatShows()
    {
        QString line;
        line.reserve(2000000);
        for (int i = 0; line.size() < 2000000; ++i)
            line += QString::number(i % 10);
        const TextColumns columns(line);
        const QList<TextRun> runs = columns.runs(line, 1234567, 80);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].column, 1234567);
        QCOMPARE(runs[0].text, line.mid(1234567, 80));
        QCOMPARE(columns.columnAt(line, 1999999), 1999999);
        QCOMPARE(columns.indexAt(line, 1999999.4), 1999999);
    }

    // A click finds the place between characters nearest to it, and back again, on
    // long lines and short ones.
    void placesAndColumnsAgree()
    {
        QString line;
        for (int i = 0; i < 3000; ++i)
            line += QStringLiteral("ab日\tc\u0301\t");
        const TextColumns columns(line);
        // Each piece is a, b, a wide character, a tab to the next stop, c with a mark
        // and a tab: sixteen columns.
        for (const qsizetype piece : {0, 1, 1499, 2999}) {
            const qsizetype at = piece * 7;
            const qint64 column = piece * 16;
            QCOMPARE(columns.columnAt(line, at), column);
            QCOMPARE(columns.columnAt(line, at + 2), column + 2);
            QCOMPARE(columns.columnAt(line, at + 4), column + 8);
            QCOMPARE(columns.columnAt(line, at + 5), column + 8);
            QCOMPARE(columns.indexAt(line, qreal(column) + 2.9), at + 2);
            QCOMPARE(columns.indexAt(line, qreal(column) + 3.1), at + 3);
            QCOMPARE(columns.indexAt(line, qreal(column) + 8.7), at + 6);
        }
        QCOMPARE(columns.indexAt(line, 1e12), line.size());
        QCOMPARE(columns.columnAt(line, line.size()), columns.count());
    }

    void selectionAndCopies()
    {
        const DiffRows rows({{0, DiffLineKind::Common, QStringLiteral("alpha beta")},
                             {1, DiffLineKind::Removed, QStringLiteral("日本")},
                             {2, DiffLineKind::Added, QString()},
                             {3, DiffLineKind::Added, QStringLiteral("gamma")}});
        QCOMPARE(rows.widestColumns(), 10);
        const DiffTextPoint start{0, 6};
        const DiffTextPoint end{3, 2};
        // Copies go either way round, and lines are joined by line feeds.
        QCOMPARE(rows.text(start, end), QStringLiteral("beta\n日本\n\nga"));
        QCOMPARE(rows.text(end, start), rows.text(start, end));
        QCOMPARE(rows.text({}, rows.end()), QStringLiteral("alpha beta\n日本\n\ngamma"));
        QCOMPARE(rows.text(start, start), QString());
        // A line crossed to its end covers its line feed too.
        using Columns = std::optional<std::pair<qint64, qint64>>;
        QCOMPARE(rows.selectedColumns(start, end, 0), Columns({6, 11}));
        QCOMPARE(rows.selectedColumns(end, start, 1), Columns({0, 5}));
        QCOMPARE(rows.selectedColumns(start, end, 2), Columns({0, 1}));
        QCOMPARE(rows.selectedColumns(start, end, 3), Columns({0, 2}));
        QCOMPARE(rows.selectedColumns({0, 1}, {0, 3}, 1), Columns());
        QCOMPARE(rows.pointAt(1, 3.2), (DiffTextPoint{1, 2}));
        QCOMPARE(rows.pointAt(99, 1), (DiffTextPoint{3, 1}));
        QCOMPARE(rows.wordAt({0, 8}), (std::pair{DiffTextPoint{0, 6}, DiffTextPoint{0, 10}}));
        QCOMPARE(rows.wordAt({0, 5}), (std::pair{DiffTextPoint{0, 5}, DiffTextPoint{0, 6}}));
    }

    // Rows let go on a worker give back the pages of their long texts first; a text
    // or a list that something else still holds (a copy under way) keeps its
    // characters.
    void releasingKeepsTextsHeldElsewhere()
    {
        const QString longText(12 << 20, QLatin1Char('y'));
        const QList<DiffLine> lines{{0, DiffLineKind::Removed, longText},
                                    {1, DiffLineKind::Added, QString(longText.size(), u'z')}};
        DiffRows::releaseGradually(DiffRows(lines));
        QVERIFY(lines[1].text.count(u'z') == lines[1].text.size());
        QList<DiffLine> own{{0, DiffLineKind::Removed, longText}};
        DiffRows::releaseGradually(DiffRows(std::move(own)));
        QVERIFY(longText.count(u'y') == longText.size());
    }
};

VEL_TEST_MAIN_CORE(TestDiffRows)
#include "test_diff_rows.moc"
