/*
 * Exercises FileListCache, which keeps folder listings under a key made of the cleaned folder path
 * and a hidden-files flag, and answers lookups with an optional list. The cache holds up to 64
 * keys and drops the least recently used one when a new key arrives; a successful lookup counts as
 * a use, a miss does not. A listing may carry a ticket from startListing, and store refuses, and
 * reports through its return value, a listing whose ticket is older than the one already stored
 * for that key.
 */
#include "core/file_list_cache.h"

#include "testsupport/test_main.h"

using namespace Core;

namespace {

// A one-item listing named after the argument, so two listings compare equal when their names do.
QList<FileItem> listingOf(const QString &name)
{
    FileItem::Fields f;
    f.path = QStringLiteral("/x/") + name;
    f.fileName = f.name = name;
    return {FileItem(f)};
}

QString folder(int i)
{
    return QStringLiteral("/folders/%1").arg(i);
}

} // namespace

class TestFileListCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void evictsTheLeastRecentlyUsed();
    void failedLookupChangesNothing();
    void keysByStandardPathAndHiddenFlag();
    void replacingDoesNotGrow();
    void olderListingNeverReplacesANewerOne();
};

void TestFileListCache::evictsTheLeastRecentlyUsed()
{
    FileListCache cache;
    for (int i = 0; i < 64; ++i)
        cache.store(listingOf(QString::number(i)), folder(i), false);
    QVERIFY(cache.items(folder(0), false)); // the first becomes the most recent
    // The 65th key evicts folder(1), now the oldest use, not folder(0).
    cache.store(listingOf(QStringLiteral("new")), folder(64), false);
    QCOMPARE(cache.count(), 64);
    QVERIFY(cache.items(folder(0), false));
    QVERIFY(!cache.items(folder(1), false));
    QVERIFY(cache.items(folder(64), false));
}

void TestFileListCache::failedLookupChangesNothing()
{
    FileListCache cache;
    for (int i = 0; i < 64; ++i)
        cache.store(listingOf(QString::number(i)), folder(i), false);
    // A miss must not reorder anything, so folder(0) stays the oldest and is the one evicted
    // below.
    QVERIFY(!cache.items(QStringLiteral("/elsewhere"), false));
    cache.store(listingOf(QStringLiteral("new")), folder(64), false);
    QVERIFY(!cache.items(folder(0), false));
    QVERIFY(cache.items(folder(1), false));
}

void TestFileListCache::keysByStandardPathAndHiddenFlag()
{
    FileListCache cache;
    cache.store(listingOf(QStringLiteral("a")), QStringLiteral("/data/docs"), false);
    // A trailing slash, or . and .. steps, reach the same key as the stored path.
    QCOMPARE(cache.items(QStringLiteral("/data/docs/"), false), listingOf(QStringLiteral("a")));
    QCOMPARE(cache.items(QStringLiteral("/data/./x/../docs"), false),
             listingOf(QStringLiteral("a")));
    // The hidden flag is part of the key: the same folder with it set is a miss.
    QVERIFY(!cache.items(QStringLiteral("/data/docs"), true));
    // An empty listing is a stored answer, told apart from a miss by has_value.
    cache.store({}, QStringLiteral("/empty"), true);
    const auto empty = cache.items(QStringLiteral("/empty"), true);
    QVERIFY(empty.has_value());
    QVERIFY(empty->isEmpty());
}

void TestFileListCache::replacingDoesNotGrow()
{
    FileListCache cache;
    cache.store(listingOf(QStringLiteral("old")), QStringLiteral("/a"), false);
    // Storing under the same key overwrites the old listing instead of adding a second entry.
    cache.store(listingOf(QStringLiteral("new")), QStringLiteral("/a"), false);
    QCOMPARE(cache.count(), 1);
    QCOMPARE(cache.items(QStringLiteral("/a"), false), listingOf(QStringLiteral("new")));
}

// Two listings of one folder run at once and the one started first finishes last: what
// it read is older than what is stored and must not replace it. Other keys are apart.
void TestFileListCache::olderListingNeverReplacesANewerOne()
{
    FileListCache cache;
    const quint64 first = cache.startListing();
    const quint64 second = cache.startListing();
    QVERIFY(cache.store(listingOf(QStringLiteral("new")), QStringLiteral("/a"), false, second));
    // first was issued before second, so its listing is refused and the newer one stays.
    QVERIFY(!cache.store(listingOf(QStringLiteral("old")), QStringLiteral("/a"), false, first));
    QCOMPARE(cache.items(QStringLiteral("/a"), false), listingOf(QStringLiteral("new")));
    // The set flag makes another key with no stored ticket, so the older listing is accepted
    // there.
    QVERIFY(cache.store(listingOf(QStringLiteral("old")), QStringLiteral("/a"), true, first));
    // A fresh ticket is newer than second, and "/a/" lands on the same key as "/a".
    QVERIFY(cache.store(listingOf(QStringLiteral("newest")), QStringLiteral("/a/"), false,
                        cache.startListing()));
    QCOMPARE(cache.items(QStringLiteral("/a"), false), listingOf(QStringLiteral("newest")));
}

VEL_TEST_MAIN_CORE(TestFileListCache)
#include "test_file_list_cache.moc"
