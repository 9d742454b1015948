// The regular-expression method of batch renaming against a second, plain reading of
// its rule, written apart from the product code: "Change" is enabled exactly when the
// pattern is not empty and compiles, and the names are what the template gives. The
// cases are many random patterns, templates and names from a fixed seed, and the cases
// such a run found to differ, kept by name.

#include "tools/batch_rename_model.h"

#include "../src/rename_unicode.h"

#include "testsupport/test_main.h"

#include <QRandomGenerator>
#include <QTest>

#include <unicode/regex.h>

#include <memory>

using namespace Qt::StringLiterals;
using Tools::BatchRenameMode;
using Tools::BatchRenameModel;

// The test programs compile several test files as one source, so these helpers keep to
// a namespace of their own.
namespace {
namespace RegexReference {

icu::UnicodeString toIcu(const QString &text)
{
    return {reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size())};
}

// The rule as read plainly.
struct Reference
{
    bool canApply = false;
    QStringList names;
};

// The extension is the text after the last "."; a "." that begins or ends the name
// makes none, so that no character of the name is lost.
std::pair<QString, QString> splitName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {name, {}};
    return {name.left(dot), name.mid(dot + 1)};
}

// The template's text for the match `m` has found in `stem`: "$" and a number is that
// group (nothing when the pattern has no such group or it took no part), a backslash
// takes the next character literally, everything else is itself.
QString expand(const QList<uint> &replacement, icu::RegexMatcher &m, const QString &stem)
{
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const auto c = char32_t(replacement[i]);
        if (c == U'\\' && i + 1 < replacement.size()) {
            out += QChar::fromUcs4(char32_t(replacement[++i]));
            continue;
        }
        qsizetype digits = 0;
        qint64 group = 0;
        while (c == U'$' && i + 1 + digits < replacement.size() &&
               replacement[i + 1 + digits] >= U'0' && replacement[i + 1 + digits] <= U'9') {
            const qint64 longer = group * 10 + (replacement[i + 1 + digits] - U'0');
            if (digits > 0 && longer > m.groupCount())
                break;
            group = longer;
            ++digits;
        }
        if (digits == 0) {
            out += QChar::fromUcs4(c);
            continue;
        }
        i += digits;
        UErrorCode status = U_ZERO_ERROR;
        if (group > m.groupCount() || m.start(int32_t(group), status) < 0)
            continue;
        const int32_t from = m.start(int32_t(group), status);
        out += stem.mid(from, m.end(int32_t(group), status) - from);
    }
    return out;
}

Reference reference(const QStringList &names, const QString &pattern, const QString &replacement)
{
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexPattern> compiled(
        pattern.isEmpty() ? nullptr : icu::RegexPattern::compile(toIcu(pattern), 0, where, status));
    if (!compiled || U_FAILURE(status))
        return {false, names};
    const QList<uint> codePoints = replacement.toUcs4();
    Reference result{true, {}};
    for (const QString &name : names) {
        const auto [stem, extension] = splitName(name);
        const icu::UnicodeString input = toIcu(stem);
        std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(input, status));
        QString renamed;
        int32_t copied = 0;
        while (m->find(status)) {
            const int32_t start = m->start(status);
            renamed += stem.mid(copied, start - copied) + expand(codePoints, *m, stem);
            copied = m->end(status);
        }
        renamed += stem.mid(copied);
        if (renamed.isEmpty())
            renamed = stem;
        result.names.append(extension.isEmpty() ? renamed : renamed + u'.' + extension);
    }
    return result;
}

// A few pieces of each kind, chosen so that groups, alternatives, escapes, missing
// groups and broken patterns all turn up often.
QString randomText(QRandomGenerator &random, const QStringList &pieces, int most)
{
    QString text;
    for (int n = int(random.bounded(most + 1)); n > 0; --n)
        text += pieces[random.bounded(int(pieces.size()))];
    return text;
}

Core::FileItem itemNamed(const QString &name)
{
    Core::FileItem::Fields f;
    f.path = u"/f/"_s + name;
    f.fileName = name;
    f.name = name;
    return Core::FileItem(f);
}

} // namespace RegexReference
} // namespace

class TestBatchRenameRegex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matchesThePlainReading_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("group the pattern lacks")
            << QStringList{u"abc.txt"_s} << u"(a)"_s << u"$2"_s;
        QTest::newRow("alternative without groups")
            << QStringList{u"ab.txt"_s, u"b"_s} << u"a|b"_s << u"x$1"_s;
        QTest::newRow("braces after the dollar") << QStringList{u"a.b"_s} << u"(a)"_s << u"${1}"_s;
        QTest::newRow("dollar before a letter") << QStringList{u"xa.txt"_s} << u"a"_s << u"$x"_s;
        QTest::newRow("trailing backslash") << QStringList{u"ab"_s, u"b.b"_s} << u"b"_s << u"1\\"_s;
        QTest::newRow("two digits with one group")
            << QStringList{u"a1.a"_s, u"b"_s} << u"(\\d)"_s << u"$12"_s;
        QTest::newRow("ten with one group") << QStringList{u"abc.txt"_s} << u"(a)"_s << u"$10"_s;
        QTest::newRow("ten with ten groups")
            << QStringList{u"abcdefghijk"_s} << u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"_s << u"$10$11"_s;
        QTest::newRow("leading zero") << QStringList{u"abc"_s} << u"(a)"_s << u"$01"_s;

        const QStringList patternPieces = {
            u"a"_s, u"b"_s, u"."_s,   u"("_s,    u")"_s,   u"|"_s,   u"*"_s,  u"+"_s, u"?"_s,
            u"^"_s, u"$"_s, u"\\d"_s, u"[ab]"_s, u"{2}"_s, u"(?:"_s, u"\\"_s, u"1"_s, u"\\."_s};
        const QStringList templatePieces = {u"x"_s,  u"a"_s, u"$"_s,  u"$0"_s,  u"$1"_s,
                                            u"$2"_s, u"1"_s, u"\\"_s, u"\\$"_s, u"{"_s,
                                            u"}"_s,  u"."_s, u"/"_s,  u" "_s};
        const QStringList namePieces = {u"a"_s, u"b"_s, u"1"_s, u"2"_s, u"."_s, u"x"_s, u" "_s};
        QRandomGenerator random(20261214);
        for (int round = 0; round < 1500; ++round) {
            QStringList names;
            for (int n = 1 + int(random.bounded(3)); n > 0; --n)
                names << RegexReference::randomText(random, namePieces, 7);
            names.removeAll(QString());
            if (names.isEmpty())
                names << u"a"_s;
            const QString pattern = RegexReference::randomText(random, patternPieces, 5);
            const QString replacement = RegexReference::randomText(random, templatePieces, 4);
            QTest::addRow("random %04d", round) << names << pattern << replacement;
        }
    }
    void matchesThePlainReading()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QList<Core::FileItem> items;
        for (const QString &name : names)
            items << RegexReference::itemNamed(name);
        BatchRenameModel model(items);
        model.setMode(BatchRenameMode::Regex);
        model.setPattern(pattern);
        model.setReplacementTemplate(replacement);
        const RegexReference::Reference expected =
            RegexReference::reference(names, pattern, replacement);
        QCOMPARE(model.canApply(), expected.canApply);
        QCOMPARE(model.previewNames(), expected.names);
    }

    // Where the engine itself takes a template (every "$" names a group of the pattern, no
    // backslash), its own replacement is the answer: the digits after a "$" are read as
    // far as they make a group of the pattern.
    void groupDigitsAreReadAsTheEngineReadsThem_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("one group, $10") << u"(a)"_s << u"$10"_s << u"abc"_s << u"a0bc"_s;
        QTest::newRow("one group, $100") << u"(a)"_s << u"$100"_s << u"abc"_s << u"a00bc"_s;
        QTest::newRow("one group, $01") << u"(a)"_s << u"$01"_s << u"abc"_s << u"abc"_s;
        QTest::newRow("ten groups, $10") << u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"_s << u"<$10$11>"_s
                                         << u"abcdefghijk"_s << u"<ja1>k"_s;
        QTest::newRow("two groups, $21") << u"(a)(b)"_s << u"$21"_s << u"abc"_s << u"b1c"_s;
    }
    void groupDigitsAreReadAsTheEngineReadsThem()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QString, stem);
        QFETCH(QString, renamed);
        UParseError where{};
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(RegexReference::toIcu(pattern), 0, where, status));
        const icu::UnicodeString input = RegexReference::toIcu(stem);
        const std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(input, status));
        const icu::UnicodeString byEngine =
            m->replaceAll(RegexReference::toIcu(replacement), status);
        QVERIFY(U_SUCCESS(status));
        QCOMPARE(QString(reinterpret_cast<const QChar *>(byEngine.getBuffer()), byEngine.length()),
                 renamed);

        BatchRenameModel model({RegexReference::itemNamed(stem + u".txt"_s)});
        model.setMode(BatchRenameMode::Regex);
        model.setPattern(pattern);
        model.setReplacementTemplate(replacement);
        QCOMPARE(model.previewNames(), QStringList{renamed + u".txt"_s});
    }

    // A pattern that compiles but backtracks without end on one name leaves that name as
    // it is and renames the others: "Change" follows whether the pattern compiles.
    void backtrackingOnOneNameKeepsOnlyThatName()
    {
        const QString endless = QString(30, u'a') + u'b';
        BatchRenameModel model({RegexReference::itemNamed(endless + u".txt"_s),
                                RegexReference::itemNamed(u"aa.txt"_s)});
        model.setMode(BatchRenameMode::Regex);
        model.setPattern(u"(a+)+$"_s);
        model.setReplacementTemplate(u"x"_s);
        QVERIFY(model.canApply());
        QCOMPARE(model.previewNames(), (QStringList{endless + u".txt"_s, u"x.txt"_s}));
    }

    // The same pattern over a folder of such names gives up on the whole rule at once,
    // rather than on each name in turn: every keystroke recomputes the preview on the
    // window's thread, which a few hundred such names held for many seconds.
    void backtrackingOnManyNamesMakesTheRuleUnusable()
    {
        QList<Core::FileItem> items;
        for (int i = 0; i < 40; ++i)
            items.append(RegexReference::itemNamed(QString(30, u'a') + u'b' + QString::number(i) +
                                                   u".txt"_s));
        items.append(RegexReference::itemNamed(u"aa.txt"_s));
        BatchRenameModel model(items);
        model.setMode(BatchRenameMode::Regex);
        model.setPattern(u"(a+)+$"_s);
        model.setReplacementTemplate(u"x"_s);
        QVERIFY(model.isRuleInvalid());
        QVERIFY(!model.canApply());
        QCOMPARE(model.previewNames(), model.oldNames());

        // A pattern that does not backtrack is usable again at once.
        model.setPattern(u"a+"_s);
        QVERIFY(model.canApply());
        QCOMPARE(model.previewNames().constLast(), u"x.txt"_s);
    }

    // Every text typed into the pattern field is a pattern compiled once: however many
    // are typed, the ones kept stay bounded, and one typed again still finds.
    void compiledPatternsStayBounded()
    {
        using namespace Tools::RenameUnicode;
        for (int i = 1; i <= 3 * compiledPatternLimit; ++i)
            QVERIFY(containsMatch(u"a{%1}"_s.arg(i), QString(i, u'a')));
        QVERIFY(compiledPatternCount() <= compiledPatternLimit);
        QVERIFY(containsMatch(u"a{1}"_s, u"a"_s));
        QVERIFY(!containsMatch(u"a{2}"_s, u"a"_s));
    }
};

VEL_TEST_MAIN_CORE(TestBatchRenameRegex)
#include "test_batch_rename_regex.moc"
