/*
 * Tests PathListStore, an ordered list of paths kept in UserDefaults under its own key and built
 * by factory functions for recent files, recent directories, the shelf and pinned files. Each test
 * gets fresh temporary settings from init, which cleanup drops. The cases check several
 * behaviours: adding moves an entry to the front and trims it to capacity, and spellings that
 * differ only by standardizing or by precomposed versus decomposed accents are one entry. Changes
 * that alter nothing neither signal nor write, stored lists load as they are, unreadable stored
 * values are set aside under ".broken" keys, and entries follow folder moves.
 */
#include "core/path_list_store.h"
#include "core/user_defaults.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>

using Core::PathListStore;
using Core::UserDefaults;

namespace {

// Builds count distinct paths "/f/0" to "/f/<count-1>", so each entry's number is its starting
// index; numbered(3) gives /f/0, /f/1, /f/2.
QStringList numbered(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(QStringLiteral("/f/%1").arg(i));
    return paths;
}

} // namespace

class TestPathListStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void addMovesToFrontAndTrims();
    void standardizedAndCanonicalPathsAreOneEntry();
    void appendAndToggleKeepOrderAndSkipNeedlessWrites();
    void storedListLoadsUnchangedAndSurvivesReopening();
    void malformedStoredValueReadsEmptyAndIsKeptAside();
    void entriesFollowMovedFolders_data();
    void entriesFollowMovedFolders();

private:
    // Owns one test's temporary settings; init recreates it and cleanup destroys it, so nothing
    // carries over between tests.
    std::unique_ptr<TestSupport::TempSettings> m_settings;
    // Points into m_settings, so it is valid only between init and cleanup.
    UserDefaults *m_defaults = nullptr;
};

void TestPathListStore::entriesFollowMovedFolders_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<Core::ItemMoves>("moves");
    QTest::addColumn<QStringList>("followed");
    const QStringList paths{QStringLiteral("/a/p"), QStringLiteral("/a/p/q"), QStringLiteral("/b")};
    // Moving /a/p renames it and everything below it: /a/p/q becomes /a/r/q, while /b is
    // untouched.
    QTest::newRow("renamed folder and what lies inside")
        << paths << Core::ItemMoves{{QStringLiteral("/a/p"), QStringLiteral("/a/r")}}
        << QStringList{QStringLiteral("/a/r"), QStringLiteral("/a/r/q"), QStringLiteral("/b")};
    // /a/pp shares the text /a/p but does not lie inside that folder, so a move matches only whole
    // path components.
    QTest::newRow("a name that only starts the same stays")
        << QStringList{QStringLiteral("/a/pp")}
        << Core::ItemMoves{{QStringLiteral("/a/p"), QStringLiteral("/a/r")}}
        << QStringList{QStringLiteral("/a/pp")};
    // Moving /b onto /a/p/q collides with the entry already there, so the earlier entry stays, the
    // moved one is dropped, and two entries remain.
    QTest::newRow("moved onto a listed path: the earlier entry stays")
        << paths << Core::ItemMoves{{QStringLiteral("/b"), QStringLiteral("/a/p/q")}}
        << QStringList{QStringLiteral("/a/p"), QStringLiteral("/a/p/q")};
}

void TestPathListStore::entriesFollowMovedFolders()
{
    QFETCH(QStringList, paths);
    QFETCH(Core::ItemMoves, moves);
    QFETCH(QStringList, followed);
    std::unique_ptr<PathListStore> recent(PathListStore::makeRecentDirectories(*m_defaults));
    // setPaths stores nothing by itself; when the moves change nothing, the stored array stays
    // empty, as the last check expects.
    recent->setPaths(paths);
    // The spy starts after setPaths, so it counts only followMoves: one signal when the list
    // differs and none when it does not.
    QSignalSpy changes(recent.get(), &PathListStore::pathsChanged);
    recent->followMoves(moves);
    QCOMPARE(recent->paths(), followed);
    QCOMPARE(changes.count(), followed == paths ? 0 : 1);
    QCOMPARE(m_defaults->textArray(recent->key()), followed == paths ? QStringList() : followed);
}

void TestPathListStore::init()
{
    m_settings = std::make_unique<TestSupport::TempSettings>();
    m_defaults = &m_settings->defaults;
}

void TestPathListStore::cleanup()
{
    m_settings.reset();
}

void TestPathListStore::addMovesToFrontAndTrims()
{
    std::unique_ptr<PathListStore> recent(PathListStore::makeRecentFiles(*m_defaults));
    // Fills the store to 100 entries and saves them, so the later adds start from a full, stored
    // list.
    recent->setPaths(numbered(100));
    recent->save();
    // /f/5 leaves index 5 and goes first, and /f/0 to /f/4 shift down by one. Index 5 then holds
    // /f/4, index 6 still holds /f/6, and the size stays 100.
    recent->add(QStringLiteral("/f/5"));
    QCOMPARE(recent->paths().size(), 100);
    QCOMPARE(recent->paths().first(), QStringLiteral("/f/5"));
    QCOMPARE(recent->paths().at(5), QStringLiteral("/f/4"));
    QCOMPARE(recent->paths().at(6), QStringLiteral("/f/6"));

    // A new path at the front of a full list pushes out the last entry, /f/99, and the stored
    // array is rewritten to match.
    recent->add(QStringLiteral("/new"));
    QCOMPARE(recent->paths().size(), 100);
    QCOMPARE(recent->paths().first(), QStringLiteral("/new"));
    QVERIFY(!recent->contains(QStringLiteral("/f/99")));
    QCOMPARE(m_defaults->textArray(QStringLiteral("recentFiles")), recent->paths());

    // The first entry added again changes nothing and writes nothing; another spelling
    // of it takes its place.
    recent->add(QStringLiteral("/Caf\u00e9"));
    // The spies start after /Café has gone in first, so they count only the two re-adds below.
    QSignalSpy changes(recent.get(), &PathListStore::pathsChanged);
    QSignalSpy written(m_defaults, &UserDefaults::valueChanged);
    // The same path with a trailing slash is already first, so nothing moves and nothing is
    // written.
    recent->add(QStringLiteral("/Caf\u00e9/"));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(written.count(), 0);
    // The decomposed spelling matches the first entry but replaces its text, so one signal fires
    // and the size stays 100.
    recent->add(QStringLiteral("/Cafe\u0301"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(recent->paths().first(), QStringLiteral("/Cafe\u0301"));
    QCOMPARE(recent->paths().size(), 100);
}

void TestPathListStore::standardizedAndCanonicalPathsAreOneEntry()
{
    std::unique_ptr<PathListStore> recent(PathListStore::makeRecentDirectories(*m_defaults));
    // ".." and "." are resolved and the trailing slash is dropped: /home/u/a/../b/./c/ is stored
    // as /home/u/b/c.
    recent->add(QStringLiteral("/home/u/a/../b/./c/"));
    QCOMPARE(recent->paths(), QStringList{QStringLiteral("/home/u/b/c")});
    recent->add(QStringLiteral("/home/u/x"));
    // Re-adding the standardized path moves it back ahead of /home/u/x instead of making a second
    // entry.
    recent->add(QStringLiteral("/home/u/b/c"));
    QCOMPARE(recent->paths(),
             (QStringList{QStringLiteral("/home/u/b/c"), QStringLiteral("/home/u/x")}));

    // A decomposed accent equals the precomposed one; case still matters.
    recent->add(QStringLiteral("/Caf\u00e9"));
    recent->add(QStringLiteral("/Cafe\u0301"));
    recent->add(QStringLiteral("/caf\u00e9"));
    // The two paths, plus /Café (which the decomposed spelling joins), plus lower-case /café give
    // four entries.
    QCOMPARE(recent->paths().size(), 4);
}

void TestPathListStore::appendAndToggleKeepOrderAndSkipNeedlessWrites()
{
    std::unique_ptr<PathListStore> shelf(PathListStore::makeShelf(*m_defaults));
    // append adds at the end, whereas add puts the entry first.
    shelf->append(QStringLiteral("/a"));
    shelf->append(QStringLiteral("/b"));
    QSignalSpy written(m_defaults, &UserDefaults::valueChanged);
    // /a/ equals /a, which is already listed, so the order is kept and nothing is written.
    shelf->append(QStringLiteral("/a/"));
    QCOMPARE(written.count(), 0);
    QCOMPARE(shelf->paths(), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));

    std::unique_ptr<PathListStore> pinned(PathListStore::makePinnedFiles(*m_defaults));
    // toggle appends a missing path and removes a present one, so /p, /q and then /p again leave
    // only /q.
    pinned->toggle(QStringLiteral("/p"));
    pinned->toggle(QStringLiteral("/q"));
    pinned->toggle(QStringLiteral("/p"));
    QCOMPARE(pinned->paths(), QStringList{QStringLiteral("/q")});
    // A path toggled back goes to the end, after /q, not back to its old place.
    pinned->toggle(QStringLiteral("/p"));
    QCOMPARE(pinned->paths(), (QStringList{QStringLiteral("/q"), QStringLiteral("/p")}));
    QCOMPARE(m_defaults->textArray(QStringLiteral("pinnedFiles")), pinned->paths());
    // Pinned files have no capacity, so no trimming applies to them.
    QCOMPARE(pinned->capacity(), std::nullopt);
}

void TestPathListStore::storedListLoadsUnchangedAndSurvivesReopening()
{
    // 120 entries plus a second /f/3 go past the 100-entry capacity and include a duplicate, and
    // loading keeps both as stored.
    QStringList stored = numbered(120);
    stored.append(QStringLiteral("/f/3"));
    m_defaults->setValue(QStringLiteral("recentFiles"), stored);
    {
        std::unique_ptr<PathListStore> recent(PathListStore::makeRecentFiles(*m_defaults));
        QCOMPARE(recent->paths(), stored);
        // The first change dedupes and trims: both copies of /f/3 become one entry at the front,
        // and the list is cut to 100.
        recent->add(QStringLiteral("/f/3"));
        QCOMPARE(recent->paths().size(), 100);
        QCOMPARE(recent->paths().count(QStringLiteral("/f/3")), 1);
        // Writes the settings file so that the second UserDefaults below reads the saved list.
        QVERIFY(m_defaults->flush());
    }
    UserDefaults reopened(m_defaults->filePath());
    std::unique_ptr<PathListStore> recent(PathListStore::makeRecentFiles(reopened));
    QCOMPARE(recent->paths().first(), QStringLiteral("/f/3"));
    QCOMPARE(recent->paths().size(), 100);
}

void TestPathListStore::malformedStoredValueReadsEmptyAndIsKeptAside()
{
    // A list with a number in it, which cannot be read as paths.
    const QVariantList unreadableShelf{QStringLiteral("/a"), 42};
    // A single string where a list is expected.
    m_defaults->setValue(QStringLiteral("pinnedFiles"), QStringLiteral("/not/a/list"));
    m_defaults->setValue(QStringLiteral("shelfFiles"), unreadableShelf);
    std::unique_ptr<PathListStore> pinned(PathListStore::makePinnedFiles(*m_defaults));
    std::unique_ptr<PathListStore> shelf(PathListStore::makeShelf(*m_defaults));
    QVERIFY(pinned->paths().isEmpty());
    QVERIFY(shelf->paths().isEmpty());

    // The first change writes the key; what was there before stays to be recovered.
    pinned->add(QStringLiteral("/new"));
    shelf->add(QStringLiteral("/new"));
    // A set-aside value keeps its own type: text for pinned files and the mixed list for the
    // shelf.
    QCOMPARE(m_defaults->text(QStringLiteral("pinnedFiles.broken")), QStringLiteral("/not/a/list"));
    QCOMPARE(m_defaults->array(QStringLiteral("shelfFiles.broken")), unreadableShelf);

    // Another unreadable value later is kept beside the first, the same one only once.
    m_defaults->setValue(QStringLiteral("shelfFiles"), QVariantList{1});
    // Creating and deleting a shelf, with no change made, sets this second unreadable value aside.
    delete PathListStore::makeShelf(*m_defaults);
    // The same unreadable value again is already held under "shelfFiles.broken-2", so no third
    // copy appears.
    m_defaults->setValue(QStringLiteral("shelfFiles"), QVariantList{1});
    delete PathListStore::makeShelf(*m_defaults);
    // The first set-aside value is not overwritten; a different later value takes the next suffix,
    // "-2".
    QCOMPARE(m_defaults->array(QStringLiteral("shelfFiles.broken")), unreadableShelf);
    QCOMPARE(m_defaults->array(QStringLiteral("shelfFiles.broken-2")), QVariantList{1});
    QVERIFY(!m_defaults->hasStoredValue(QStringLiteral("shelfFiles.broken-3")));
}

VEL_TEST_MAIN_CORE(TestPathListStore)
#include "test_path_list_store.moc"
