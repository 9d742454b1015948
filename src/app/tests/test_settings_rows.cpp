/*
 * Checks the row lists that the settings tabs are built from, and the helpers that write their
 * labels. A row has a kind and a key. It reads its value from the settings and stores into them,
 * and it reports whether it is enabled or shown from the values of other keys. Its text is worked
 * out when asked for, in whatever language is applied at that moment. A single TempSettings lives
 * as long as the test object. Each test function starts in English, because applying a language
 * changes every text read afterwards.
 */
#include "app/settings_rows.h"

#include "app/app_info.h"
#include "core/isolated_text.h"
#include "core/locale_settings.h"
#include "core/localized_text.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QTest>

#include <algorithm>

using namespace App;
using namespace Qt::StringLiterals;

namespace {

// The keys of the rows bound to one, in order; dividers and help texts as "-" and "?".
QStringList rowKeys(const QList<SettingsRow> &rows)
{
    // Collects the keys in the space-separated form the expected strings use.
    QStringList keys;
    for (const SettingsRow &row : rows) {
        // A row of any other kind with an empty key is the language row, which stores through
        // LocaleSettings rather than under a key of its own.
        if (row.kind == SettingsRowKind::Divider)
            keys.append(QStringLiteral("-"));
        else if (row.kind == SettingsRowKind::Help)
            keys.append(QStringLiteral("?"));
        else
            keys.append(row.key.isEmpty() ? QStringLiteral("language") : row.key);
    }
    return keys;
}

const SettingsRow &rowOf(const QList<SettingsRow> &rows, const QString &key)
{
    // Returns the first row with this key. qFatal ends the whole run when none matches, so a
    // misspelt key cannot pass silently.
    for (const SettingsRow &row : rows) {
        if (row.key == key)
            return row;
    }
    qFatal("no row for %s", qPrintable(key));
}

} // namespace

class TestSettingsRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function, so no test inherits another's language. Values stored under
    // other keys are not reset and carry over between tests.
    void init() { Core::LocaleSettings(m_settings->defaults).apply(Core::AppLanguage::En); }
    // Repeats the reset after each test, so the last test also leaves English applied.
    void cleanup() { init(); }
    void languageLabels_data();
    void languageLabels();
    void languageNamesStayReadable_data();
    void languageNamesStayReadable();
    void generalTabOrderAndBindings();
    void languagesShowTheirShareOnceCounted();
    void recentItemsCountFollowsBothToggles();
    void inputTabFollowsTheTerminal();
    void languageRowSetsTheLanguage();
    void terminalHelpNamesTheSideThePaneIsOn();
    void notificationChoiceTexts();
    void notificationChoicesSpeakTheLanguage();
    void notificationsTabFollowsTheTerminalAndTheSwitch();

private:
    std::unique_ptr<TestSupport::TempSettings> m_settings =
        std::make_unique<TestSupport::TempSettings>();
};

void TestSettingsRows::languageLabels_data()
{
    QTest::addColumn<Core::AppLanguage>("language");
    QTest::addColumn<int>("sources");
    // sources is the number of texts to translate, and entries is the number a language's table
    // has. A percentage is derived from the two.
    QTest::addColumn<int>("entries"); // -1: no table
    QTest::addColumn<QString>("expected");
    const auto de = Core::AppLanguage::De;
    const QString german = Core::displayName(de);
    QTest::newRow("first three show the name alone")
        << Core::AppLanguage::Ja << 1000 << -1 << Core::displayName(Core::AppLanguage::Ja);
    // 857 of 1000 is 85.7, and the label shows 85: the figure is truncated, not rounded up.
    QTest::newRow("85.7 % is cut, not rounded")
        << de << 1000 << 857 << german + QStringLiteral(" (85%)");
    // 1999 of 2000 counts as complete, so no percentage is shown. 998 of 1000, two rows below,
    // still shows 99.
    QTest::newRow("99.95 % is whole") << de << 2000 << 1999 << german;
    QTest::newRow("more entries than texts is whole") << de << 100 << 120 << german;
    QTest::newRow("99.8 % shows 99") << de << 1000 << 998 << german + QStringLiteral(" (99%)");
    // Japanese with no table shows its name alone, but German with no table shows 0%.
    QTest::newRow("no table") << de << 1000 << -1 << german + QStringLiteral(" (0%)");
    const auto ar = Core::AppLanguage::Ar;
    QTest::newRow("a name written right to left keeps the number apart")
        << ar << 1000 << 990
        << Core::isolatedText(Core::displayName(ar)) + QStringLiteral(" (99%)");
    // Zero source texts give 0% rather than a division by zero.
    QTest::newRow("no source texts") << de << 0 << 50 << german + QStringLiteral(" (0%)");
}

void TestSettingsRows::languageLabels()
{
    QFETCH(Core::AppLanguage, language);
    QFETCH(int, sources);
    QFETCH(int, entries);
    QFETCH(QString, expected);
    // The -1 of the data turns into a missing table.
    QCOMPARE(languageLabel(language, sources, entries < 0 ? std::nullopt : std::optional(entries)),
             expected);
}

// Fonts that draw Latin, kana and kanji only, as on a desktop without Thai or
// Devanagari fonts.
bool latinAndJapaneseOnly(const QString &text)
{
    // Stands in for a font check, passed to the naming helpers. Common and Inherited are included
    // so that spaces, digits, punctuation and combining marks do not make a name count as
    // undrawable.
    return std::ranges::all_of(text, [](QChar c) {
        return c.script() == QChar::Script_Latin || c.script() == QChar::Script_Common ||
               c.script() == QChar::Script_Inherited || c.script() == QChar::Script_Han ||
               c.script() == QChar::Script_Hiragana || c.script() == QChar::Script_Katakana;
    });
}

void TestSettingsRows::languageNamesStayReadable_data()
{
    QTest::addColumn<Core::AppLanguage>("interface");
    QTest::addColumn<Core::AppLanguage>("language");
    QTest::addColumn<QString>("expected");
    using Core::AppLanguage;
    QTest::newRow("a drawn name is the language's own")
        << AppLanguage::En << AppLanguage::Ja << u"日本語"_s;
    // The Thai script fails the check, so the name falls back to the interface language, English
    // here.
    QTest::newRow("undrawn: in the interface language")
        << AppLanguage::En << AppLanguage::Th << u"Thai"_s;
    QTest::newRow("undrawn: in Japanese")
        << AppLanguage::Ja << AppLanguage::Hi << u"ヒンディー語"_s;
    QTest::newRow("accented Latin is drawn")
        << AppLanguage::En << AppLanguage::PtBR << Core::displayName(AppLanguage::PtBR);
    // With Thai applied, the name in Thai is still undrawable. The fallback then ends in English.
    QTest::newRow("undrawn in the interface language too: in English")
        << AppLanguage::Th << AppLanguage::Th << u"Thai"_s;
}

void TestSettingsRows::languageNamesStayReadable()
{
    QFETCH(Core::AppLanguage, interface);
    QFETCH(Core::AppLanguage, language);
    QFETCH(QString, expected);
    Core::LocaleSettings(m_settings->defaults).apply(interface);
    QCOMPARE(languageName(language, latinAndJapaneseOnly), expected);
    // The label begins with the same name that languageName chose.
    QVERIFY(languageLabel(language, 100, 50, latinAndJapaneseOnly).startsWith(expected));
    // Without a judge of the fonts every name is the language's own.
    QCOMPARE(languageName(language, {}), Core::displayName(language));
}

void TestSettingsRows::generalTabOrderAndBindings()
{
    Core::LocaleSettings locale(m_settings->defaults);
    const QList<SettingsRow> rows = generalTabRows(locale);
    // The first row has an empty key, which rowKeys writes as "language".
    QCOMPARE(rowKeys(rows),
             (QStringLiteral("language ? - viewMode showHiddenFiles showPathBar showStatusBar - "
                             "showRecentFiles showRecentDirectories recentFilesLimit - "
                             "terminalEnabled ? - suppressRemovalConfirmation")
                  .split(QLatin1Char(' '))));
    // The language row offers one choice for each language.
    QCOMPARE(rows.first().choices().size(), int(Core::allAppLanguages().size()));
    const QList<SettingsChoice> modes = rowOf(rows, QStringLiteral("viewMode")).choices();
    QCOMPARE(modes.size(), 4);
    QCOMPARE(modes.first().value, QVariant(QStringLiteral("icon")));
    QVERIFY(modes.first().text.startsWith(QStringLiteral("as ")));
    // A toggle reads its default until something is stored, then the stored value.
    const SettingsRow &pathBar = rowOf(rows, QStringLiteral("showPathBar"));
    // Nothing is stored yet, so the row reads its default of true.
    QCOMPARE(pathBar.value(m_settings->defaults), QVariant(true));
    pathBar.store(m_settings->defaults, false);
    QCOMPARE(m_settings->defaults.value(QStringLiteral("showPathBar")), QVariant(false));
    QCOMPARE(pathBar.value(m_settings->defaults), QVariant(false));
}

void TestSettingsRows::languagesShowTheirShareOnceCounted()
{
    Core::LocaleSettings locale(m_settings->defaults);
    std::optional<LanguageTableCounts> counts;
    // The counts are captured by reference and the lambda is called each time choices() is called.
    // Setting counts later changes the labels without rebuilding the rows.
    const QList<SettingsRow> rows = generalTabRows(locale, [&counts] { return counts; });
    const auto labelOf = [&rows](Core::AppLanguage language) {
        for (const SettingsChoice &choice : rows.first().choices()) {
            if (choice.value == QVariant(Core::rawValue(language)))
                return choice.text;
        }
        return QString();
    };
    const QString german = Core::displayName(Core::AppLanguage::De);
    const QString french = Core::displayName(Core::AppLanguage::Fr);
    QCOMPARE(labelOf(Core::AppLanguage::De), german);
    // Of 1000 texts, German has 857 entries, which gives 85%.
    counts = LanguageTableCounts{1000, {{QStringLiteral("de"), 857}}};
    QCOMPARE(labelOf(Core::AppLanguage::De), german + QStringLiteral(" (85%)"));
    // A language without a table is counted as none translated.
    QCOMPARE(labelOf(Core::AppLanguage::Fr), french + QStringLiteral(" (0%)"));
    QCOMPARE(labelOf(Core::AppLanguage::Ja), Core::displayName(Core::AppLanguage::Ja));
}

void TestSettingsRows::recentItemsCountFollowsBothToggles()
{
    Core::LocaleSettings locale(m_settings->defaults);
    const QList<SettingsRow> rows = generalTabRows(locale);
    const SettingsRow &limit = rowOf(rows, QStringLiteral("recentFilesLimit"));
    auto &defaults = m_settings->defaults;
    // The limit is stored as a 64-bit integer.
    limit.store(defaults, qint64(20));
    QVERIFY(limit.isEnabled(defaults));
    defaults.setValue(QStringLiteral("showRecentFiles"), false);
    QVERIFY(limit.isEnabled(defaults));
    defaults.setValue(QStringLiteral("showRecentDirectories"), false);
    // Only when both toggles are off is the limit disabled. Its stored value of 20 is kept.
    QVERIFY(!limit.isEnabled(defaults));
    QCOMPARE(limit.value(defaults).toInt(), 20);
    defaults.setValue(QStringLiteral("showRecentDirectories"), true);
    QVERIFY(limit.isEnabled(defaults));
    // dependsOn names the keys whose change must refresh this row's enabled state.
    QVERIFY(limit.dependsOn.contains(QStringLiteral("showRecentDirectories")));
}

void TestSettingsRows::inputTabFollowsTheTerminal()
{
    const QList<SettingsRow> rows = inputTabRows();
    // Index 4 is terminalAutoASCII, and the last row is a help text.
    QCOMPARE(
        rowKeys(rows),
        (QStringLiteral("terminalSendKey ? ? - terminalAutoASCII ? ? ?").split(QLatin1Char(' '))));
    QCOMPARE(rows.first().choices().first().value, QVariant(QStringLiteral("enterSends")));
    QCOMPARE(rows.first().choices().first().text,
             QStringLiteral("Enter sends (Shift+Enter for a new line)"));
    auto &defaults = m_settings->defaults;
    const SettingsRow &hint = rows.last();
    defaults.setValue(QStringLiteral("terminalEnabled"), false);
    // With the terminal off, both controls are disabled and the last help row is shown.
    QVERIFY(!rows.first().isEnabled(defaults));
    QVERIFY(!rows.at(4).isEnabled(defaults));
    QVERIFY(hint.isShown(defaults));
    QCOMPARE(hint.text(),
             QStringLiteral("Turn on Enable Terminal in the General tab to use these."));
    defaults.setValue(QStringLiteral("terminalEnabled"), true);
    QVERIFY(rows.first().isEnabled(defaults));
    QVERIFY(rows.at(4).isEnabled(defaults));
    // Turning the terminal back on enables both controls and hides the help row.
    QVERIFY(!hint.isShown(defaults));
}

void TestSettingsRows::languageRowSetsTheLanguage()
{
    Core::LocaleSettings locale(m_settings->defaults);
    const QList<SettingsRow> rows = generalTabRows(locale);
    // Storing through the language row applies the language to the same LocaleSettings, so the
    // row's own text is then read in Japanese.
    rows.first().store(m_settings->defaults, QStringLiteral("ja"));
    QCOMPARE(locale.language(), Core::AppLanguage::Ja);
    QCOMPARE(rows.first().value(m_settings->defaults), QVariant(QStringLiteral("ja")));
    QCOMPARE(rows.first().text(), QStringLiteral("表示言語"));
    // Something that is not a language code changes nothing.
    rows.first().store(m_settings->defaults, QStringLiteral("xx"));
    QCOMPARE(locale.language(), Core::AppLanguage::Ja);
}

// A right-to-left language mirrors the window, which puts the terminal on the left: the
// help text says so there.
void TestSettingsRows::terminalHelpNamesTheSideThePaneIsOn()
{
    Core::LocaleSettings locale(m_settings->defaults);
    locale.apply(Core::AppLanguage::En);
    // Index 13 is the help row right after terminalEnabled. Its text is read again after each
    // apply, so it follows the language in effect at that moment.
    const SettingsRow help = generalTabRows(locale).at(13);
    QVERIFY2(help.text().contains(u"on the right"_s), qPrintable(help.text()));
    locale.apply(Core::AppLanguage::Ar);
    // For Arabic and Hebrew, the check is that the text places the terminal on the left.
    QVERIFY2(help.text().contains(u"على اليسار"_s), qPrintable(help.text()));
    locale.apply(Core::AppLanguage::He);
    QVERIFY2(help.text().contains(u"בצד שמאל"_s), qPrintable(help.text()));
    locale.apply(Core::AppLanguage::De);
    QVERIFY2(help.text().contains(u"rechts"_s), qPrintable(help.text()));
}

void TestSettingsRows::notificationChoiceTexts()
{
    QStringList delays;
    // notifyDelayChoices holds seven delays. Zero reads "No delay", and the singular is used for
    // exactly one second.
    for (double seconds : notifyDelayChoices)
        delays.append(notifyDelayLabel(seconds));
    QCOMPARE(delays, (QStringList{u"No delay"_s, u"Wait 0.5 seconds"_s, u"Wait 1 second"_s,
                                  u"Wait 1.5 seconds"_s, u"Wait 2 seconds"_s, u"Wait 3 seconds"_s,
                                  u"Wait 5 seconds"_s}));
    // A threshold of zero means the idle notice is off.
    QCOMPARE(idleThresholdLabel(0), u"Off"_s);
    QCOMPARE(idleThresholdLabel(60), u"After 60 seconds of silence"_s);
    // The list passed in holds the desktop's sound names. Rows 4 and 5 are the two sound rows.
    const QList<SettingsRow> rows = notificationsTabRows({u"bell"_s, u"complete"_s});
    QCOMPARE(rows.at(4).text(), u"Sound for Waiting for confirmation"_s);
    QCOMPARE(rows.at(5).text(), u"Sound for Finished"_s);
    const QList<SettingsChoice> sounds = rows.at(4).choices();
    // Default and none come first, then a separator, then one choice for each given sound in the
    // order given.
    QCOMPARE(sounds.size(), 5);
    QCOMPARE(sounds.at(0).value, QVariant(u"default"_s));
    QCOMPARE(sounds.at(1).value, QVariant(u"none"_s));
    QVERIFY(sounds.at(2).separator);
    QCOMPARE(sounds.at(3).text, u"Bell"_s);
    QCOMPARE(sounds.at(4).value, QVariant(u"complete"_s));
    QCOMPARE(sounds.at(4).text, u"Task Complete"_s);
    QVERIFY(rows.at(9).text().contains(appDisplayName()));
    // The placeholder in row 9's help text is filled with the app's display name.
    QVERIFY(!rows.at(9).text().contains(u"{0}"_s));
}

// Numbers are written as the interface language writes them, and the desktop's sounds
// are shown by readable names in that language, also one the table does not know.
void TestSettingsRows::notificationChoicesSpeakTheLanguage()
{
    Core::LocaleSettings locale(m_settings->defaults);
    locale.apply(Core::AppLanguage::De);
    // German writes the decimal with a comma.
    QCOMPARE(notifyDelayLabel(0.5), u"0,5 s warten"_s);
    QCOMPARE(idleThresholdLabel(10), u"Nach 10 Sekunden ohne Ausgabe"_s);
    QCOMPARE(notificationSoundLabel(u"alarm-clock-elapsed"_s), u"Wecker"_s);
    // A sound name missing from the table becomes words: dash and underscore turn into spaces, and
    // the first letter is capitalised.
    QCOMPARE(notificationSoundLabel(u"door-bell_ring"_s), u"Door bell ring"_s);
    locale.apply(Core::AppLanguage::Ja);
    QCOMPARE(notificationSoundLabel(u"alarm-clock-elapsed"_s), u"アラーム"_s);
}

void TestSettingsRows::notificationsTabFollowsTheTerminalAndTheSwitch()
{
    const QList<SettingsRow> rows = notificationsTabRows({});
    QCOMPARE(rowKeys(rows),
             (QStringLiteral("terminalNotifyEnabled ? terminalNotifyDelay "
                             "terminalNotifyIdleThreshold terminalNotifySound "
                             "terminalNotifyDoneSound terminalPulseUnreadIcon ? ? ? ? ?")
                  .split(QLatin1Char(' '))));
    auto &defaults = m_settings->defaults;
    // Writes + or . for rows 0, 2, 3, 4, 5 and 6 in that order, then ? when help row 1 is shown.
    const auto enabledRows = [&]() -> QString {
        QString marks;
        for (int index : {0, 2, 3, 4, 5, 6})
            marks += rows.at(index).isEnabled(defaults) ? u'+' : u'.';
        if (rows.at(1).isShown(defaults))
            marks += u'?';
        return marks;
    };
    defaults.setValue(u"terminalEnabled"_s, false);
    // Terminal off: all six controls are disabled and the help row explains why.
    QCOMPARE(enabledRows(), u"......?"_s);
    defaults.setValue(u"terminalEnabled"_s, true);
    defaults.setValue(u"terminalNotifyEnabled"_s, false);
    // Terminal on but notifications off: only the switch itself (row 0) and the icon pulse (row 6)
    // stay enabled, and the help row is hidden.
    QCOMPARE(enabledRows(), u"+....+"_s);
    defaults.setValue(u"terminalNotifyEnabled"_s, true);
    QCOMPARE(enabledRows(), u"++++++"_s);
}

VEL_TEST_MAIN_CORE(TestSettingsRows)
#include "test_settings_rows.moc"
