/*
 * Tests terminal appearance: font settings with their fallbacks and change notices, boolean-only
 * readers of settings, built-in theme lookup, hex colour parsing, applying a theme to the
 * emulator's colours, and the theme store. AppearanceFixture supplies temporary settings and a
 * notification center, and counts the posts of one notification name, so a test can check both the
 * stored value and how many announcements a setter made.
 */
#include "core/monospaced_font.h"
#include "terminal/emulator.h"
#include "terminal/terminal_font.h"
#include "terminal/terminal_theme.h"

#include "core/notification_center.h"
#include "core/notification_names.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

using namespace Terminal;
using namespace Qt::StringLiterals;

using OptionalColor = std::optional<QColor>;
// Lets std::optional<QColor> serve as a QTest data column.
Q_DECLARE_METATYPE(OptionalColor)

namespace {

struct AppearanceFixture
{
    TestSupport::TempSettings settings;
    Core::NotificationCenter center;
    int posted = 0;

    explicit AppearanceFixture(const QString &name)
    {
        // The center itself is the observer's context, so the counting lasts as long as the
        // fixture.
        center.observe(name, &center, [this](const Core::Notification &) { ++posted; });
    }
};

} // namespace

class TestTerminalAppearance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fontReadsItsDefaults_data();
    void fontReadsItsDefaults();
    void fontChangesAreStoredAndAnnounced();
    void readersTakeOnlyBooleans();
    void themesAreFoundById();
    void parsesHexColours_data();
    void parsesHexColours();
    void themeKeepsWhatDoesNotParse();
    void systemThemeRestoresSystemColours();
    void themeStoreAnnouncesEverySet();
};

// Size falls back to 13 when it is absent, zero or negative; spacing falls back to 1.0 when it is
// absent or zero. The "negative" row shows that a valid spacing of 1.2 is kept even when the size
// next to it is rejected.
void TestTerminalAppearance::fontReadsItsDefaults_data()
{
    QTest::addColumn<QVariant>("storedSize");
    QTest::addColumn<QVariant>("storedSpacing");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("spacing");
    QTest::newRow("nothing stored") << QVariant() << QVariant() << 13.0 << 1.0;
    QTest::newRow("zero") << QVariant(0.0) << QVariant(0.0) << 13.0 << 1.0;
    QTest::newRow("negative") << QVariant(-4.0) << QVariant(1.2) << 13.0 << 1.2;
    QTest::newRow("stored") << QVariant(15.0) << QVariant(1.5) << 15.0 << 1.5;
}

void TestTerminalAppearance::fontReadsItsDefaults()
{
    QFETCH(QVariant, storedSize);
    QFETCH(QVariant, storedSpacing);
    AppearanceFixture fixture(Core::Names::tessalineTerminalFontChanged);
    fixture.settings.defaults.setValue(u"terminalFontSize"_s, storedSize);
    fixture.settings.defaults.setValue(u"terminalLineSpacing"_s, storedSpacing);
    const TerminalFont font(fixture.settings.defaults, fixture.center);
    QCOMPARE(font.family(), u"__system__"_s);
    QTEST(font.size(), "size");
    QTEST(font.lineSpacing(), "spacing");
}

// The notification count is polled, so a queued delivery still counts; the size is stored as the
// double 15.0.
void TestTerminalAppearance::fontChangesAreStoredAndAnnounced()
{
    AppearanceFixture fixture(Core::Names::tessalineTerminalFontChanged);
    TerminalFont font(fixture.settings.defaults, fixture.center);
    font.setSize(15);
    VEL_TRY_COMPARE(fixture.posted, 1);
    QCOMPARE(fixture.settings.defaults.value(u"terminalFontSize"_s), QVariant(15.0));
    // An unknown family still yields a monospaced font at the stored size.
    font.setFamily(u"No Such Family Anywhere"_s);
    QVERIFY(Core::isMonospaced(font.font()));
    QCOMPARE(font.font().pointSizeF(), 15.0);
}

// Strings such as "true" and "false" are ignored, and the defaults stand (cursor blink off, Metal
// on); only real booleans change the result.
void TestTerminalAppearance::readersTakeOnlyBooleans()
{
    TestSupport::TempSettings settings;
    QVERIFY(!terminalCursorBlinks(settings.defaults));
    QVERIFY(terminalUseMetalSetting(settings.defaults));
    settings.defaults.setValue(u"terminalCursorBlink"_s, u"true"_s);
    settings.defaults.setValue(u"terminalUseMetal"_s, u"false"_s);
    QVERIFY(!terminalCursorBlinks(settings.defaults));
    QVERIFY(terminalUseMetalSetting(settings.defaults));
    settings.defaults.setValue(u"terminalCursorBlink"_s, true);
    settings.defaults.setValue(u"terminalUseMetal"_s, false);
    QVERIFY(terminalCursorBlinks(settings.defaults));
    QVERIFY(!terminalUseMetalSetting(settings.defaults));
}

// Lookup matches ids, not display names; an unknown or empty id gives the system theme. Every
// built-in must have ansiColors, and the two solarized themes share one ansi list.
void TestTerminalAppearance::themesAreFoundById()
{
    QCOMPARE(TerminalTheme::builtins().size(), 8);
    QCOMPARE(TerminalTheme::theme(u"gruvbox-dark"_s).displayName, u"Gruvbox Dark"_s);
    QCOMPARE(TerminalTheme::theme(u"Gruvbox Dark"_s), TerminalTheme::system());
    QCOMPARE(TerminalTheme::theme(QString()), TerminalTheme::system());
    for (const TerminalTheme &theme : TerminalTheme::builtins())
        QVERIFY2(theme.ansiColors().has_value(), qPrintable(theme.id));
    QCOMPARE(TerminalTheme::theme(u"solarized-dark"_s).ansi,
             TerminalTheme::theme(u"solarized-light"_s).ansi);
}

// Six hex digits, with an optional leading '#', surrounding spaces and tabs trimmed, in either
// case. Five or eight digits, a non-hex letter, a full-width digit or a space after '#' give no
// colour.
void TestTerminalAppearance::parsesHexColours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptionalColor>("color");
    const QColor pink = QColor::fromRgb(0xff, 0x00, 0x80);
    QTest::newRow("with sign") << u"#ff0080"_s << OptionalColor(pink);
    QTest::newRow("without sign, upper case, spaced") << u" \tFF0080 "_s << OptionalColor(pink);
    QTest::newRow("five digits") << u"#ff008"_s << OptionalColor();
    QTest::newRow("eight digits") << u"#ff0080ff"_s << OptionalColor();
    QTest::newRow("not hexadecimal") << u"#ff00g0"_s << OptionalColor();
    QTest::newRow("full-width digit") << u"#ff008０"_s << OptionalColor();
    QTest::newRow("sign with space inside") << u"# ff0080"_s << OptionalColor();
}

void TestTerminalAppearance::parsesHexColours()
{
    QFETCH(QString, text);
    QFETCH(OptionalColor, color);
    QCOMPARE(colorFromHex(text), color);
}

// Dropping the last ansi entry and setting an unparsable cursor make appliedTo keep the previous
// palette and cursor, while background, foreground and selection still come from the theme.
void TestTerminalAppearance::themeKeepsWhatDoesNotParse()
{
    TerminalTheme theme = TerminalTheme::theme(u"one-dark"_s);
    theme.ansi.removeLast();
    theme.cursor = u"nope"_s;
    const TerminalColors before = TerminalColors::defaults();
    const TerminalColors after = theme.appliedTo(before, QPalette());
    QCOMPARE(after.palette, before.palette);
    QCOMPARE(after.cursor, before.cursor);
    QCOMPARE(after.background, QColor(u"#282c34"_s));
    QCOMPARE(after.foreground, QColor(u"#abb2bf"_s));
    QCOMPARE(after.selection, QColor(u"#3e4451"_s));

    Emulator emulator(10, 2);
    applyTheme(theme, emulator, QPalette());
    // applyTheme on an emulator must produce exactly the colours that appliedTo computes.
    QCOMPARE(emulator.colors(), after);
}

// The system theme takes its foreground, background and selection from the palette's Text, Base
// and Highlight roles, and restores the default ansi palette after tokyo-night had replaced entry
// 1.
void TestTerminalAppearance::systemThemeRestoresSystemColours()
{
    QPalette system;
    system.setColor(QPalette::Text, Qt::black);
    system.setColor(QPalette::Base, Qt::white);
    system.setColor(QPalette::Highlight, Qt::blue);
    const TerminalColors dark =
        TerminalTheme::theme(u"tokyo-night"_s).appliedTo(TerminalColors::defaults(), system);
    QCOMPARE(dark.palette[1], QColor(u"#f7768e"_s));
    const TerminalColors back = TerminalTheme::system().appliedTo(dark, system);
    QCOMPARE(back.foreground, QColor(Qt::black));
    QCOMPARE(back.background, QColor(Qt::white));
    QCOMPARE(back.selection, QColor(Qt::blue));
    QCOMPARE(back.palette, TerminalColors::defaults().palette);
}

// Setting the same id twice posts twice, so every set is announced even when nothing changes; the
// id is stored under terminalThemeID, and theme() resolves it to the built-in.
void TestTerminalAppearance::themeStoreAnnouncesEverySet()
{
    AppearanceFixture fixture(Core::Names::tessalineTerminalThemeChanged);
    fixture.settings.defaults.setValue(u"terminalThemeID"_s, u"one-dark"_s);
    TerminalThemeStore store(fixture.settings.defaults, fixture.center);
    QCOMPARE(store.id(), u"one-dark"_s);
    store.setId(u"github-light"_s);
    store.setId(u"github-light"_s);
    VEL_TRY_COMPARE(fixture.posted, 2);
    QCOMPARE(fixture.settings.defaults.text(u"terminalThemeID"_s), u"github-light"_s);
    QCOMPARE(store.theme().displayName, u"GitHub Light"_s);
}

VEL_TEST_MAIN(TestTerminalAppearance)
#include "test_terminal_appearance.moc"
