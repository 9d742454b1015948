/*
 * Tests AppTheme and the view mode helpers, each against a fresh settings store. init makes a
 * TempSettings before every test function and points m_defaults at its UserDefaults; cleanup
 * destroys it, so a preset stored by one test never reaches the next. The tests check how a stored
 * id maps to a preset and how choosing one reaches the appearance handler, the signal and the
 * store. They also check the raised colours derived from a preset and the string round trip of
 * view modes.
 */
#include "core/app_theme.h"
#include "core/tab_chrome.h"
#include "core/user_defaults.h"
#include "core/view_mode.h"
#include "platform/appearance.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QPalette>
#include <QSignalSpy>

#include <memory>

using namespace Core;

class TestAppTheme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void presetsAreAsDarkAsTheirColours();
    void storedIdDecidesThePreset_data();
    void storedIdDecidesThePreset();
    void choosingStoresAndApplies();
    void raisedColours();
    void viewModesRoundTrip();

private:
    std::unique_ptr<TestSupport::TempSettings> m_settings;
    // Points into *m_settings, so it is valid only between init and cleanup.
    UserDefaults *m_defaults = nullptr;
};

void TestAppTheme::init()
{
    m_settings = std::make_unique<TestSupport::TempSettings>();
    m_defaults = &m_settings->defaults;
}

void TestAppTheme::cleanup()
{
    m_settings.reset();
}

// A preset forces a dark or light palette around its own colours; a preset that says
// the opposite of its colours would give light text on a light window.
void TestAppTheme::presetsAreAsDarkAsTheirColours()
{
    // The preset id is the failure message, so a failing check names the preset.
    for (const ThemePreset &preset : ThemePreset::all()) {
        QPalette palette;
        palette.setColor(QPalette::Window, preset.surface);
        QVERIFY2(Platform::isDark(palette) == preset.isDark, qPrintable(preset.id));
        palette.setColor(QPalette::Window, preset.base);
        QVERIFY2(Platform::isDark(palette) == preset.isDark, qPrintable(preset.id));
    }
}

void TestAppTheme::storedIdDecidesThePreset_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("presetID");
    QTest::addColumn<QString>("presetName");
    // With nothing stored the id falls back to "system", which has no preset of its own.
    QTest::newRow("nothing stored") << QVariant() << QStringLiteral("system") << QString();
    QTest::newRow("alias of the sibling program")
        << QVariant(QStringLiteral("ormistal")) << QStringLiteral("tokyonight")
        << QStringLiteral("Tokyo Night");
    QTest::newRow("preset") << QVariant(QStringLiteral("dracula")) << QStringLiteral("dracula")
                            << QStringLiteral("Dracula");
    QTest::newRow("unknown id is kept but has no preset")
        << QVariant(QStringLiteral("solarized")) << QStringLiteral("solarized") << QString();
    // Ids are matched case by case: "Nord" is kept as the id but finds no preset.
    QTest::newRow("case matters") << QVariant(QStringLiteral("Nord")) << QStringLiteral("Nord")
                                  << QString();
    // A stored value that is not text counts as nothing stored and gives "system".
    QTest::newRow("not a text") << QVariant(3) << QStringLiteral("system") << QString();
}

void TestAppTheme::storedIdDecidesThePreset()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, presetID);
    QFETCH(QString, presetName);
    const QString key = QString::fromLatin1(AppTheme::storageKey);
    m_defaults->setValue(key, stored);
    AppTheme theme(*m_defaults);
    QCOMPARE(theme.presetID(), presetID);
    QCOMPARE(theme.preset() ? theme.preset()->name : QString(), presetName);
    // Creation writes nothing back: the alias stays stored until the user picks.
    QCOMPARE(m_defaults->value(key), stored);
}

void TestAppTheme::choosingStoresAndApplies()
{
    AppTheme theme(*m_defaults);
    QList<AppTheme::Appearance> applied;
    theme.setAppearanceHandler(
        [&](AppTheme::Appearance appearance, const std::optional<ThemePreset> &) {
            applied.append(appearance);
        });
    QSignalSpy changed(&theme, &AppTheme::presetIDChanged);
    theme.setPresetID(QStringLiteral("paper"));
    theme.setPresetID(QStringLiteral("nord"));
    theme.setPresetID(QStringLiteral("system"));
    // The handler runs once for each setPresetID, in order, with the appearance that preset asks
    // for: paper light, nord dark, system left to the platform.
    QCOMPARE(applied,
             (QList<AppTheme::Appearance>{AppTheme::Appearance::Light, AppTheme::Appearance::Dark,
                                          AppTheme::Appearance::System}));
    QCOMPARE(changed.count(), 3);
    // Only the last choice stays stored.
    QCOMPARE(m_defaults->text(QString::fromLatin1(AppTheme::storageKey)), QStringLiteral("system"));
}

void TestAppTheme::raisedColours()
{
    AppTheme theme(*m_defaults);
    // With the default "system" id these colours are fixed values, and so is the tab bar
    // background.
    QCOMPARE(theme.raisedSurface(true), QColor(96, 96, 96));
    QCOMPARE(theme.raisedBorder(false), QColor(255, 255, 255));
    QCOMPARE(TabChrome::barBackground(false), QColor(214, 214, 214));

    theme.setPresetID(QStringLiteral("nord"));
    // #3B4252 moved 6 % toward white, whatever the appearance.
    const QColor surface = theme.raisedSurface(false);
    // Worked for red: 0x3B is 59, and 59 + 196 × 0.06 = 70.76 rounds to 71; green gives 77 and
    // blue gives 92.
    QCOMPARE(surface.red(), qRound(0x3B + (255 - 0x3B) * 0.06));
    QCOMPARE(surface.green(), qRound(0x42 + (255 - 0x42) * 0.06));
    QCOMPARE(surface.blue(), qRound(0x52 + (255 - 0x52) * 0.06));
    // The border moves 10 % instead: 0x4C is 76, and 76 + 179 × 0.1 = 93.9 rounds to 94.
    QCOMPARE(theme.raisedBorder(true).red(), qRound(0x4C + (255 - 0x4C) * 0.1));
}

void TestAppTheme::viewModesRoundTrip()
{
    for (ViewMode mode : allViewModes)
        QCOMPARE(viewMode(rawValue(mode)), mode);
    // "List" is not the raw value of any mode, so viewMode finds none.
    QCOMPARE(viewMode(QStringLiteral("List")), std::nullopt);
    QCOMPARE(title(ViewMode::Column), QStringLiteral("Columns"));
}

VEL_TEST_MAIN_CORE(TestAppTheme)
#include "test_app_theme.moc"
