// The three rules of batch renaming, one table each, and how names split.

#include "tools/batch_rename_rules.h"

#include "testsupport/test_main.h"

#include <QTest>

using namespace Qt::StringLiterals;
namespace BatchRename = Tools::BatchRename;

// Checks the rule functions of BatchRename on their own, one data table per rule: split and join,
// numbered names, find and replace, and regular expressions.
class TestBatchRenameRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // No character of a name is lost by splitting and joining again.
    void splitKeepsEveryCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("extension");
        // Only the last dot splits, so "tar" stays in the stem.
        QTest::newRow("last extension") << u"archive.tar.gz"_s << u"archive.tar"_s << u"gz"_s;
        QTest::newRow("none") << u"notes"_s << u"notes"_s << QString();
        // A dot at the very start or at the very end makes no extension, so the stem keeps the
        // whole name.
        QTest::newRow("leading dot only") << u".profile"_s << u".profile"_s << QString();
        QTest::newRow("trailing dot") << u"name."_s << u"name."_s << QString();
        QTest::newRow("leading dot and extension")
            << u".config.json"_s << u".config"_s << u"json"_s;
        // In "..x" the last dot is at index 1, not the start, so the stem is "." and the extension
        // "x".
        QTest::newRow("dot and dot") << u"..x"_s << u"."_s << u"x"_s;
    }
    void splitKeepsEveryCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QFETCH(QString, extension);
        const BatchRename::NameParts parts = BatchRename::split(name);
        QCOMPARE(parts.stem, stem);
        QCOMPARE(parts.extension, extension);
        // Joining the parts must rebuild the name exactly, whatever split decided.
        QCOMPARE(BatchRename::join(parts.stem, parts.extension), name);
    }

    void numbering_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("base");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("extensions kept, none added")
            << QStringList{u"a.txt"_s, u"b.jpg"_s, u"notes"_s} << u"File"_s << qint64(1)
            << QStringList{u"File 1.txt"_s, u"File 2.jpg"_s, u"File 3"_s};
        // The stem "archive.tar" is replaced as a whole, so "tar" is dropped and only "gz"
        // survives.
        QTest::newRow("only the last extension") << QStringList{u"archive.tar.gz"_s} << u"File"_s
                                                 << qint64(1) << QStringList{u"File 1.gz"_s};
        // No padding: numbers go 9999, 10000, 10001 without leading zeros or a width limit.
        QTest::newRow("unpadded past four digits")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << u"x"_s << qint64(9999)
            << QStringList{u"x 9999"_s, u"x 10000"_s, u"x 10001"_s};
        // The base is not trimmed: " Day " plus the separating space plus 5 gives " Day  5.txt"
        // with two spaces.
        QTest::newRow("base as typed")
            << QStringList{u"a.txt"_s, u"b.txt"_s} << u" Day "_s << qint64(5)
            << QStringList{u" Day  5.txt"_s, u" Day  6.txt"_s};
        // Neither ".profile" nor "name." has an extension, so their numbered names get none.
        QTest::newRow("dot names have no extension")
            << QStringList{u".profile"_s, u"name."_s} << u"File"_s << qint64(1)
            << QStringList{u"File 1"_s, u"File 2"_s};
    }
    void numbering()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, base);
        QFETCH(qint64, start);
        QFETCH(QStringList, expected);
        QCOMPARE(BatchRename::numberedNames(names, base, start), expected);
    }

    void findAndReplace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inside the stem")
            << u"archive.tar.gz"_s << u"tar"_s << u"zip"_s << u"archive.zip.gz"_s;
        // Only the stem is searched: "txt.txt" has the stem "txt", which becomes "md", and the
        // extension "txt" stays.
        QTest::newRow("never the extension") << u"txt.txt"_s << u"txt"_s << u"md"_s << u"md.txt"_s;
        // Removing "a" leaves an empty stem, so the original stem is kept rather than a name of
        // only ".txt".
        QTest::newRow("empty result keeps the stem")
            << u"a.txt"_s << u"a"_s << QString() << u"a.txt"_s;
        // Matches are taken left to right without overlap: "aa" in "aaa" is replaced once, and the
        // leftover "a" follows the "b".
        QTest::newRow("left to right, no overlaps") << u"aaa"_s << u"aa"_s << u"b"_s << u"ba"_s;
        // Matching is case sensitive, so "a" does not find "A".
        QTest::newRow("case counts") << u"Abc"_s << u"a"_s << u"x"_s << u"Abc"_s;
        // An empty find text changes nothing.
        QTest::newRow("empty find") << u"abc"_s << QString() << u"x"_s << u"abc"_s;
        // Matching treats the precomposed é and e followed by U+0301 as the same letter, in both
        // directions.
        QTest::newRow("precomposed finds decomposed")
            << u"Cafe\u0301 menu.txt"_s << u"Caf\u00e9"_s << u"Bar"_s << u"Bar menu.txt"_s;
        QTest::newRow("decomposed finds precomposed")
            << u"Caf\u00e9.txt"_s << u"Cafe\u0301"_s << u"Bar"_s << u"Bar.txt"_s;
        // The "e" that carries a combining accent belongs to one letter, so "e" alone does not
        // match it.
        QTest::newRow("no half of a combined letter")
            << u"Cafe\u0301.txt"_s << u"e"_s << u"o"_s << u"Cafe\u0301.txt"_s;
        // Text outside the match keeps its stored decomposed form rather than being normalized.
        QTest::newRow("outside the combined letter kept as stored")
            << u"e\u0301-e\u0301"_s << u"-"_s << u"+"_s << u"e\u0301+e\u0301"_s;
        // ".profile" is all stem, so "pro" is found in it and removed.
        QTest::newRow("dot name") << u".profile"_s << u"pro"_s << QString() << u".file"_s;
        // The trailing dot belongs to the stem and can itself be replaced.
        QTest::newRow("trailing dot is stem") << u"name."_s << u"."_s << u"_"_s << u"name_"_s;
        QTest::newRow("space") << u"a b c.txt"_s << u" "_s << u"_"_s << u"a_b_c.txt"_s;
    }
    void findAndReplace()
    {
        QFETCH(QString, name);
        QFETCH(QString, find);
        QFETCH(QString, replace);
        QFETCH(QString, expected);
        QCOMPARE(BatchRename::findReplaceNames({name}, find, replace), QStringList{expected});
    }

    void regularExpression_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected"); // empty: the rule is refused
        QTest::newRow("group") << u"IMG_0042.jpg"_s << u"(\\d+)"_s << u"No. $1"_s
                               << u"IMG_No. 0042.jpg"_s;
        // "^" matches the empty text at the start, so the replacement is inserted before the stem.
        QTest::newRow("prefix") << u"a.txt"_s << u"^"_s << u"x"_s << u"xa.txt"_s;
        // Every match is replaced, not only the first.
        QTest::newRow("every match") << u"a1b2"_s << u"\\d"_s << u"#"_s << u"a#b#"_s;
        QTest::newRow("whole match") << u"ab"_s << u"b"_s << u"[$0]"_s << u"a[b]"_s;
        // A backslash makes the "$" literal, so "$1" appears as text.
        QTest::newRow("escaped dollar") << u"ab"_s << u"b"_s << u"\\$1"_s << u"a$1"_s;
        QTest::newRow("escaped backslash") << u"ab"_s << u"b"_s << u"\\\\"_s << u"a\\"_s;
        // With one group, "$12" reads as group 1 followed by a literal "2": "a" becomes "a2",
        // giving "a2b".
        QTest::newRow("digits past the groups are text")
            << u"ab"_s << u"(a)"_s << u"$12"_s << u"a2b"_s;
        // The backslash stops the group number after "1" and keeps the "2" as text.
        QTest::newRow("backslash ends a group number")
            << u"ab"_s << u"(a)"_s << u"$1\\2"_s << u"a2b"_s;
        // With eleven groups, "$11" and "$10" are both group numbers; the whole stem matches and
        // becomes "k" then "j".
        QTest::newRow("two-digit group")
            << u"abcdefghijk"_s << u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)"_s << u"$11$10"_s << u"kj"_s;
        // The optional group does not take part in matching "b", so "$1" gives nothing between the
        // brackets.
        QTest::newRow("unmatched group is empty") << u"b"_s << u"(a)?b"_s << u"<$1>"_s << u"<>"_s;
        QTest::newRow("extension untouched") << u"a.a"_s << u"a"_s << u"b"_s << u"b.a"_s;
        // ".*" turns the stem into an empty result, so the stem is kept unchanged.
        QTest::newRow("empty result keeps the stem")
            << u"abc.txt"_s << u".*"_s << QString() << u"abc.txt"_s;
        QTest::newRow("case counts") << u"ABC"_s << u"b"_s << u"x"_s << u"ABC"_s;
        QTest::newRow("dot name") << u".profile"_s << u"^\\."_s << u"_"_s << u"_profile"_s;
        QTest::newRow("dollar before a letter is text") << u"a"_s << u"a"_s << u"$x"_s << u"$x"_s;
        QTest::newRow("dollar at the end is text") << u"a"_s << u"a"_s << u"b$"_s << u"b$"_s;
        // Named groups and braces are not template syntax: "${n}${1}" is copied as text.
        QTest::newRow("braces are text")
            << u"a"_s << u"(?<n>a)"_s << u"${n}${1}"_s << u"${n}${1}"_s;
        // Group 2 does not exist, so "$2" gives nothing and the matched "a" is simply removed.
        QTest::newRow("group above the count is empty") << u"ab"_s << u"(a)"_s << u"$2"_s << u"b"_s;
        QTest::newRow("trailing backslash is text") << u"a"_s << u"a"_s << u"b\\"_s << u"b\\"_s;
        // A pattern that does not compile and an empty pattern both make the whole rule refused.
        QTest::newRow("pattern does not compile") << u"a"_s << u"(a"_s << u"b"_s << QString();
        QTest::newRow("empty pattern") << u"a"_s << QString() << u"b"_s << QString();
        // Endless backtracking on one name keeps that name as it is, while the rule itself is not
        // refused.
        QTest::newRow("endless backtracking keeps the name")
            << u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac"_s << u"(a+)+b"_s << u"x"_s
            << u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac"_s;
    }
    void regularExpression()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        // regexNames returns no list at all when the rule is refused, and otherwise one new name
        // per input name.
        const auto renamed = BatchRename::regexNames({name}, pattern, replacement);
        if (expected.isEmpty())
            QCOMPARE(renamed, std::nullopt);
        else
            QCOMPARE(renamed, QStringList{expected});
    }
};

VEL_TEST_MAIN_CORE(TestBatchRenameRules)
#include "test_batch_rename_rules.moc"
