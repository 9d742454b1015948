/*
 * Exercises the language layer: the fixed list of language codes, choosing a language from the
 * system's preferred codes, loading JSON translation tables from an ordered list of folders,
 * applying a language through LocaleSettings, filling placeholders, and formatting sizes and
 * dates. init gives each test a fresh temporary settings tree and points the translation search at
 * its bundle folder and then its cwd folder, in that order. cleanup puts English back and clears
 * the folder list, so no table or language carries over into the next test. Most tests write JSON
 * files into the tree, apply a language and compare what localizedText returns.
 */
#include "core/app_language.h"
#include "core/byte_count.h"
#include "core/file_item.h"
#include "core/interface_locale.h"
#include "core/locale_settings.h"
#include "core/localized_text.h"
#include "core/translation_tables.h"
#include "core/user_defaults.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace Core;

namespace {

// localizedText takes openJa as its first argument and an English text as its second. The tests
// expect openJa back when Japanese is applied, and the English text or its table entry otherwise.
const QString openText = QStringLiteral("Open");
const QString openJa = QStringLiteral("開く");

} // namespace

class TestLocalization : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void codesAreExactAndOrdered();
    void preferredCodesMapToLanguages_data();
    void preferredCodesMapToLanguages();
    void choiceDecidesTheText_data();
    void choiceDecidesTheText();
    void firstReadableFolderWinsAndTablesAreNotMerged();
    void oneKeyIsFoundInEveryTable();
    void canonicallyEquivalentKeysMatch();
    void rightToLeftWithoutTable();
    void storedChoiceIsReadAndWrittenOnlyWhenSet();
    void placeholders_data();
    void placeholders();
    void sourceCountAndCompleteness();
    void workingFolderIsReadOnlyInDevelopmentBuilds();
    void sizesAndDatesFollowTheLanguage_data();
    void sizesAndDatesFollowTheLanguage();

private:
    // Owns the temporary tree and defaults. The raw pointers below point into it and are valid
    // only between init and cleanup.
    std::unique_ptr<TestSupport::TempSettings> m_settings;
    TestSupport::TempTree *m_tree = nullptr;
    UserDefaults *m_defaults = nullptr;
    QString m_bundle;
    QString m_workingFolder;
};

void TestLocalization::init()
{
    // A new TempSettings for each test gives every test empty folders and no stored language.
    m_settings = std::make_unique<TestSupport::TempSettings>();
    m_tree = &m_settings->tree;
    m_bundle = m_tree->folder(QStringLiteral("bundle"));
    m_workingFolder = m_tree->folder(QStringLiteral("cwd"));
    // The bundle folder comes first and the working folder second.
    // firstReadableFolderWinsAndTablesAreNotMerged depends on this order.
    setTranslationFolders({m_bundle, m_workingFolder});
    m_defaults = &m_settings->defaults;
}

void TestLocalization::cleanup()
{
    // Leave the process in English for the next test.
    LocaleSettings(*m_defaults, [] { return QStringList{}; }).apply(AppLanguage::En);
    // The list is cleared before m_settings is released, because the folders it names live inside
    // that tree.
    setTranslationFolders({});
    m_settings.reset();
}

void TestLocalization::codesAreExactAndOrdered()
{
    const auto &all = allAppLanguages();
    // The list has 33 entries, with System first and He last. The set below also ends with 33
    // entries, so no two languages share a raw code, and each code maps back to its own language.
    QCOMPARE(int(all.size()), 33);
    QCOMPARE(all.front(), AppLanguage::System);
    QCOMPARE(all.back(), AppLanguage::He);
    QSet<QString> codes;
    for (AppLanguage language : all) {
        QCOMPARE(appLanguage(rawValue(language)), language);
        codes.insert(rawValue(language));
    }
    QCOMPARE(codes.size(), 33);
    // Matching is exact. Lowercase pt-br is rejected even though PtBR is stored as pt-BR, and
    // zh-hant and the empty string are rejected too.
    QCOMPARE(appLanguage(QStringLiteral("pt-br")), std::nullopt);
    QCOMPARE(appLanguage(QStringLiteral("zh-hant")), std::nullopt);
    QCOMPARE(appLanguage(QStringLiteral("")), std::nullopt);
    QCOMPARE(displayName(AppLanguage::Ja), QStringLiteral("日本語"));
}

void TestLocalization::preferredCodesMapToLanguages_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<AppLanguage>("expected");
    // With System, resolvedLanguage walks the preferred list in order and returns the first code
    // it knows. Here fr-CA gives Fr before ja-JP is looked at.
    QTest::newRow("first known wins")
        << QStringList{QStringLiteral("fr-CA"), QStringLiteral("ja-JP")} << AppLanguage::Fr;
    // For Chinese, the region or script subtag decides: HK and Hant give traditional, and CN gives
    // simplified.
    QTest::newRow("Hong Kong is traditional")
        << QStringList{QStringLiteral("zh-HK")} << AppLanguage::ZhHant;
    QTest::newRow("script subtag")
        << QStringList{QStringLiteral("zh-Hant-TW")} << AppLanguage::ZhHant;
    QTest::newRow("mainland is simplified")
        << QStringList{QStringLiteral("zh-CN")} << AppLanguage::ZhHans;
    QTest::newRow("Brazil before Portugal")
        << QStringList{QStringLiteral("pt-BR")} << AppLanguage::PtBR;
    QTest::newRow("Portugal") << QStringList{QStringLiteral("pt-PT")} << AppLanguage::Pt;
    QTest::newRow("bokmal with region") << QStringList{QStringLiteral("nb-NO")} << AppLanguage::Nb;
    // An unknown code is skipped rather than ending the search, so the list no, de-AT gives De. A
    // list with nothing known, an empty list or the C locale all give English.
    QTest::newRow("unknown gives English")
        << QStringList{QStringLiteral("fil-PH")} << AppLanguage::En;
    QTest::newRow("unknown skipped")
        << QStringList{QStringLiteral("no"), QStringLiteral("de-AT")} << AppLanguage::De;
    QTest::newRow("empty list") << QStringList{} << AppLanguage::En;
    QTest::newRow("C locale") << QStringList{QStringLiteral("C")} << AppLanguage::En;
}

void TestLocalization::preferredCodesMapToLanguages()
{
    QFETCH(QStringList, preferred);
    QFETCH(AppLanguage, expected);
    QCOMPARE(resolvedLanguage(AppLanguage::System, preferred), expected);
    // Any explicit choice other than System ignores the preferred list.
    QCOMPARE(resolvedLanguage(AppLanguage::Ko, preferred), AppLanguage::Ko);
}

void TestLocalization::choiceDecidesTheText_data()
{
    QTest::addColumn<AppLanguage>("choice");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("expected");
    // Ja and En read no table: Ja returns the first argument and En the second, even though
    // ja.json and en.json exist here with different text.
    QTest::newRow("Japanese ignores ja.json") << AppLanguage::Ja << openText << openJa;
    QTest::newRow("English ignores en.json") << AppLanguage::En << openText << openText;
    QTest::newRow("German translated") << AppLanguage::De << openText << QStringLiteral("Öffnen");
    // An empty table entry and a missing key both fall back to the English argument. With no
    // fr.json at all, French falls back the same way.
    QTest::newRow("German empty entry falls back")
        << AppLanguage::De << QStringLiteral("Copy") << QStringLiteral("Copy");
    QTest::newRow("German missing entry falls back")
        << AppLanguage::De << QStringLiteral("Paste") << QStringLiteral("Paste");
    QTest::newRow("no French table") << AppLanguage::Fr << openText << openText;
}

void TestLocalization::choiceDecidesTheText()
{
    QFETCH(AppLanguage, choice);
    QFETCH(QString, english);
    QFETCH(QString, expected);
    m_tree->file(QStringLiteral("bundle/ja.json"), R"({"Open": "ひらく"})");
    m_tree->file(QStringLiteral("bundle/en.json"), R"({"Open": "Open it"})");
    m_tree->file(QStringLiteral("bundle/de.json"), R"({"Open": "Öffnen", "Copy": ""})");
    // The function given to LocaleSettings supplies the preferred codes. An empty list makes
    // System resolve to English, so only apply decides the language in this test.
    LocaleSettings locale(*m_defaults, [] { return QStringList{}; });
    locale.apply(choice);
    QCOMPARE(localizedText(openJa, english), expected);
}

void TestLocalization::firstReadableFolderWinsAndTablesAreNotMerged()
{
    // The de pair has broken JSON in the bundle, so the working-folder copy is used. For fr both
    // copies are readable, the bundle copy wins whole and Copy is not taken from cwd. For it, the
    // bundle file has a number value, so the cwd copy is used.
    m_tree->file(QStringLiteral("bundle/de.json"), "{ not json");
    m_tree->file(QStringLiteral("cwd/de.json"), R"({"Open": "Öffnen"})");
    m_tree->file(QStringLiteral("bundle/fr.json"), R"({"Open": "Ouvrir"})");
    m_tree->file(QStringLiteral("cwd/fr.json"), R"({"Open": "X", "Copy": "Copier"})");
    m_tree->file(QStringLiteral("bundle/it.json"), R"({"Open": 1})");
    m_tree->file(QStringLiteral("cwd/it.json"), R"({"Open": "Apri"})");

    QCOMPARE(loadTranslations(QStringLiteral("de"))->value(openText), QStringLiteral("Öffnen"));
    const auto french = loadTranslations(QStringLiteral("fr"));
    QCOMPARE(french->value(openText), QStringLiteral("Ouvrir"));
    QVERIFY(!french->contains(QStringLiteral("Copy")));
    // A value that is not a string makes the whole file undecodable.
    QCOMPARE(loadTranslations(QStringLiteral("it"))->value(openText), QStringLiteral("Apri"));
    // No folder has nl.json, so loading gives no table at all rather than an empty one.
    QCOMPARE(loadTranslations(QStringLiteral("nl")), std::nullopt);

    // A later apply replaces the whole table.
    LocaleSettings locale(*m_defaults, [] { return QStringList{}; });
    locale.apply(AppLanguage::Fr);
    QCOMPARE(localizedText(openJa, openText), QStringLiteral("Ouvrir"));
    locale.apply(AppLanguage::Nl);
    // Nl has no table, so the English argument comes back and no French text is left behind.
    QCOMPARE(localizedText(openJa, openText), openText);
}

// The default category's name is looked up in every table at the start without reading
// the tables whole: only an entry of its own counts.
void TestLocalization::oneKeyIsFoundInEveryTable()
{
    // The bundle de table ends its last entry with a comma, which strict JSON does not allow, and
    // it also holds a plain General entry with other text. The test still expects Allgemein from
    // the bundle, not X from the working folder.
    const QString key = QStringLiteral("group|General");
    m_tree->file(QStringLiteral("bundle/de.json"),
                 "{\n    \"General\": \"Allgemeines\",\n    \"group|General\": \"Allgemein\",\n}");
    m_tree->file(QStringLiteral("cwd/de.json"), "{\n    \"group|General\": \"X\"\n}");
    m_tree->file(QStringLiteral("cwd/ru.json"), "{\n    \"group|General\": \"Основные\"\n}");
    // The key's text inside another entry's translation, and a counted text's forms.
    m_tree->file(QStringLiteral("bundle/fr.json"),
                 "{\n    \"Help\": \"see \\\"group|General\\\": here\"\n}");
    m_tree->file(QStringLiteral("bundle/it.json"),
                 "{\n    \"group|General\": {\"one\": \"a\", \"other\": \"b\"}\n}");
    // de comes from the bundle and ru from the working folder. fr is skipped because the key
    // appears only inside another entry's text, it because its entry is an object of forms, and nl
    // because no table exists.
    QCOMPARE(translationsInEveryTable(key, {QStringLiteral("de"), QStringLiteral("fr"),
                                            QStringLiteral("it"), QStringLiteral("nl"),
                                            QStringLiteral("ru")}),
             (QStringList{QStringLiteral("Allgemein"), QStringLiteral("Основные")}));
}

void TestLocalization::canonicallyEquivalentKeysMatch()
{
    // "Café" written with a combining accent in the table, precomposed in the code.
    m_tree->file(QStringLiteral("bundle/de.json"), "{\"Cafe\xcc\x81\": \"Kaffee\"}");
    LocaleSettings locale(*m_defaults, [] { return QStringList{}; });
    locale.apply(AppLanguage::De);
    // The code passes the precomposed form, so the table entry matches only if keys are compared
    // in normalized form. The Japanese first argument goes unused because German is applied.
    QCOMPARE(localizedText(QStringLiteral("カフェ"), QStringLiteral("Café")),
             QStringLiteral("Kaffee"));
}

void TestLocalization::rightToLeftWithoutTable()
{
    // The preferred list says he-IL and apply has not been called. The constructor alone resolves
    // System to He and applies it, so right-to-left is on even though no Hebrew table exists and
    // the text stays English.
    LocaleSettings locale(*m_defaults, [] { return QStringList{QStringLiteral("he-IL")}; });
    QVERIFY(isRightToLeftApplied());
    QCOMPARE(locale.appliedLanguage(), AppLanguage::He);
    QCOMPARE(localizedText(openJa, openText), openText);
    // Japanese and right-to-left are separate flags: Ja turns right-to-left off, and Ar turns it
    // back on and Japanese off.
    locale.apply(AppLanguage::Ja);
    QVERIFY(!isRightToLeftApplied());
    QVERIFY(isJapaneseApplied());
    locale.apply(AppLanguage::Ar);
    QVERIFY(isRightToLeftApplied());
    QVERIFY(!isJapaneseApplied());
}

void TestLocalization::storedChoiceIsReadAndWrittenOnlyWhenSet()
{
    // Each LocaleSettings reads the stored choice from m_defaults under this key when it is
    // constructed.
    const QString key = QString::fromLatin1(LocaleSettings::storageKey);
    {
        // With no stored value, the choice stays System, the preferred ja is applied, and nothing
        // is written to the defaults.
        LocaleSettings locale(*m_defaults, [] { return QStringList{QStringLiteral("ja")}; });
        QCOMPARE(locale.language(), AppLanguage::System);
        QVERIFY(isJapaneseApplied());
        QVERIFY(!m_defaults->hasStoredValue(key));
    }
    // A stored fr becomes the choice, and the empty preferred list plays no part.
    m_defaults->setValue(key, QStringLiteral("fr"));
    LocaleSettings locale(*m_defaults, [] { return QStringList{}; });
    QCOMPARE(locale.language(), AppLanguage::Fr);
    // A run-only override changes neither the choice nor the stored value.
    locale.apply(AppLanguage::Ja);
    QCOMPARE(locale.language(), AppLanguage::Fr);
    QCOMPARE(m_defaults->text(key), QStringLiteral("fr"));

    // Unlike apply, setLanguage changes the choice, stores its raw code, emits languageChanged and
    // applied once each, and applies the language, so Japanese is no longer in effect.
    QSignalSpy changed(&locale, &LocaleSettings::languageChanged);
    QSignalSpy applied(&locale, &LocaleSettings::applied);
    locale.setLanguage(AppLanguage::PtBR);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(applied.count(), 1);
    QCOMPARE(m_defaults->text(key), QStringLiteral("pt-BR"));
    QVERIFY(!isJapaneseApplied());

    // A stored code that matches no language is read as System.
    m_defaults->setValue(key, QStringLiteral("klingon"));
    QCOMPARE(LocaleSettings(*m_defaults, {}).language(), AppLanguage::System);
}

void TestLocalization::placeholders_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    // fillPlaceholders replaces each {n} with argument n, in whatever order and as often as the
    // pattern uses it.
    QTest::newRow("in order") << QStringLiteral("Applying to {0} files ({1} moved, {2} total)")
                              << QStringList{QStringLiteral("3"), QStringLiteral("1"),
                                             QStringLiteral("9")}
                              << QStringLiteral("Applying to 3 files (1 moved, 9 total)");
    QTest::newRow("reordered") << QStringLiteral("{1} von {0}")
                               << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                               << QStringLiteral("b von a");
    QTest::newRow("repeated") << QStringLiteral("{0}/{0}") << QStringList{QStringLiteral("x")}
                              << QStringLiteral("x/x");
    // Arguments that contain {0} or {1} are inserted as they are, because scanning continues after
    // the inserted text.
    QTest::newRow("inserted text is not scanned again")
        << QStringLiteral("Rename {0} to {1}")
        << QStringList{QStringLiteral("a{1}b.txt"), QStringLiteral("c{0}.txt")}
        << QStringLiteral("Rename a{1}b.txt to c{0}.txt");
    // A placeholder whose index has no argument is left as written. Braces with no digits inside,
    // or an opening brace that is never closed, are not placeholders.
    QTest::newRow("missing argument kept")
        << QStringLiteral("{0} and {3}") << QStringList{QStringLiteral("x")}
        << QStringLiteral("x and {3}");
    QTest::newRow("not a placeholder")
        << QStringLiteral("{a} {} {1") << QStringList{QStringLiteral("x")}
        << QStringLiteral("{a} {} {1");
    // The index may have more than one digit: {10} takes the eleventh argument, not argument 1
    // followed by a 0.
    QTest::newRow("two digits") << QStringLiteral("{10}")
                                << QStringList{QStringLiteral("0"),  QStringLiteral("1"),
                                               QStringLiteral("2"),  QStringLiteral("3"),
                                               QStringLiteral("4"),  QStringLiteral("5"),
                                               QStringLiteral("6"),  QStringLiteral("7"),
                                               QStringLiteral("8"),  QStringLiteral("9"),
                                               QStringLiteral("ten")}
                                << QStringLiteral("ten");
}

void TestLocalization::placeholders()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(fillPlaceholders(pattern, arguments), expected);
}

void TestLocalization::sourceCountAndCompleteness()
{
    // With no _source.json anywhere the count is 0, and an empty one in the working folder still
    // gives 0. A two-key file in the bundle then gives 2.
    QCOMPARE(countSourceEntries({m_bundle, m_workingFolder}), 0);
    m_tree->file(QStringLiteral("cwd/_source.json"), "{}");
    QCOMPARE(countSourceEntries({m_bundle, m_workingFolder}), 0);
    m_tree->file(QStringLiteral("bundle/_source.json"), R"({"Open": "", "Copy": ""})");
    QCOMPARE(countSourceEntries({m_bundle, m_workingFolder}), 2);

    // translationCompleteness(translated, total) gives a whole percentage: 1 of 2 gives 50 and 0
    // of 7 gives 0. A total of 0 gives no value instead of dividing by zero.
    QCOMPARE(translationCompleteness(5, 0), std::nullopt);
    QCOMPARE(translationCompleteness(1, 2), 50);
    QCOMPARE(translationCompleteness(0, 7), 0);

    // A looked-up template with a number argument, translated and reordered.
    m_tree->file(QStringLiteral("bundle/de.json"), R"({"{0} of {1}": "{1}: {0}"})");
    LocaleSettings locale(*m_defaults, [] { return QStringList{}; });
    locale.apply(AppLanguage::De);
    // The extra arguments fill the German pattern that was looked up: {1} becomes x and {0}
    // becomes 3, giving x: 3. So placeholders are filled after translation, and the integer is
    // written as digits.
    QCOMPARE(localizedText(QStringLiteral("{1}中{0}"), QStringLiteral("{0} of {1}"), 3,
                           QStringLiteral("x")),
             QStringLiteral("x: 3"));
}

void TestLocalization::workingFolderIsReadOnlyInDevelopmentBuilds()
{
    // A table for a code no build bundles, placed where a development build looks.
    const QString code = QStringLiteral("qq");
    // The qq table sits under Resources/Localizations below the working folder, with a
    // _source.json beside it.
    m_tree->file(QStringLiteral("cwd/Resources/Localizations/qq.json"),
                 R"({"Open": "from the working folder"})");
    m_tree->file(QStringLiteral("cwd/Resources/Localizations/_source.json"), "{}");
    // Clearing the folders makes loadTranslations use its default search, which depends on the
    // current directory set next.
    setTranslationFolders({});
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_workingFolder));
    // Restores the previous current directory however the test ends, because the other tests run
    // in the same process.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

    // defaultWorkingFolderTables reports whether the default search includes the working folder.
    // In a build with NDEBUG it must not.
    const bool searched = defaultWorkingFolderTables() == WorkingFolderTables::Searched;
#ifdef NDEBUG
    QVERIFY(!searched); // the build the tests use is a release build
#endif
    // The default load finds qq only when the working folder is searched. Asking for Ignored or
    // Searched explicitly gives the same answer in any build.
    QCOMPARE(loadTranslations(code).has_value(), searched);
    QCOMPARE(loadTranslations(code, translationFolders(WorkingFolderTables::Ignored)),
             std::nullopt);
    QCOMPARE(
        loadTranslations(code, translationFolders(WorkingFolderTables::Searched))->value(openText),
        QStringLiteral("from the working folder"));

    // The bundled tables come first wherever the program was started.
    QVERIFY(countSourceEntries(translationFolders(WorkingFolderTables::Searched)) > 0);
}

void TestLocalization::sizesAndDatesFollowTheLanguage_data()
{
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("size");
    // English uses a singular for one byte and a plural for zero or more. 1234567 bytes are shown
    // with one decimal as 1.2 MB.
    QTest::newRow("one byte") << AppLanguage::En << qint64(1) << QStringLiteral("1 byte");
    QTest::newRow("no bytes") << AppLanguage::En << qint64(0) << QStringLiteral("0 bytes");
    QTest::newRow("bytes") << AppLanguage::En << qint64(12) << QStringLiteral("12 bytes");
    QTest::newRow("megabytes") << AppLanguage::En << qint64(1234567) << QStringLiteral("1.2 MB");
    QTest::newRow("japanese") << AppLanguage::Ja << qint64(1) << QStringLiteral("1 バイト");
    QTest::newRow("german decimal comma")
        << AppLanguage::De << qint64(1234567) << QStringLiteral("1,2 MB");
    // The size is written with the language's digits, and the whole text is wrapped in the two
    // marks shown, while the unit word stays English.
    QTest::newRow("arabic digits")
        << AppLanguage::Ar << qint64(12) << QStringLiteral("\u2068\u0661\u0662 bytes\u2069");
}

void TestLocalization::sizesAndDatesFollowTheLanguage()
{
    QFETCH(AppLanguage, language);
    QFETCH(qint64, bytes);
    QFETCH(QString, size);
    // The LocaleSettings is a temporary, yet the applied language stays in effect for the
    // formatting below.
    LocaleSettings(*m_defaults, [] { return QStringList{}; }).apply(language);
    QCOMPARE(formatByteCount(bytes), size);
    // Dates keep one pattern and take the language's digits.
    const QDateTime noon(QDate(2024, 3, 9), QTime(12, 5));
    // dateText takes nanoseconds since the epoch, so the milliseconds are multiplied by 1000000.
    const QString date = FileItem::dateText(noon.toMSecsSinceEpoch() * 1000000);
    // The date is compared with the interface locale's own rendering of the same pattern. For
    // every language except Arabic it must also equal the plain ASCII form, and for Arabic it must
    // contain no ASCII 2.
    QCOMPARE(date, interfaceLocale().toString(noon, QStringLiteral("yyyy/MM/dd HH:mm")));
    if (language == AppLanguage::Ar)
        QVERIFY(!date.contains(QLatin1Char('2')));
    else
        QCOMPARE(date, QStringLiteral("2024/03/09 12:05"));
}

VEL_TEST_MAIN_CORE(TestLocalization)
#include "test_localization.moc"
