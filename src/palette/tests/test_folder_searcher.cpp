// Finding folders by name: how names and typed text are folded, the order and limit of
// the results, when the index is made again, and searches that overtake each other.
#include "palette/folder_index.h"
#include "palette/folder_searcher.h"
#include "testsupport/fake_clock.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <QTest>

using Palette::FolderIndex;
using Palette::FolderIndexFreshness;
using Palette::FolderSearcher;

namespace {

// A walk over a fixed list of "parent number, name" pairs.
struct ListedTree
{
    // Visited in list order, so parent numbers refer to folders as FolderIndex numbers them when
    // added, 0 being the root.
    QList<std::pair<quint32, QString>> folders;
    // Counts the walks, which tells whether the index was made again.
    int walks = 0;

    FolderIndex::Walk walk()
    {
        // Ignores the root path and the stop token, reports every pair and always reports success.
        return [this](const QString &, std::stop_token,
                      const std::function<void(quint32, QStringView)> &visit) {
            ++walks;
            for (const auto &[parent, name] : folders)
                visit(parent, name);
            return true;
        };
    }
};

// Every name is a direct child of the root /home/u.
FolderIndex indexOf(const QStringList &names)
{
    FolderIndex index(QStringLiteral("/home/u"));
    for (const QString &name : names)
        index.add(0, name);
    return index;
}

} // namespace

class TestFolderSearcher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesMatchFolded_data();
    void namesMatchFolded();
    void resultsComeByNameWithTheirPaths();
    void indexIsMadeAgainWhenStale_data();
    void indexIsMadeAgainWhenStale();
    void searchWaitsForTheFirstIndexAndTheLastSearchWins();
};

// Folding covers letter case, accents either way, hiragana for katakana and half or full width;
// voicing marks still count, and * and ? match only themselves.
void TestFolderSearcher::namesMatchFolded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    QTest::newRow("letter case") << QStringLiteral("Projects") << QStringLiteral("JECT") << true;
    QTest::newRow("accents") << QStringLiteral("Résumé Café") << QStringLiteral("resume cafe")
                             << true;
    QTest::newRow("accents typed") << QStringLiteral("cafe") << QStringLiteral("café") << true;
    QTest::newRow("hiragana for katakana")
        << QStringLiteral("ガイド") << QStringLiteral("がいど") << true;
    QTest::newRow("half-width katakana")
        << QStringLiteral("ｶﾞｲﾄﾞ") << QStringLiteral("ガイド") << true;
    QTest::newRow("full-width letters")
        << QStringLiteral("Docs") << QStringLiteral("ＤＯＣＳ") << true;
    QTest::newRow("voicing marks count")
        << QStringLiteral("ガイド") << QStringLiteral("かいと") << false;
    QTest::newRow("star is a plain character")
        << QStringLiteral("ab") << QStringLiteral("a*b") << false;
    QTest::newRow("star found as itself") << QStringLiteral("a*b") << QStringLiteral("*") << true;
    QTest::newRow("question mark as itself")
        << QStringLiteral("ab") << QStringLiteral("a?") << false;
}

void TestFolderSearcher::namesMatchFolded()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    const FolderIndex index = indexOf({name});
    // A limit of 10 is above the one folder, so only the match decides the count.
    QCOMPARE(index.search(typed, 10).size(), found ? 1 : 0);
}

void TestFolderSearcher::resultsComeByNameWithTheirPaths()
{
    FolderIndex index(QStringLiteral("/home/u"));
    // The trailing numbers are the numbers add gives, used as parents by the later lines.
    index.add(0, QStringLiteral("year"));       // 1
    index.add(1, QStringLiteral("Photos"));     // 2
    index.add(0, QStringLiteral("Pictures"));   // 3
    index.add(3, QStringLiteral("photos"));     // 4
    index.add(0, QStringLiteral("misc"));       // 5
    index.add(5, QStringLiteral("Old Photos")); // 6
    index.squeeze();
    // By name without letter case first, so "Photos" and "photos" sit together.
    QCOMPARE(index.search(QStringLiteral("photo"), 100),
             (QStringList{QStringLiteral("/home/u/misc/Old Photos"),
                          QStringLiteral("/home/u/year/Photos"),
                          QStringLiteral("/home/u/Pictures/photos")}));
    // The limit keeps the first by name, not the first met.
    QCOMPARE(index.search(QStringLiteral("photo"), 1),
             QStringList{QStringLiteral("/home/u/misc/Old Photos")});

    // From the root, a path gets no doubled slash.
    FolderIndex fromRoot(QStringLiteral("/"));
    fromRoot.add(0, QStringLiteral("srv"));
    QCOMPARE(fromRoot.path(1), QStringLiteral("/srv"));
}

void TestFolderSearcher::indexIsMadeAgainWhenStale_data()
{
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<bool>("folderChanged");
    QTest::addColumn<bool>("rebuilt");
    // Rebuilt from 60 seconds on, or at once after a change in a watched folder.
    QTest::newRow("fresh") << 59 << false << false;
    QTest::newRow("a minute old") << 60 << false << true;
    QTest::newRow("a watched folder changed") << 1 << true << true;
}

void TestFolderSearcher::indexIsMadeAgainWhenStale()
{
    QFETCH(int, secondsLater);
    QFETCH(bool, folderChanged);
    QFETCH(bool, rebuilt);
    TestSupport::FakeClock clock;
    ListedTree tree;
    tree.folders = {{0, QStringLiteral("Work")}};
    // The searcher reads the time from this clock, so advance moves it on without waiting.
    FolderSearcher searcher(QStringLiteral("/home/u"), tree.walk(), [&] { return clock.now(); });
    QSignalSpy ready(&searcher, &FolderSearcher::indexReady);
    searcher.prepare();
    // The second prepare comes while the first walk runs and starts none of its own.
    searcher.prepare(); // one walk at a time
    QVERIFY(ready.wait(TestSupport::hangGuardMs));
    QCOMPARE(tree.walks, 1);

    clock.advance(std::chrono::seconds(secondsLater));
    if (folderChanged)
        searcher.folderChanged();
    // The added folder reaches the index only through a new walk: its size is 2 after a rebuild
    // and 1 without.
    tree.folders.append({0, QStringLiteral("New")});
    searcher.prepare();
    if (rebuilt)
        QVERIFY(ready.wait(TestSupport::hangGuardMs));
    QCOMPARE(tree.walks, rebuilt ? 2 : 1);
    QCOMPARE(searcher.index()->size(), rebuilt ? 2 : 1);
}

void TestFolderSearcher::searchWaitsForTheFirstIndexAndTheLastSearchWins()
{
    ListedTree tree;
    tree.folders = {{0, QStringLiteral("Alpha")}, {0, QStringLiteral("Alpine")}};
    FolderSearcher searcher(QStringLiteral("/h"), tree.walk());
    QStringList calls;
    // Both searches come before any index; only the last answers, its text trimmed to "alph",
    // which finds Alpha and not Alpine.
    searcher.search(QStringLiteral("alp"),
                    [&](const QStringList &) { calls.append(QStringLiteral("first")); });
    QStringList found;
    searcher.search(QStringLiteral(" alph\n"), [&](const QStringList &paths) {
        calls.append(QStringLiteral("second"));
        found = paths;
    });
    VEL_TRY_COMPARE(calls, QStringList{QStringLiteral("second")});
    QCOMPARE(found, QStringList{QStringLiteral("/h/Alpha")});

    // Now with an index: the earlier of two quick searches never answers.
    calls.clear();
    searcher.search(QStringLiteral("alp"),
                    [&](const QStringList &) { calls.append(QStringLiteral("third")); });
    searcher.search(QStringLiteral("ine"),
                    [&](const QStringList &) { calls.append(QStringLiteral("fourth")); });
    VEL_TRY_COMPARE(calls, QStringList{QStringLiteral("fourth")});
    // Gives a late answer to "alp" its chance to arrive, so the check after it shows that none
    // comes.
    QCoreApplication::processEvents();
    QCOMPARE(calls, QStringList{QStringLiteral("fourth")});

    bool blank = false;
    // Blank after trimming, it answers with no paths within the call itself: blank is checked with
    // no wait.
    searcher.search(QStringLiteral(" \n"),
                    [&](const QStringList &paths) { blank = paths.isEmpty(); });
    QVERIFY(blank);
}

VEL_TEST_MAIN_CORE(TestFolderSearcher)
#include "test_folder_searcher.moc"
