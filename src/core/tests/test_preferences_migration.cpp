/*
 * Tests PreferencesMigration::migrate, which copies keys from the first older domain the platform
 * source can read into UserDefaults. It returns that domain, or nullopt when nothing is copied. It
 * writes recordKey on the first call, with the domain name when it copies and with empty text when
 * it does not, and later calls return nullopt without copying. Keys that isMigratableKey rejects
 * as platform state are skipped, as are keys already stored or registered. Each test gets fresh
 * temporary settings from init.
 */
#include "core/preferences_migration.h"
#include "core/user_defaults.h"
#include "platform/older_preferences.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

using namespace Core;
namespace Migration = Core::PreferencesMigration;

namespace {

const QString olderDomain = QStringLiteral("jp.Dorvantix.Olvenbrook");

} // namespace

class TestPreferencesMigration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void copiesOnceAndSkipsPlatformState();
    void storedAndRegisteredValuesWin();
    void nothingToCopyIsRecordedAndNeverRetried();
    void refusedDomainIsSkipped();
    void excludedPrefixes_data();
    void excludedPrefixes();

private:
    std::unique_ptr<TestSupport::TempSettings> m_settings;
    // Points into m_settings; used to place a second settings file beside the first.
    TestSupport::TempTree *m_tree = nullptr;
    UserDefaults *m_defaults = nullptr;
};

void TestPreferencesMigration::init()
{
    m_settings = std::make_unique<TestSupport::TempSettings>();
    m_tree = &m_settings->tree;
    m_defaults = &m_settings->defaults;
}

void TestPreferencesMigration::cleanup()
{
    m_settings.reset();
}

void TestPreferencesMigration::copiesOnceAndSkipsPlatformState()
{
    Platform::FakeOlderPreferences older;
    // Two ordinary keys and one window-frame key, which migration must leave behind.
    older.setDomain(olderDomain,
                    {{QStringLiteral("viewMode"), QStringLiteral("icon")},
                     {QStringLiteral("NSWindow Frame main"), QStringLiteral("0 0 1 1")},
                     {QStringLiteral("recentFilesLimit"), 20}});
    // The return value names the domain that was copied from.
    QCOMPARE(Migration::migrate(*m_defaults, {olderDomain}, older), olderDomain);
    QCOMPARE(m_defaults->text(QStringLiteral("viewMode")), QStringLiteral("icon"));
    QCOMPARE(m_defaults->integer(QStringLiteral("recentFilesLimit")), 20);
    QVERIFY(!m_defaults->hasStoredValue(QStringLiteral("NSWindow Frame main")));
    // Copying also stores that domain under recordKey.
    QCOMPARE(m_defaults->text(Migration::recordKey), olderDomain);

    // Never again, even when the older domain changes.
    older.setDomain(olderDomain, {{QStringLiteral("showPathBar"), false}});
    QCOMPARE(Migration::migrate(*m_defaults, {olderDomain}, older), std::nullopt);
    // The new key stays unset, so the second call copied nothing at all.
    QVERIFY(!m_defaults->hasStoredValue(QStringLiteral("showPathBar")));
}

void TestPreferencesMigration::storedAndRegisteredValuesWin()
{
    // A stored value and a registered default both exist before migrating, and each is meant to
    // win over the older domain.
    m_defaults->setValue(QStringLiteral("viewMode"), QStringLiteral("list"));
    m_defaults->registerDefaults({{QStringLiteral("AppleShowAll"), true}});
    Platform::FakeOlderPreferences older;
    older.setDomain(olderDomain, {{QStringLiteral("viewMode"), QStringLiteral("icon")},
                                  {QStringLiteral("AppleShowAll"), false},
                                  {QStringLiteral("AppleOther"), QStringLiteral("x")},
                                  {QStringLiteral("showStatusBar"), false}});
    // migrate still reports the domain even though some of its keys were not copied.
    QCOMPARE(Migration::migrate(*m_defaults, {olderDomain}, older), olderDomain);
    QCOMPARE(m_defaults->text(QStringLiteral("viewMode")), QStringLiteral("list"));
    // A registered default counts as present, so the older false value is not stored.
    QVERIFY(!m_defaults->hasStoredValue(QStringLiteral("AppleShowAll")));
    // A key with this platform prefix that no excluded prefix matches is copied.
    QCOMPARE(m_defaults->text(QStringLiteral("AppleOther")), QStringLiteral("x"));
    // The default of true does not come back, which shows that the older false was stored.
    QCOMPARE(m_defaults->boolValue(QStringLiteral("showStatusBar"), true), false);
}

void TestPreferencesMigration::nothingToCopyIsRecordedAndNeverRetried()
{
    // A platform source that has no older preferences at all.
    Platform::NoOlderPreferences linux;
    QCOMPARE(Migration::migrate(*m_defaults, {olderDomain}, linux), std::nullopt);
    QVERIFY(m_defaults->hasStoredValue(Migration::recordKey));
    // The record is present but holds empty text, so the fallback "absent" is not returned.
    QCOMPARE(m_defaults->text(Migration::recordKey, QStringLiteral("absent")), QString());

    // An older domain that turns up later is never copied.
    Platform::FakeOlderPreferences older;
    older.setDomain(olderDomain, {{QStringLiteral("viewMode"), QStringLiteral("icon")}});
    QCOMPARE(Migration::migrate(*m_defaults, {olderDomain}, older), std::nullopt);
    QVERIFY(!m_defaults->hasStoredValue(QStringLiteral("viewMode")));

    // A domain holding only platform state counts as empty.
    UserDefaults fresh(m_tree->path(QStringLiteral("fresh.json")));
    // A new settings file with no record, so only these platform-state keys decide the outcome.
    older.setDomain(olderDomain, {{QStringLiteral("NSToolbar Configuration"), 1},
                                  {QStringLiteral("com.apple.x"), 2}});
    QCOMPARE(Migration::migrate(fresh, {olderDomain}, older), std::nullopt);
    // Only the record is stored, so an empty result still writes it.
    QCOMPARE(fresh.storedKeys(), QStringList{Migration::recordKey});
}

void TestPreferencesMigration::refusedDomainIsSkipped()
{
    Platform::FakeOlderPreferences older;
    // Reading domain "a" fails, so migrate moves on to the next name in order.
    older.refuse(QStringLiteral("a"));
    older.setDomain(QStringLiteral("b"), {{QStringLiteral("k"), 1}});
    QCOMPARE(Migration::migrate(*m_defaults, {QStringLiteral("a"), QStringLiteral("b")}, older),
             QStringLiteral("b"));
    QCOMPARE(m_defaults->integer(QStringLiteral("k")), 1);
}

void TestPreferencesMigration::excludedPrefixes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("migratable");
    // One row per excluded prefix, plus near misses that must still migrate.
    QTest::newRow("window frame") << QStringLiteral("NSWindow Frame x") << false;
    QTest::newRow("split view") << QStringLiteral("NSSplitView Subview") << false;
    QTest::newRow("navigation panel") << QStringLiteral("NSNavLastRootDirectory") << false;
    QTest::newRow("saved state") << QStringLiteral("ApplePersistenceIgnoreState") << false;
    QTest::newRow("platform setting") << QStringLiteral("com.apple.trackpad") << false;
    // Not every key with this platform prefix is excluded, only the listed kinds.
    QTest::newRow("other Apple key") << QStringLiteral("AppleLanguages") << true;
    // Prefixes match case-sensitively, so the lower-case "nswindow" migrates.
    QTest::newRow("prefix is case-sensitive") << QStringLiteral("nswindow") << true;
    QTest::newRow("ordinary") << QStringLiteral("themePreset") << true;
}

void TestPreferencesMigration::excludedPrefixes()
{
    QFETCH(QString, key);
    QFETCH(bool, migratable);
    QCOMPARE(Migration::isMigratableKey(key), migratable);
}

VEL_TEST_MAIN_CORE(TestPreferencesMigration)
#include "test_preferences_migration.moc"
