/*
 * Tests SmartFoldersStore against a UserDefaults held in a fresh TempSettings for each test: init
 * makes it and cleanup drops it, so every test starts from empty storage. Folders are added,
 * removed and read through the store. The raw bytes stored under storageKey are also read and
 * planted directly, to check the stored JSON form and what happens when that form is damaged. A
 * second UserDefaults opened on the same file shows what survives a restart. Damaged stored values
 * load as an empty list and are copied under the key plus ".broken" at the next write.
 */
#include "core/smart_folders_store.h"
#include "core/user_defaults.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace Core;

namespace {

// Lets the tests read and plant the raw stored value directly, without going through the store.
const QString smartFoldersKey = QString::fromLatin1(SmartFoldersStore::storageKey);

} // namespace

class TestSmartFoldersStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void addTrimsAndRefusesEmptyText();
    void storedFormRoundTrips();
    void malformedDataEmptiesTheListAndIsKeptAside_data();
    void malformedDataEmptiesTheListAndIsKeptAside();
    void removeKeepsOrder();

private:
    // Held by unique_ptr so that init can make a new one for every test and cleanup can destroy
    // it.
    std::unique_ptr<TestSupport::TempSettings> m_settings;
    // Points into m_settings, so it is only valid between init and cleanup.
    UserDefaults *m_defaults = nullptr;
};

void TestSmartFoldersStore::init()
{
    // A new temporary store for each test, so no test sees folders another test saved.
    m_settings = std::make_unique<TestSupport::TempSettings>();
    m_defaults = &m_settings->defaults;
}

void TestSmartFoldersStore::cleanup()
{
    // After this, m_defaults dangles until the next init sets it again.
    m_settings.reset();
}

void TestSmartFoldersStore::addTrimsAndRefusesEmptyText()
{
    SmartFoldersStore store(*m_defaults);
    // The name and query carry surrounding spaces and a line feed, and the expected values below
    // show both are trimmed. The scope path is kept exactly as given.
    const auto added = store.add(QStringLiteral("  Invoices\n"), QStringLiteral(" pdf "),
                                 QStringLiteral("/home/u/Documents"));
    QVERIFY(added);
    QCOMPARE(added->name, QStringLiteral("Invoices"));
    QCOMPARE(added->query, QStringLiteral("pdf"));
    QCOMPARE(added->scopePath, QStringLiteral("/home/u/Documents"));

    // Counts every write to the defaults; the two refused adds below must write nothing at all.
    QSignalSpy written(m_defaults, &UserDefaults::valueChanged);
    // A query of only spaces trims to empty, so add refuses it and returns an empty result.
    QVERIFY(!store.add(QStringLiteral("Name"), QStringLiteral("   "), QStringLiteral("/")));
    // The same holds for the name: a lone line feed trims to empty.
    QVERIFY(!store.add(QStringLiteral("\n"), QStringLiteral("q"), QStringLiteral("/")));
    QCOMPARE(written.count(), 0);
    QCOMPARE(store.folders().size(), 1);
    // The same search may be saved twice.
    QVERIFY(store.add(QStringLiteral("Invoices"), QStringLiteral("pdf"), QStringLiteral("/")));
    QCOMPARE(store.folders().size(), 2);
}

void TestSmartFoldersStore::storedFormRoundTrips()
{
    // A copy taken while the store lives, to compare against what a reopened store loads.
    QList<SmartFolder> saved;
    {
        // The store sits in its own block so it is destroyed before the raw read and the reopen.
        SmartFoldersStore store(*m_defaults);
        store.add(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("/a"));
        store.add(QStringLiteral("b"), QStringLiteral("y"), QStringLiteral("/b"));
        saved = store.folders();
        // Writes to the file that the second UserDefaults at the end reads, and checks that the
        // write succeeded.
        QVERIFY(m_defaults->flush());
    }
    const QByteArray data = m_defaults->data(smartFoldersKey);
    // No line feed means the JSON is stored in compact form, on a single line.
    QVERIFY(!data.contains('\n'));
    const QJsonObject first = QJsonDocument::fromJson(data).array().first().toObject();
    // QJsonObject keeps its keys sorted, so this checks that exactly these four keys are present,
    // not the order they were written in.
    QCOMPARE(first.keys(), (QStringList{QStringLiteral("id"), QStringLiteral("name"),
                                        QStringLiteral("query"), QStringLiteral("scopePath")}));
    // 36 characters is a UUID as 32 hex digits and 4 hyphens, with no braces (with braces it would
    // be 38).
    QCOMPARE(first.value(QStringLiteral("id")).toString().size(), 36);

    // A separate instance over the same file, independent of m_defaults' state in memory.
    UserDefaults reopened(m_defaults->filePath());
    // Ids and order must survive the reopen as well as names, queries and scope paths.
    QCOMPARE(SmartFoldersStore(reopened).folders(), saved);
}

void TestSmartFoldersStore::malformedDataEmptiesTheListAndIsKeptAside_data()
{
    // Each row is the raw value planted under the key before a store is made.
    QTest::addColumn<QByteArray>("data");
    // One valid element, reused by the rows; on its own it is an object, not an array.
    const QByteArray good = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"n",)"
                            R"("query":"q","scopePath":"/"})";
    // One good element followed by one incomplete element: the test expects the whole list to be
    // empty, not just the bad element dropped.
    QTest::newRow("element without scopePath")
        << QByteArray("[" + good +
                      R"(,{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FE",)"
                      R"("name":"n","query":"q"}])");
    // The name is a number where a string is expected.
    QTest::newRow("wrong kind") << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
                                              R"("name":1,"query":"q","scopePath":"/"}])");
    // The id does not parse as a UUID.
    QTest::newRow("not a UUID") << QByteArray(
        R"([{"id":"x","name":"n","query":"q","scopePath":"/"}])");
    // Valid JSON, but the top level has to be an array.
    QTest::newRow("not an array") << QByteArray(good);
    // Truncated JSON that does not parse.
    QTest::newRow("not JSON") << QByteArray("[{");
}

void TestSmartFoldersStore::malformedDataEmptiesTheListAndIsKeptAside()
{
    QFETCH(QByteArray, data);
    // Written past the store, as if the value had been damaged on disk.
    m_defaults->setValue(smartFoldersKey, data);
    SmartFoldersStore store(*m_defaults);
    // A value that fails to load gives an empty list, never a partial one.
    QVERIFY(store.folders().isEmpty());
    // Nothing is written back until the next change, and that change loses nothing:
    // the searches the damaged value held can still be recovered.
    QCOMPARE(m_defaults->data(smartFoldersKey), data);
    // This first change overwrites the key; the damaged bytes must already have been copied aside
    // by then.
    QVERIFY(store.add(QStringLiteral("n"), QStringLiteral("q"), QStringLiteral("/")));
    // The copy under the key plus ".broken" matches the planted bytes exactly.
    QCOMPARE(m_defaults->data(smartFoldersKey + QStringLiteral(".broken")), data);
}

void TestSmartFoldersStore::removeKeepsOrder()
{
    SmartFoldersStore store(*m_defaults);
    store.add(QStringLiteral("a"), QStringLiteral("q"), QStringLiteral("/"));
    // add returns an empty result on refusal; here the input is valid, so it is dereferenced
    // without a check.
    const QUuid middle =
        store.add(QStringLiteral("b"), QStringLiteral("q"), QStringLiteral("/"))->id;
    store.add(QStringLiteral("c"), QStringLiteral("q"), QStringLiteral("/"));
    // Removal is by id, not by position.
    store.remove(middle);
    QCOMPARE(store.folders().size(), 2);
    QCOMPARE(store.folders().at(0).name, QStringLiteral("a"));
    QCOMPARE(store.folders().at(1).name, QStringLiteral("c"));
    // The stored value is decoded on its own, apart from the store, to show that the removal was
    // written too.
    QCOMPARE(SmartFolder::decode(m_defaults->data(smartFoldersKey))->size(), 2);
}

VEL_TEST_MAIN_CORE(TestSmartFoldersStore)
#include "test_smart_folders_store.moc"
