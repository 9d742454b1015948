#include "app/app_settings.h"
#include "browser_fixture.h"

#include "testsupport/test_main.h"

using namespace BrowserTest;
using Browser::FileBrowserView;

namespace {

QString p(const char *path)
{
    return QString::fromUtf8(path);
}

QStringList idsOf(const QList<Core::FileItem> *items)
{
    QStringList ids;
    if (items)
        for (const Core::FileItem &i : *items)
            ids.append(i.id());
    return ids;
}

// A tab rooted at /r showing /r/a/x in the column view mode.
struct Columns
{
    Fixture f;
    std::unique_ptr<FileBrowserView> view;

    Columns()
    {
        App::Settings::viewMode.write(f.settings.defaults, QStringLiteral("column"));
        f.disk[p("/r")] = {item(p("/r/a"), true), item(p("/r/top.txt"))};
        f.disk[p("/r/a")] = {item(p("/r/a/x"), true), item(p("/r/a/note.md"))};
        f.disk[p("/r/a/x")] = {item(p("/r/a/x/deep"), true), item(p("/r/a/x/file.txt"))};
        view = f.browser(p("/r"), p("/r/a/x"));
        view->reload(false);
        f.queue.finishAll();
    }

    Core::FileItem itemIn(const char *folder, const char *path) const
    {
        for (const Core::FileItem &i : *view->columnListings().find(p(folder)))
            if (i.id() == p(path))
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
    void uncachedColumnIsListedBeforeItShows();
    void clicksNavigateAndSelect();
    void commandClickChangesNothing();
    void previewOnlyForAFile();
    void reloadListsEveryColumnAgain();
};

void TestColumnState::chainHighlightsThePathToTheCurrentFolder()
{
    Columns c;
    QCOMPARE(c.view->columnFolders(), (QStringList{p("/r"), p("/r/a"), p("/r/a/x")}));
    QCOMPARE(c.view->highlightedPath(p("/r")), p("/r/a"));
    QCOMPARE(c.view->highlightedPath(p("/r/a")), p("/r/a/x"));
    QCOMPARE(c.view->highlightedPath(p("/r/a/x")), std::nullopt);
    c.view->setSelection({p("/r/a/x/file.txt")});
    QCOMPARE(c.view->highlightedPath(p("/r/a/x")), p("/r/a/x/file.txt"));
    // Outside the root the chain starts at "/".
    c.view->setCurrentFolder(p("/elsewhere"));
    QCOMPARE(c.view->columnFolders(), (QStringList{p("/"), p("/elsewhere")}));
    QCOMPARE(c.view->highlightedPath(p("/")), p("/elsewhere"));
}

void TestColumnState::uncachedColumnIsListedBeforeItShows()
{
    Columns c;
    Browser::FolderListings &columns = c.view->columnListings();
    QVERIFY(!columns.find(p("/r/a")));
    columns.load(p("/r/a"));
    QCOMPARE(idsOf(columns.find(p("/r/a"))), (QStringList{p("/r/a/note.md"), p("/r/a/x")}));
    QVERIFY(c.f.queue.jobs.isEmpty());
    // A cached one shows at once and is quietly replaced by the fresh listing.
    c.f.cache.store({item(p("/r/old"))}, p("/r"), false);
    columns.load(p("/r"));
    QCOMPARE(idsOf(columns.find(p("/r"))), QStringList{p("/r/old")});
    c.f.queue.finishAll();
    QCOMPARE(idsOf(columns.find(p("/r"))), (QStringList{p("/r/a"), p("/r/top.txt")}));
}

void TestColumnState::clicksNavigateAndSelect()
{
    Columns c;
    for (const char *folder : {"/r", "/r/a", "/r/a/x"})
        c.view->columnListings().load(p(folder));
    c.view->columnRowClicked(c.itemIn("/r/a/x", "/r/a/x/deep"), false);
    QCOMPARE(c.view->currentFolder(), p("/r/a/x/deep"));
    QCOMPARE(c.view->columnFolders().size(), 4);
    // A file of an earlier column: its folder becomes current, then the file selected.
    c.view->columnRowClicked(c.itemIn("/r/a", "/r/a/note.md"), false);
    QCOMPARE(c.view->currentFolder(), p("/r/a"));
    QCOMPARE(c.view->columnFolders(), (QStringList{p("/r"), p("/r/a")}));
    c.f.queue.finishAll();
    QTRY_COMPARE(c.view->selection(), QSet<QString>{p("/r/a/note.md")});
    QCOMPARE(c.view->highlightedPath(p("/r/a")), p("/r/a/note.md"));
    // A file of the current folder is selected at once.
    c.view->setCurrentFolder(p("/r/a/x"));
    c.f.queue.finishAll();
    c.view->columnRowClicked(c.itemIn("/r/a/x", "/r/a/x/file.txt"), false);
    QCOMPARE(c.view->selection(), QSet<QString>{p("/r/a/x/file.txt")});
}

void TestColumnState::commandClickChangesNothing()
{
    Columns c;
    c.view->columnListings().load(p("/r"));
    c.view->columnRowClicked(c.itemIn("/r", "/r/top.txt"), true);
    c.view->columnRowClicked(c.itemIn("/r", "/r/a"), true);
    QCOMPARE(c.view->currentFolder(), p("/r/a/x"));
    QVERIFY(c.view->selection().isEmpty());
}

void TestColumnState::previewOnlyForAFile()
{
    Columns c;
    QVERIFY(!c.view->columnPreviewItem());
    c.view->setSelection({p("/r/a/x/deep")});
    QVERIFY(!c.view->columnPreviewItem());
    // The first selected item in display order decides.
    c.view->setSelection({p("/r/a/x/deep"), p("/r/a/x/file.txt")});
    QVERIFY(!c.view->columnPreviewItem());
    c.view->setSelection({p("/r/a/x/file.txt")});
    QCOMPARE(c.view->columnPreviewItem()->id(), p("/r/a/x/file.txt"));
}

void TestColumnState::reloadListsEveryColumnAgain()
{
    Columns c;
    for (const char *folder : {"/r", "/r/a", "/r/a/x"})
        c.view->columnListings().load(p(folder));
    c.f.disk[p("/r")].append(item(p("/r/zz"), true));
    c.view->reload(true);
    c.f.queue.finishAll();
    QVERIFY(idsOf(c.view->columnListings().find(p("/r"))).contains(p("/r/zz")));
    const auto cached = c.f.cache.items(p("/r"), false);
    QVERIFY(cached && idsOf(&*cached).contains(p("/r/zz")));
    // A reload overtaken by a later one changes no column.
    c.view->reload(true);
    c.f.queue.work(0);
    c.f.disk[p("/r")].removeLast();
    c.view->reload(true);
    c.f.queue.finish(1);
    c.f.queue.finish(0);
    QVERIFY(!idsOf(c.view->columnListings().find(p("/r"))).contains(p("/r/zz")));
}

VEL_TEST_MAIN_CORE(TestColumnState)
#include "test_column_state.moc"
