#include "app/app_settings.h"
#include "browser_fixture.h"

#include "testsupport/test_main.h"

using namespace BrowserTest;
constexpr auto Plain = Browser::ClickKind::Plain;
constexpr auto Toggle = Browser::ClickKind::Toggle;
constexpr auto Extend = Browser::ClickKind::Extend;
using Browser::FileBrowserView;

namespace {

// A tab rooted at /r showing /r/a/x in the column view mode.
struct Columns
{
    Fixture f;
    std::unique_ptr<FileBrowserView> view;

    Columns()
    {
        App::Settings::viewMode.write(f.settings.defaults, QStringLiteral("column"));
        f.disk[fsPath("/r")] = {item(fsPath("/r/a"), true), item(fsPath("/r/top.txt"))};
        f.disk[fsPath("/r/a")] = {item(fsPath("/r/a/x"), true), item(fsPath("/r/a/note.md"))};
        f.disk[fsPath("/r/a/x")] = {item(fsPath("/r/a/x/deep"), true),
                                    item(fsPath("/r/a/x/file.txt"))};
        view = f.browser(fsPath("/r"), fsPath("/r/a/x"));
        view->reload(false);
        f.queue.finishAll();
    }

    Core::FileItem itemIn(const char *folder, const char *path) const
    {
        for (const Core::FileItem &i : *view->columnListings().find(fsPath(folder)))
            if (i.id() == fsPath(path))
                return i;
        qFatal("no item %s", path);
    }
};

} // namespace

class TestColumnState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chainHighlightsThePathToTheCurrentFolder();
    void uncachedColumnIsListedOffTheMainThread();
    void aColumnTheDiskRefusedIsListedOnceItAnswers_data();
    void aColumnTheDiskRefusedIsListedOnceItAnswers();
    void clicksNavigateAndSelect();
    void modifiedClicksSelectInTheCurrentColumnOnly();
    void previewOnlyForAFile();
    void reloadListsEveryColumnAgain();
};

void TestColumnState::chainHighlightsThePathToTheCurrentFolder()
{
    Columns c;
    QCOMPARE(c.view->modes().columnFolders(),
             (QStringList{fsPath("/r"), fsPath("/r/a"), fsPath("/r/a/x")}));
    QCOMPARE(c.view->modes().highlightedPath(fsPath("/r")), fsPath("/r/a"));
    QCOMPARE(c.view->modes().highlightedPath(fsPath("/r/a")), fsPath("/r/a/x"));
    QCOMPARE(c.view->modes().highlightedPath(fsPath("/r/a/x")), std::nullopt);
    c.view->selection().set({fsPath("/r/a/x/file.txt")});
    QCOMPARE(c.view->modes().highlightedPath(fsPath("/r/a/x")), fsPath("/r/a/x/file.txt"));
    // Outside the root the chain starts at "/".
    c.view->setCurrentFolder(fsPath("/elsewhere"));
    QCOMPARE(c.view->modes().columnFolders(), (QStringList{fsPath("/"), fsPath("/elsewhere")}));
    QCOMPARE(c.view->modes().highlightedPath(fsPath("/")), fsPath("/elsewhere"));
}

// A folder never listed may hold a million entries or lie on a mount that never
// answers: its column shows empty until the listing, made off the main thread, is in.
void TestColumnState::uncachedColumnIsListedOffTheMainThread()
{
    Columns c;
    Browser::FolderListings &columns = c.view->columnListings();
    QVERIFY(!columns.find(fsPath("/r/a")));
    const int read = c.f.listings;
    columns.load(fsPath("/r/a"));
    QVERIFY(columns.find(fsPath("/r/a"))->isEmpty());
    QCOMPARE(c.f.listings, read);
    c.f.queue.finishAll();
    QCOMPARE(idsOf(*columns.find(fsPath("/r/a"))),
             (QStringList{fsPath("/r/a/note.md"), fsPath("/r/a/x")}));
    // A cached one shows at once and is quietly replaced by the fresh listing.
    c.f.cache.store({item(fsPath("/r/old"))}, fsPath("/r"), false);
    columns.load(fsPath("/r"));
    QCOMPARE(idsOf(*columns.find(fsPath("/r"))), QStringList{fsPath("/r/old")});
    c.f.queue.finishAll();
    QCOMPARE(idsOf(*columns.find(fsPath("/r"))),
             (QStringList{fsPath("/r/a"), fsPath("/r/top.txt")}));
}

// A column whose disk has too much work waiting keeps what it shows, and is listed by
// itself once the disk answers, whether it was refused at once or once a link was read.
void TestColumnState::aColumnTheDiskRefusedIsListedOnceItAnswers_data()
{
    QTest::addColumn<bool>("late");
    QTest::newRow("refused at once") << false;
    QTest::newRow("refused once a link is read") << true;
}

void TestColumnState::aColumnTheDiskRefusedIsListedOnceItAnswers()
{
    QFETCH(bool, late);
    Columns c;
    Browser::FolderListings &columns = c.view->columnListings();
    c.f.busyFolders = {fsPath("/r/a")};
    c.f.refusedLate = late;
    columns.load(fsPath("/r/a"));
    c.f.queue.finishAll();
    QVERIFY(columns.find(fsPath("/r/a"))->isEmpty());

    c.f.diskAnswers();
    c.f.queue.finishAll();
    QCOMPARE(idsOf(*columns.find(fsPath("/r/a"))),
             (QStringList{fsPath("/r/a/note.md"), fsPath("/r/a/x")}));
}

void TestColumnState::clicksNavigateAndSelect()
{
    Columns c;
    for (const char *folder : {"/r", "/r/a", "/r/a/x"})
        c.view->columnListings().load(fsPath(folder));
    c.f.queue.finishAll();
    c.view->modes().columnRowClicked(c.itemIn("/r/a/x", "/r/a/x/deep"), Plain);
    QCOMPARE(c.view->currentFolder(), fsPath("/r/a/x/deep"));
    QCOMPARE(c.view->modes().columnFolders().size(), 4);
    // A file of an earlier column: its folder becomes current, then the file selected.
    c.view->modes().columnRowClicked(c.itemIn("/r/a", "/r/a/note.md"), Plain);
    QCOMPARE(c.view->currentFolder(), fsPath("/r/a"));
    QCOMPARE(c.view->modes().columnFolders(), (QStringList{fsPath("/r"), fsPath("/r/a")}));
    c.f.queue.finishAll();
    VEL_TRY_COMPARE(c.view->selection().ids(), QSet<QString>{fsPath("/r/a/note.md")});
    QCOMPARE(c.view->modes().highlightedPath(fsPath("/r/a")), fsPath("/r/a/note.md"));
    // A file of the current folder is selected at once.
    c.view->setCurrentFolder(fsPath("/r/a/x"));
    c.f.queue.finishAll();
    c.view->modes().columnRowClicked(c.itemIn("/r/a/x", "/r/a/x/file.txt"), Plain);
    QCOMPARE(c.view->selection().ids(), QSet<QString>{fsPath("/r/a/x/file.txt")});
}

// Ctrl and Shift pick among the current folder's items without opening a folder; in an
// earlier column they change nothing.
void TestColumnState::modifiedClicksSelectInTheCurrentColumnOnly()
{
    Columns c;
    c.view->columnListings().load(fsPath("/r"));
    c.view->columnListings().load(fsPath("/r/a/x"));
    c.f.queue.finishAll();
    c.view->modes().columnRowClicked(c.itemIn("/r", "/r/top.txt"), Toggle);
    c.view->modes().columnRowClicked(c.itemIn("/r", "/r/a"), Extend);
    QCOMPARE(c.view->currentFolder(), fsPath("/r/a/x"));
    QVERIFY(c.view->selection().isEmpty());

    c.view->modes().columnRowClicked(c.itemIn("/r/a/x", "/r/a/x/deep"), Toggle);
    c.view->modes().columnRowClicked(c.itemIn("/r/a/x", "/r/a/x/file.txt"), Toggle);
    QCOMPARE(c.view->currentFolder(), fsPath("/r/a/x"));
    QCOMPARE(c.view->selection().ids(),
             (QSet<QString>{fsPath("/r/a/x/deep"), fsPath("/r/a/x/file.txt")}));
    c.view->modes().columnRowClicked(c.itemIn("/r/a/x", "/r/a/x/deep"), Toggle);
    QCOMPARE(c.view->selection().ids(), QSet<QString>{fsPath("/r/a/x/file.txt")});
}

void TestColumnState::previewOnlyForAFile()
{
    Columns c;
    QVERIFY(!c.view->modes().columnPreviewItem());
    c.view->selection().set({fsPath("/r/a/x/deep")});
    QVERIFY(!c.view->modes().columnPreviewItem());
    // The first selected item in display order decides.
    c.view->selection().set({fsPath("/r/a/x/deep"), fsPath("/r/a/x/file.txt")});
    QVERIFY(!c.view->modes().columnPreviewItem());
    c.view->selection().set({fsPath("/r/a/x/file.txt")});
    QCOMPARE(c.view->modes().columnPreviewItem()->id(), fsPath("/r/a/x/file.txt"));
}

void TestColumnState::reloadListsEveryColumnAgain()
{
    Columns c;
    for (const char *folder : {"/r", "/r/a", "/r/a/x"})
        c.view->columnListings().load(fsPath(folder));
    c.f.queue.finishAll();
    c.f.disk[fsPath("/r")].append(item(fsPath("/r/zz"), true));
    const int read = c.f.listings;
    c.view->reload(true);
    c.f.queue.finishAll();
    QCOMPARE(c.f.listings - read, 3); // the folder shown is also the last column
    QVERIFY(idsOf(*c.view->columnListings().find(fsPath("/r"))).contains(fsPath("/r/zz")));
    const auto cached = c.f.cache.items(fsPath("/r"), false);
    QVERIFY(cached && idsOf(*cached).contains(fsPath("/r/zz")));
    // A reload asked while one is under way reads every column again after it.
    c.view->reload(true);
    c.f.queue.work(0);
    c.f.disk[fsPath("/r")].removeLast();
    c.view->reload(true);
    c.f.queue.finishAll();
    QVERIFY(!idsOf(*c.view->columnListings().find(fsPath("/r"))).contains(fsPath("/r/zz")));
}

VEL_TEST_MAIN_CORE(TestColumnState)
#include "test_column_state.moc"
