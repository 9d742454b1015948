// Usage counts: kept across launches, and a stored table with a bad value keeps the
// counts it can read.
#include "core/user_defaults.h"
#include "palette/palette_usage_store.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QTest>

using Palette::PaletteUsageStore;

// Test class for the usage store: each slot opens its own settings file in a fresh temporary tree,
// so no counts carry from one test into the next.
class TestPaletteUsageStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countsSurviveARelaunch();
    void storedTableKeepsWhatItCanRead_data();
    void storedTableKeepsWhatItCanRead();
    void countsUnderAnOldIdCountForTheNewOne();
};

// Records three uses, writes the settings file, then reads it back through a second defaults and
// store to check that the counts outlive both objects.
void TestPaletteUsageStore::countsSurviveARelaunch()
{
    TestSupport::TempTree tree;
    const QString file = tree.path(QStringLiteral("settings.json"));
    {
        Core::UserDefaults defaults(file);
        PaletteUsageStore store(defaults);
        // An id that was never recorded reads as zero, not as a failure.
        QCOMPARE(store.count(QStringLiteral("act.newFolder")), 0);
        store.record(QStringLiteral("act.newFolder"));
        store.record(QStringLiteral("act.newFolder"));
        store.record(QStringLiteral("dir./home/u/Work"));
        // Each record updates the "paletteUsage" table in the defaults at once, before any flush;
        // here two records of one id give 2.
        QCOMPARE(defaults.dictionary(QStringLiteral("paletteUsage"))
                     .value(QStringLiteral("act.newFolder"))
                     .toLongLong(),
                 2);
        // The flush must succeed, and the block ends so that the first defaults and store are gone
        // before the second pair reads the same file.
        QVERIFY(defaults.flush());
    }
    // The file keeps the counts as JSON numbers; they must read back as counts.
    Core::UserDefaults defaults(file);
    PaletteUsageStore store(defaults);
    QCOMPARE(store.count(QStringLiteral("act.newFolder")), 2);
    QCOMPARE(store.count(QStringLiteral("dir./home/u/Work")), 1);
}

// Each row holds a value that is not a whole count: text "3", a Boolean, 2.5 and a one-item list.
// A whole double such as 7.0 is not among them, because it reads back as a count.
void TestPaletteUsageStore::storedTableKeepsWhatItCanRead_data()
{
    QTest::addColumn<QVariant>("bad");
    QTest::newRow("a text") << QVariant(QStringLiteral("3"));
    QTest::newRow("a Boolean") << QVariant(true);
    QTest::newRow("a fraction") << QVariant(2.5);
    QTest::newRow("a list") << QVariant(QVariantList{1});
}

void TestPaletteUsageStore::storedTableKeepsWhatItCanRead()
{
    QFETCH(QVariant, bad);
    TestSupport::TempTree tree;
    Core::UserDefaults defaults(tree.path(QStringLiteral("settings.json")));
    // The table mixes an integer, the bad value and 7.0 stored as a double, the form a JSON number
    // can take once it is read back.
    defaults.setValue(QStringLiteral("paletteUsage"),
                      QVariantMap{{QStringLiteral("act.search"), qint64(4)},
                                  {QStringLiteral("act.info"), bad},
                                  {QStringLiteral("view.list"), 7.0}});
    PaletteUsageStore store(defaults);
    QCOMPARE(store.count(QStringLiteral("act.search")), 4);
    QCOMPARE(store.count(QStringLiteral("view.list")), 7);
    // The unreadable entry counts as zero while its neighbours keep 4 and 7.
    QCOMPARE(store.count(QStringLiteral("act.info")), 0);

    // The next use writes the counts it kept, not a table that starts over.
    store.record(QStringLiteral("act.info"));
    // Recording the unreadable id gives 0 + 1 = 1 and rewrites the two good counts unchanged.
    const QVariantMap stored = defaults.dictionary(QStringLiteral("paletteUsage"));
    QCOMPARE(stored.value(QStringLiteral("act.search")).toLongLong(), 4);
    QCOMPARE(stored.value(QStringLiteral("view.list")).toLongLong(), 7);
    QCOMPARE(stored.value(QStringLiteral("act.info")).toLongLong(), 1);
}

// The reveal entry was once kept as "act.reveal": its uses still rank it, and the next
// record stores them under "act.revealFinder" alone.
void TestPaletteUsageStore::countsUnderAnOldIdCountForTheNewOne()
{
    TestSupport::TempTree tree;
    Core::UserDefaults defaults(tree.path(QStringLiteral("settings.json")));
    // Both the old id and the new one are stored, so the store has to merge them.
    defaults.setValue(QStringLiteral("paletteUsage"),
                      QVariantMap{{QStringLiteral("act.reveal"), qint64(3)},
                                  {QStringLiteral("act.revealFinder"), qint64(2)}});
    PaletteUsageStore store(defaults);
    // Counts under both ids are added when read: 3 + 2 = 5.
    QCOMPARE(store.count(QStringLiteral("act.revealFinder")), 5);
    store.record(QStringLiteral("act.revealFinder"));
    const QVariantMap stored = defaults.dictionary(QStringLiteral("paletteUsage"));
    QCOMPARE(stored.value(QStringLiteral("act.revealFinder")).toLongLong(), 6);
    // After a record the merged total 5 + 1 = 6 sits under the new id, and the old key is gone
    // from the stored table.
    QVERIFY(!stored.contains(QStringLiteral("act.reveal")));
}

VEL_TEST_MAIN_CORE(TestPaletteUsageStore)
#include "test_palette_usage_store.moc"
