// The folder walker behind name and content search: what it matches, what it never
// enters or opens, where it stops.

#include "core/file_search.h"
#include "core/search_folding.h"

#include "platform/tree_walk.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFile>
#include <QSet>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using Core::FileSearchMatch;
using Core::FileSearchQuery;
using TestSupport::TempTree;

namespace {

// The paths found below the tree, relative to its root.
QSet<QString> found(const TempTree &tree, const QString &text,
                    FileSearchMatch match = FileSearchMatch::Name, qint64 sizeCap = 1 << 20)
{
    // Only the fields the tests vary are set here; every other query field keeps the default
    // FileSearchQuery gives it.
    FileSearchQuery query;
    query.roots = {tree.root()};
    query.text = text;
    query.match = match;
    query.contentSizeCap = sizeCap;
    QSet<QString> relative;
    // The hits are full paths, so mid(root size + 1) drops the root and the slash after it. For a
    // root /tmp/x and a hit /tmp/x/sub/deep, this leaves sub/deep, the form the expected sets use.
    for (const QString &path : Core::searchFiles(query).paths)
        relative.insert(path.mid(tree.root().size() + 1));
    return relative;
}

// Turns UTF-16 literals into a set, so that names in kana or full-width letters appear in the
// expectations exactly as they are written on disk.
QSet<QString> set(std::initializer_list<const char16_t *> paths)
{
    QSet<QString> result;
    for (const char16_t *path : paths)
        result.insert(QString::fromUtf16(path));
    return result;
}

} // namespace

class TestFileSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every row searches the same ten entries that matchesFoldedNames creates. The three kana rows
    // share one expected set, so a query in hiragana, katakana or half-width katakana must find
    // all three spellings of the name.
    void matchesFoldedNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSet<QString>>("expected");
        const QSet<QString> kana = set({u"ふぁいる.txt", u"ﾌｧｲﾙ.txt", u"ファイル.txt"});
        QTest::newRow("katakana finds every kana form") << QStringLiteral("ファイル") << kana;
        QTest::newRow("hiragana finds them too") << QStringLiteral("ふぁいる") << kana;
        QTest::newRow("half-width katakana finds them too") << QStringLiteral("ﾌｧｲﾙ") << kana;
        QTest::newRow("ASCII finds capitals and full-width letters")
            << QStringLiteral("abc") << set({u"ABC.md", u"ａｂｃ.md"});
        QTest::newRow("full-width text finds ASCII names")
            << QStringLiteral("ＡＢＣ") << set({u"ABC.md", u"ａｂｃ.md"});
        QTest::newRow("names deep below are found")
            << QStringLiteral("れぽーと") << set({u"sub/deep/レポート.pdf"});
        // DEEP finds the folder sub/deep but not the report inside it, whose own name lacks the
        // text. A plain Name search therefore returns folders as well as files.
        QTest::newRow("folders are found by name") << QStringLiteral("DEEP") << set({u"sub/deep"});
        // aXb.txt sits in the tree so that treating the star as a wildcard would show up as an
        // extra hit.
        QTest::newRow("a star is a plain character") << QStringLiteral("a*b") << set({u"a*b.txt"});
        QTest::newRow("a question mark is a plain character")
            << QStringLiteral("?") << set({u"why?.txt"});
        QTest::newRow("no match") << QStringLiteral("zzz") << QSet<QString>();
        // An empty text returns an empty set rather than every entry below the root.
        QTest::newRow("an empty text finds nothing") << QString() << QSet<QString>();
    }
    void matchesFoldedNames()
    {
        QFETCH(QString, text);
        QFETCH(QSet<QString>, expected);
        TempTree tree;
        // The folders sub and sub/deep exist only because the report's path needs them; tree.file
        // creates them on the way.
        for (const char16_t *name :
             {u"ふぁいる.txt", u"ﾌｧｲﾙ.txt", u"ファイル.txt", u"ABC.md", u"ａｂｃ.md",
              u"sub/deep/レポート.pdf", u"a*b.txt", u"aXb.txt", u"why?.txt", u"other.txt"})
            tree.file(QString::fromUtf16(name), "x");
        QCOMPARE(found(tree, text), expected);
    }

    // Both names contain photo once case is folded. FolderName returns only the folder a/Photos,
    // not the file photos.txt.
    void foldersOnlyWhenAskedFor()
    {
        TempTree tree;
        tree.file(QStringLiteral("photos.txt"));
        tree.folder(QStringLiteral("a/Photos"));
        QCOMPARE(found(tree, QStringLiteral("photo"), FileSearchMatch::FolderName),
                 set({u"a/Photos"}));
    }

    void neverFollowsLinks()
    {
        TempTree tree;
        TempTree outside;
        outside.file(QStringLiteral("target-outside.txt"), "needle");
        tree.file(QStringLiteral("inside/target-here.txt"), "needle");
        // linked leads outside the tree and cycle leads back to its own root. Entering the first
        // would add target-outside.txt, and entering the second would walk the tree again without
        // end.
        tree.symlink(QStringLiteral("linked"), outside.root());
        tree.symlink(QStringLiteral("cycle"), tree.root());
        tree.symlink(QStringLiteral("target-link"), tree.path(QStringLiteral("inside")));
        // notes points at a file that holds needle. Reading through the link would add notes to
        // the content search below.
        tree.symlink(QStringLiteral("notes"), tree.path(QStringLiteral("inside/target-here.txt")));
        // A link is an item found by its own name, but never entered or read through.
        QCOMPARE(found(tree, QStringLiteral("target")),
                 set({u"inside/target-here.txt", u"target-link"}));
        // With content matching, only the real file qualifies: target-link is no longer found,
        // because its name lacks needle and it is never entered.
        QCOMPARE(found(tree, QStringLiteral("needle"), FileSearchMatch::NameOrContent),
                 set({u"inside/target-here.txt"}));
    }

    // Each file tests one rule of content matching. Text in any width is read, bytes with NULs are
    // not, files over the size cap are not, and a FIFO is never opened.
    void matchesTextFilesOnly()
    {
        TempTree tree;
        tree.file(QStringLiteral("notes.txt"), "hello NEEDLE world");
        tree.file(QStringLiteral("wide.txt"), QStringLiteral("全角のｎｅｅｄｌｅです").toUtf8());
        // program.bin does contain needle, but the NUL and control bytes after it keep the file
        // out of the content hits.
        tree.file(QStringLiteral("program.bin"), QByteArray("needle\0\1\2", 9));
        tree.file(QStringLiteral("needle-named.dat"), QByteArray("\0\0", 2));
        // 100 x's plus needle make 106 bytes, more than the 64-byte cap passed below, so the
        // needle near the end is never looked at.
        tree.file(QStringLiteral("large.log"), QByteArray(100, 'x') + "needle");
        tree.file(QStringLiteral("plain.txt"), "nothing here");
        QVERIFY(::mkfifo(QFile::encodeName(tree.path(QStringLiteral("pipe"))).constData(), 0600) ==
                0);
        // The FIFO would block a reader for ever; the large file is over the cap.
        QCOMPARE(found(tree, QStringLiteral("needle"), FileSearchMatch::NameOrContent, 64),
                 set({u"notes.txt", u"wide.txt", u"needle-named.dat"}));
        // With Name matching alone, only needle-named.dat is found; notes.txt and wide.txt matched
        // above through their contents.
        QCOMPARE(found(tree, QStringLiteral("needle")), set({u"needle-named.dat"}));
    }

    // くろねこ contains ねこ, so the katakana query ネコ finds cat.txt through folding. いぬ shares nothing
    // with it.
    void foldsFileText()
    {
        TempTree tree;
        tree.file(QStringLiteral("cat.txt"), QStringLiteral("くろねこの話").toUtf8());
        tree.file(QStringLiteral("dog.txt"), QStringLiteral("いぬの話").toUtf8());
        QCOMPARE(found(tree, QStringLiteral("ネコ"), FileSearchMatch::NameOrContent),
                 set({u"cat.txt"}));
    }

    // The walker folds only the text beyond ASCII; what it finds must be what folding
    // the whole text finds.
    void contentMatchingAgreesWithWholeFolding_data()
    {
        // Each row pairs file contents with a query. The expected answer is not written in the
        // row; it is computed in the test.
        QTest::addColumn<QString>("contents");
        QTest::addColumn<QString>("text");
        const QString mixed = QStringLiteral("Notes: くろねこ（ＡＢＣ） and ﾌｧｲﾙ\nnext line");
        for (const QString &text :
             {QStringLiteral("ネコ"), QStringLiteral("abc"), QStringLiteral("ファイル"),
              QStringLiteral("）and"), QStringLiteral("c) and"), QStringLiteral("s: く"),
              QStringLiteral("ねこ(a"), QStringLiteral("missing")})
            QTest::newRow(qPrintable(text)) << mixed << text;
        // These three rows stress the borders between ASCII and other text: a combining accent
        // after e, a final capital sigma next to a space and a letter, and an ideographic space
        // between ASCII letters.
        QTest::newRow("combining mark after an ASCII letter")
            << QStringLiteral("cafe\u0301 au lait") << QStringLiteral("café");
        QTest::newRow("capital sigma before an ASCII letter")
            << QStringLiteral("ΟΔΟΣ street") << QStringLiteral("οδος s");
        QTest::newRow("ideographic space") << QStringLiteral("a\u3000b") << QStringLiteral("a b");
    }
    // The expected answer comes from folding the whole contents and the whole query with
    // foldForSearch. The walker must agree with it in every row, whatever folding does to that
    // row.
    void contentMatchingAgreesWithWholeFolding()
    {
        QFETCH(QString, contents);
        QFETCH(QString, text);
        TempTree tree;
        tree.file(QStringLiteral("note.txt"), contents.toUtf8());
        const bool expected = Core::foldForSearch(contents).contains(Core::foldForSearch(text));
        QCOMPARE(!found(tree, text, FileSearchMatch::NameOrContent).isEmpty(), expected);
    }

    // Three entries could match. Two are hidden: .match.txt is hidden itself, and match-inside.txt
    // lies under the hidden folder .cache.
    void skipsHiddenUnlessAsked()
    {
        TempTree tree;
        tree.file(QStringLiteral(".match.txt"));
        tree.file(QStringLiteral(".cache/match-inside.txt"));
        tree.file(QStringLiteral("match.txt"));
        QCOMPARE(found(tree, QStringLiteral("match")), set({u"match.txt"}));
        FileSearchQuery query;
        query.roots = {tree.root()};
        query.text = QStringLiteral("match");
        query.includeHidden = true;
        // With includeHidden set, all three files are found. The folder .cache is not counted,
        // because its name lacks match.
        QCOMPARE(Core::searchFiles(query).paths.size(), 3);
    }

    // Root can read a folder with mode 0 anyway, so the expectation could not hold and the test is
    // skipped.
    void skipsUnreadableFolders()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not hold for root");
        TempTree tree;
        tree.file(QStringLiteral("locked/match-inside.txt"));
        tree.file(QStringLiteral("open/match.txt"));
        const QByteArray locked = QFile::encodeName(tree.path(QStringLiteral("locked")));
        // Mode 0 makes locked unreadable. The search is run first and the mode restored before
        // comparing, so the temporary tree can still be removed if the comparison fails.
        QVERIFY(::chmod(locked.constData(), 0) == 0);
        const QSet<QString> result = found(tree, QStringLiteral("match"));
        QVERIFY(::chmod(locked.constData(), 0700) == 0);
        QCOMPARE(result, set({u"open/match.txt"}));
    }

    // /proc holds many entries named status. An empty result shows the walker does not descend
    // into it at all.
    void skipsPseudoFileSystems()
    {
        FileSearchQuery query;
        query.roots = {QStringLiteral("/proc")};
        query.text = QStringLiteral("status");
        QVERIFY(Core::searchFiles(query).paths.isEmpty());
    }

    // Thirty matching files are placed in thirty separate folders, so the limit has to cut across
    // folders, not within a single listing.
    void stopsAtTheLimit()
    {
        TempTree tree;
        for (int i = 0; i < 30; ++i)
            tree.file(QStringLiteral("f%1/match-%1.txt").arg(i));
        FileSearchQuery query;
        query.roots = {tree.root()};
        query.text = QStringLiteral("match");
        query.limit = 10;
        Core::FileSearchResult result = Core::searchFiles(query);
        QCOMPARE(result.paths.size(), 10);
        // At limit 30 exactly 30 files exist and limitReached stays false. The flag therefore
        // means that more matches were left unreported, not that the count equals the limit.
        QVERIFY(result.limitReached);
        query.limit = 30;
        result = Core::searchFiles(query);
        QCOMPARE(result.paths.size(), 30);
        QVERIFY(!result.limitReached);
        // Sorted by name for every caller alike.
        QVERIFY(std::is_sorted(
            result.paths.begin(), result.paths.end(), [](const QString &a, const QString &b) {
                // The comparison uses only the last path segment, so the order is by file name
                // regardless of which folder a file sits in.
                return a.section(QLatin1Char('/'), -1) < b.section(QLatin1Char('/'), -1);
            }));
    }

    void stopsWhenCancelled()
    {
        TempTree tree;
        for (int i = 0; i < 20; ++i)
            tree.file(QStringLiteral("match-%1.txt").arg(i));
        // Cancellation is checked before every entry: one visit asks, none follows.
        std::stop_source stop;
        std::atomic<int> visits = 0;
        // The callback asks for a stop on its first visit and still returns Continue. Any further
        // visit would therefore be the walker ignoring the token.
        Platform::walkTree(tree.root(), {false, 1}, stop.get_token(),
                           [&](const Platform::TreeEntry &) {
                               ++visits;
                               stop.request_stop();
                               return Platform::WalkStep::Continue;
                           });
        QCOMPARE(visits.load(), 1);

        FileSearchQuery query;
        query.roots = {tree.root()};
        query.text = QStringLiteral("match");
        // The same stop source is already stopped when searchFiles starts. The result must be
        // flagged cancelled and carry no paths.
        const Core::FileSearchResult result = Core::searchFiles(query, stop.get_token());
        QVERIFY(result.cancelled);
        QVERIFY(result.paths.isEmpty());
    }
};

VEL_TEST_MAIN_CORE(TestFileSearch)
#include "test_file_search.moc"
