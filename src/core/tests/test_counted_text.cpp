/*
 * Checks how counted and context-tagged texts are localized. init writes each language of
 * countedTables as its own table file in a temporary folder and points the translation lookup at
 * it. Each test then applies a language through LocaleSettings and compares what localizedCount or
 * localizedText give: the plural form the language's rules pick, number grouping and digits, and
 * the English fallback when a table or form is missing. cleanup returns to English and clears the
 * folders, so no test's language reaches the next.
 */
#include "core/app_language.h"
#include "core/locale_settings.h"
#include "core/localized_text.h"
#include "core/plural_rules.h"
#include "core/translation_tables.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Core;
using namespace Qt::StringLiterals;

namespace {

// The tables of the counted texts below, in the shape of the files the program carries.
const char countedTables[] = R"json({
    "de": {"{0} items": {"one": "{0} Objekt", "other": "{0} Objekte"},
           "Wait {0} seconds": {"one": "{0} Sekunde warten", "other": "{0} Sekunden warten"},
           "notification|Finished": "Ist fertig"},
    "ru": {"{0} items": {"one": "{0} объект", "few": "{0} объекта", "many": "{0} объектов",
                         "other": "{0} объекта"}},
    "ar": {"{0} items": {"zero": "لا عناصر ({0})", "one": "عنصر واحد ({0})",
                         "two": "عنصران ({0})", "few": "{0} عناصر", "many": "{0} عنصرًا",
                         "other": "{0} عنصر"}},
    "pt": {"{0} items": {"one": "{0} item", "many": "{0} de itens", "other": "{0} itens"}},
    "pt-BR": {"{0} items": {"one": "{0} item", "many": "{0} de itens", "other": "{0} itens"}},
    "fr": {"{0} items": {"one": "{0} élément", "other": "{0} éléments"}}
})json";

// The Japanese text comes first, then the English singular and plural; the plural is also the key
// looked up in the tables.
QString countedItems(double count)
{
    return localizedCount(u"{0} 項目"_s, u"{0} item"_s, u"{0} items"_s, count);
}

} // namespace

class TestCountedText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void formFollowsTheLanguagesRules_data();
    void formFollowsTheLanguagesRules();
    void furtherArgumentsAndFractions();
    void contextIsPartOfTheKeyOnly();
    void aCountedEntryCountsOnceForCompleteness();

private:
    // Made afresh by init for each test and dropped in cleanup.
    std::unique_ptr<TestSupport::TempSettings> m_settings;
};

void TestCountedText::init()
{
    m_settings = std::make_unique<TestSupport::TempSettings>();
    // Every top-level key becomes a file holding only that language's object, for example "pt-BR"
    // gives tables/pt-BR.json.
    const QString folder = m_settings->tree.folder(u"tables"_s);
    const QJsonObject tables = QJsonDocument::fromJson(countedTables).object();
    for (auto it = tables.begin(); it != tables.end(); ++it)
        m_settings->tree.file(u"tables/"_s + it.key() + u".json"_s,
                              QJsonDocument(it.value().toObject()).toJson());
    setTranslationFolders({folder});
}

void TestCountedText::cleanup()
{
    // English is applied before the folders and settings go, so the next test starts from English
    // with no tables.
    LocaleSettings(m_settings->defaults, [] { return QStringList{}; }).apply(AppLanguage::En);
    setTranslationFolders({});
    m_settings.reset();
}

void TestCountedText::formFollowsTheLanguagesRules_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("en 1") << u"en"_s << 1.0 << u"1 item"_s;
    QTest::newRow("en 0") << u"en"_s << 0.0 << u"0 items"_s;
    // English groups thousands with a comma; German uses a dot.
    QTest::newRow("en grouped") << u"en"_s << 100000.0 << u"100,000 items"_s;
    QTest::newRow("ja") << u"ja"_s << 1.0 << u"1 項目"_s;
    QTest::newRow("de 1") << u"de"_s << 1.0 << u"1 Objekt"_s;
    QTest::newRow("de grouped") << u"de"_s << 100000.0 << u"100.000 Objekte"_s;
    QTest::newRow("ru 1") << u"ru"_s << 1.0 << u"1 объект"_s;
    QTest::newRow("ru 3") << u"ru"_s << 3.0 << u"3 объекта"_s;
    QTest::newRow("ru 5") << u"ru"_s << 5.0 << u"5 объектов"_s;
    QTest::newRow("ru 11") << u"ru"_s << 11.0 << u"11 объектов"_s;
    QTest::newRow("ru 21") << u"ru"_s << 21.0 << u"21 объект"_s;
    QTest::newRow("ru 22") << u"ru"_s << 22.0 << u"22 объекта"_s;
    // Arabic picks among six forms and writes its own digits.
    QTest::newRow("ar 0") << u"ar"_s << 0.0 << u"لا عناصر (٠)"_s;
    QTest::newRow("ar 1") << u"ar"_s << 1.0 << u"عنصر واحد (١)"_s;
    QTest::newRow("ar 2") << u"ar"_s << 2.0 << u"عنصران (٢)"_s;
    QTest::newRow("ar 3") << u"ar"_s << 3.0 << u"٣ عناصر"_s;
    QTest::newRow("ar 11") << u"ar"_s << 11.0 << u"١١ عنصرًا"_s;
    QTest::newRow("ar 100") << u"ar"_s << 100.0 << u"١٠٠ عنصر"_s;
    // Zero is singular in Brazil and plural in Portugal.
    QTest::newRow("pt 0") << u"pt"_s << 0.0 << u"0 itens"_s;
    // pt and pt-BR have identical tables, so the different forms for zero come from each
    // language's plural rules, not from the table.
    QTest::newRow("pt-BR 0") << u"pt-BR"_s << 0.0 << u"0 item"_s;
    // French has a form for whole millions that its table lacks: English, not a wrong
    // French form.
    QTest::newRow("fr lacks a form")
        << u"fr"_s << 1000000.0 << u"1,000,000 items"_s.replace(u","_s, QString(QChar(0x202f)));
    // With no nl table, the English singular is used for a count of 1.
    QTest::newRow("no table") << u"nl"_s << 1.0 << u"1 item"_s;
}

void TestCountedText::formFollowsTheLanguagesRules()
{
    QFETCH(QString, language);
    QFETCH(double, count);
    QFETCH(QString, expected);
    LocaleSettings(m_settings->defaults, [] {
        return QStringList{};
    }).apply(*appLanguage(language));
    QCOMPARE(countedItems(count), expected);
}

void TestCountedText::furtherArgumentsAndFractions()
{
    LocaleSettings locale(m_settings->defaults, [] { return QStringList{}; });
    locale.apply(AppLanguage::En);
    // The count fills {0} and is grouped; the further argument "x" fills {1}.
    QCOMPARE(localizedCount(u"{0} 項目中 {1}"_s, u"{1} of {0} item"_s, u"{1} of {0} items"_s, 1200,
                            u"x"_s),
             u"x of 1,200 items"_s);
    // A fraction such as 0.5 takes the English plural.
    QCOMPARE(localizedCount(u"{0} 秒待つ"_s, u"Wait {0} second"_s, u"Wait {0} seconds"_s, 0.5),
             u"Wait 0.5 seconds"_s);
    locale.apply(AppLanguage::De);
    // In German, 1.5 takes the "other" form with a decimal comma, while 1.0 below takes "one".
    QCOMPARE(localizedCount(u"{0} 秒待つ"_s, u"Wait {0} second"_s, u"Wait {0} seconds"_s, 1.5),
             u"1,5 Sekunden warten"_s);
    QCOMPARE(localizedCount(u"{0} 秒待つ"_s, u"Wait {0} second"_s, u"Wait {0} seconds"_s, 1.0),
             u"1 Sekunde warten"_s);
    // Every number of a counted text is written in the language's digits.
    locale.apply(AppLanguage::Ar);
    // The ar table has no entry for this key, so the English plural is shown, yet both 3 and 2 are
    // written in Arabic digits.
    QCOMPARE(localizedCount(u"{0} 項目中 {1}"_s, u"{1} of {0} item"_s, u"{1} of {0} items"_s, 3, 2),
             u"٢ of ٣ items"_s);
}

void TestCountedText::contextIsPartOfTheKeyOnly()
{
    QCOMPARE(textWithoutContext(u"notification|Finished"_s).toString(), u"Finished"_s);
    QCOMPARE(textWithoutContext(u"recent-limit|{0} items"_s).toString(), u"{0} items"_s);
    // Spaces around or inside the part before the bar, an empty part before it, or "A|b" leave the
    // text whole.
    for (const QString &text : {u"Size | Name"_s, u"A|b"_s, u"|x"_s, u"a b|c"_s})
        QCOMPARE(textWithoutContext(text).toString(), text);

    LocaleSettings locale(m_settings->defaults, [] { return QStringList{}; });
    locale.apply(AppLanguage::En);
    // In English the context is stripped for display.
    QCOMPARE(localizedText(u"処理が終わりました"_s, u"notification|Finished"_s), u"Finished"_s);
    QCOMPARE(localizedCount(u"{0}件"_s, u"{0} item"_s, u"recent-limit|{0} items"_s, 5),
             u"5 items"_s);
    locale.apply(AppLanguage::De);
    // German finds the entry under its full key with the context; the same text without the
    // context has no German entry and falls back to English.
    QCOMPARE(localizedText(u"処理が終わりました"_s, u"notification|Finished"_s), u"Ist fertig"_s);
    QCOMPARE(localizedText(u"処理が終わったとき"_s, u"Finished"_s), u"Finished"_s);
    locale.apply(AppLanguage::Ja);
    // Japanese shows the first argument unchanged.
    QCOMPARE(localizedText(u"処理が終わりました"_s, u"notification|Finished"_s),
             u"処理が終わりました"_s);
}

void TestCountedText::aCountedEntryCountsOnceForCompleteness()
{
    const auto table = loadTranslations(u"de"_s);
    QVERIFY(table);
    // Each counted entry counts once, whatever its number of forms, so two counted entries plus
    // "notification|Finished" give 3.
    QCOMPARE(translatedTextCount(*table), 3);
    // The key alone holds the "other" form.
    QCOMPARE(table->value(u"{0} items"_s), u"{0} Objekte"_s);
    // German has just these two categories, matching the two forms in its table.
    QCOMPARE(PluralRules(u"de"_s).categories(), (QStringList{u"one"_s, u"other"_s}));
}

VEL_TEST_MAIN_CORE(TestCountedText)
#include "test_counted_text.moc"
