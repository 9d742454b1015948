/*
 * Tests two text helpers through Qt's data-driven tests: stripCommonIndent, which removes the
 * leading spaces shared by a block's lines, and droppedPathsText, which turns a list of paths into
 * shell-quoted text or refuses the whole list. Each _data slot adds rows of input and expected
 * output, and its partner slot fetches one row at a time and compares.
 */
#include "terminal/typed_text.h"

#include "platform/path_codec.h"

#include "optional_text.h"
#include "testsupport/test_main.h"

using namespace Terminal;
using namespace Qt::StringLiterals;

class TestTypedText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stripsCommonIndent_data();
    void stripsCommonIndent();
    void quotesDroppedPaths_data();
    void quotesDroppedPaths();
};

void TestTypedText::stripsCommonIndent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("copied");
    QTest::newRow("one line stays") << u"    one"_s << u"    one"_s;
    // The shared indent is the smallest count of leading spaces, 4 here, so indents of 4 and 6
    // become 0 and 2.
    QTest::newRow("four and six") << u"    a\n      b"_s << u"a\n  b"_s;
    QTest::newRow("first line at column 0 is ignored")
        << u"x = 1\n    a\n      b"_s << u"x = 1\na\n  b"_s;
    // Lines of only spaces, or empty ones, are left out of the minimum, so it stays 4 and the last
    // line keeps 4 of its 8 spaces; the space-only line itself is emptied.
    QTest::newRow("blank lines do not lower it and lose spaces")
        << u"    a\n  \n\n        b"_s << u"a\n\n\n    b"_s;
    QTest::newRow("short blank line becomes empty") << u"    a\n \n    b"_s << u"a\n\nb"_s;
    // Only spaces are counted, so the tab line has no leading spaces, the shared indent is 0 and
    // nothing changes.
    QTest::newRow("tab ends the count") << u"    a\n\tb"_s << u"    a\n\tb"_s;
    QTest::newRow("nothing shared") << u"a\nb"_s << u"a\nb"_s;
}

void TestTypedText::stripsCommonIndent()
{
    QFETCH(QString, text);
    QFETCH(QString, copied);
    QCOMPARE(stripCommonIndent(text), copied);
}

void TestTypedText::quotesDroppedPaths_data()
{
    QTest::addColumn<QStringList>("paths");
    // Rows expecting OptionalText() want no text at all, which is what a refused list gives.
    QTest::addColumn<OptionalText>("typed");
    QTest::newRow("space and quote") << QStringList{u"/tmp/a b"_s, u"/tmp/it's"_s}
                                     << OptionalText(u"'/tmp/a b' '/tmp/it'\\''s' "_s);
    QTest::newRow("japanese name")
        << QStringList{u"/tmp/メモ.txt"_s} << OptionalText(u"'/tmp/メモ.txt' "_s);
    QTest::newRow("none") << QStringList{} << OptionalText();
    QTest::newRow("line feed") << QStringList{u"/tmp/a\nrm -rf ~"_s} << OptionalText();
    // One bad path refuses the whole list, even after a good one.
    QTest::newRow("escape") << QStringList{u"/tmp/ok"_s, u"/tmp/\x1b[2J"_s} << OptionalText();
    QTest::newRow("delete") << QStringList{u"/tmp/a\x7f"_s} << OptionalText();
    QTest::newRow("C1 control") << QStringList{u"/tmp/a\u009b2J"_s} << OptionalText();
    QTest::newRow("not UTF-8") << QStringList{Platform::PathCodec::decode("/tmp/\xff\xfe")}
                               << OptionalText();
    QStringList many;
    // Runs maxTypedPaths + 1 times, since i goes from 0 to maxTypedPaths inclusive: one path over
    // the limit.
    for (int i = 0; i <= Terminal::maxTypedPaths; ++i)
        many.append(u"/tmp/f%1"_s.arg(i));
    QTest::newRow("more than a command line takes") << many << OptionalText();
}

void TestTypedText::quotesDroppedPaths()
{
    QFETCH(QStringList, paths);
    QFETCH(OptionalText, typed);
    QCOMPARE(droppedPathsText(paths), typed);
}

VEL_TEST_MAIN_CORE(TestTypedText)
#include "test_typed_text.moc"
