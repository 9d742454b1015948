#include "app/app_settings.h"
#include "browser/outline_state.h"
#include "browser_fixture.h"
#include "core/notification_names.h"

#include "testsupport/test_main.h"

using namespace BrowserTest;
using Browser::FileBrowserView;

namespace {

// /r holds the folders a, b, c and the file f; a holds the folder a/x and the file
// a/y; a/x holds the file a/x/z.
struct Outline
{
    Fixture f;
    std::unique_ptr<FileBrowserView> view;

    Outline()
    {
        f.disk[fsPath("/r")] = {item(fsPath("/r/a"), true), item(fsPath("/r/b"), true),
                                item(fsPath("/r/c"), true), item(fsPath("/r/f"))};
        f.disk[fsPath("/r/a")] = {item(fsPath("/r/a/x"), true), item(fsPath("/r/a/y"))};
        f.disk[fsPath("/r/a/x")] = {item(fsPath("/r/a/x/z"))};
        view = f.browser(fsPath("/r"), fsPath("/r"));
        view->reload(false);
        f.queue.finishAll();
    }

    // Opens a folder's row; a folder not listed before is listed off the main thread.
    void expand(const char *path)
    {
        view->modes().toggleExpansion(row(path));
        f.queue.finishAll();
    }

    Core::FileItem row(const char *path) const
    {
        for (const Core::FileItem &i : view->displayedItems())
            if (i.id() == fsPath(path))
                return i;
        qFatal("no row %s", path);
    }
};

} // namespace

class TestOutlineState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void expandingInsertsChildrenOneLevelDeeper();
    void reExpandingUsesTheKnownChildren();
    void filesAndOtherViewModesDoNotExpand();
    void arrowCommandsExpandAndWalkUp();
    void olderReloadNeverReplacesNewerChildren();
    void refreshWithAnotherHiddenSettingIsDropped();
    void childSelectionSurvivesAReload();
    void sortingReordersTheChildrenToo();
    void goingElsewhereForgetsTheOutline();
};

void TestOutlineState::expandingInsertsChildrenOneLevelDeeper()
{
    Outline o;
    o.expand("/r/a");
    o.expand("/r/a/x");
    QCOMPARE(idsOf(o.view->displayedItems()),
             (QStringList{fsPath("/r/a"), fsPath("/r/a/x"), fsPath("/r/a/x/z"), fsPath("/r/a/y"),
                          fsPath("/r/b"), fsPath("/r/c"), fsPath("/r/f")}));
    const Browser::OutlineState &outline = o.view->outline();
    QCOMPARE(outline.depth(fsPath("/r/a")), 0);
    QCOMPARE(outline.depth(fsPath("/r/a/x")), 1);
    QCOMPARE(outline.depth(fsPath("/r/a/x/z")), 2);
    QCOMPARE(outline.parentRow(o.row("/r/a/x/z"))->id(), fsPath("/r/a/x"));
    QCOMPARE(outline.parentRow(o.row("/r/a/y"))->id(), fsPath("/r/a"));
    QVERIFY(!outline.parentRow(o.row("/r/b")));
    // The plain listing stays the folder's own items.
    QCOMPARE(o.view->listing().items().size(), 4);
}

void TestOutlineState::reExpandingUsesTheKnownChildren()
{
    Outline o;
    o.expand("/r/a");
    const int read = o.f.listings;
    o.view->modes().toggleExpansion(o.row("/r/a"));
    QCOMPARE(o.view->displayedItems().size(), 4);
    o.view->modes().toggleExpansion(o.row("/r/a"));
    QCOMPARE(o.f.listings, read);
    QCOMPARE(o.view->displayedItems().size(), 6);
    // A folder listed before by anyone shows its cached children at once and is
    // listed again in the background; the fresh listing replaces them.
    o.f.cache.store({item(fsPath("/r/b/old"))}, fsPath("/r/b"), false);
    o.f.disk[fsPath("/r/b")] = {item(fsPath("/r/b/new"))};
    o.view->modes().toggleExpansion(o.row("/r/b"));
    QVERIFY(idsOf(o.view->displayedItems()).contains(fsPath("/r/b/old")));
    o.f.queue.finishAll();
    QVERIFY(idsOf(o.view->displayedItems()).contains(fsPath("/r/b/new")));
    QVERIFY(!idsOf(o.view->displayedItems()).contains(fsPath("/r/b/old")));
}

void TestOutlineState::filesAndOtherViewModesDoNotExpand()
{
    Outline o;
    o.view->modes().toggleExpansion(o.row("/r/f"));
    QCOMPARE(o.view->displayedItems().size(), 4);
    QVERIFY(!o.view->modes().showsDisclosure(o.row("/r/f")));
    QVERIFY(o.view->modes().showsDisclosure(o.row("/r/a")));
    o.view->selection().set({fsPath("/r/a")});
    App::Settings::viewMode.write(o.f.settings.defaults, QStringLiteral("icon"));
    o.view->modes().expandSelected();
    QVERIFY(!o.view->outline().isExpanded(fsPath("/r/a")));
    QVERIFY(!o.view->modes().showsDisclosure(o.row("/r/a")));
    // An unknown mode counts as the list.
    App::Settings::viewMode.write(o.f.settings.defaults, QStringLiteral("shelves"));
    o.view->modes().expandSelected();
    QVERIFY(o.view->outline().isExpanded(fsPath("/r/a")));
}

void TestOutlineState::arrowCommandsExpandAndWalkUp()
{
    Outline o;
    o.view->selection().set({fsPath("/r/a"), fsPath("/r/b"), fsPath("/r/c")});
    o.f.post(Core::Names::tessalineExpandSelection);
    o.f.queue.finishAll();
    QCOMPARE(o.view->outline().expanded().size(), 3);

    o.view->selection().set({fsPath("/r/a/y")});
    o.f.post(Core::Names::tessalineCollapseSelection);
    QCOMPARE(o.view->selection().ids(), QSet<QString>{fsPath("/r/a")});
    o.f.post(Core::Names::tessalineCollapseSelection);
    QVERIFY(!o.view->outline().isExpanded(fsPath("/r/a")));
    QCOMPARE(o.view->selection().ids(), QSet<QString>{fsPath("/r/a")});
    o.f.post(Core::Names::tessalineCollapseSelection);
    QCOMPARE(o.view->selection().ids(), QSet<QString>{fsPath("/r/a")});
    QCOMPARE(o.view->outline().expanded().size(), 2);
}

// Two reloads in flight, the first read the open folder before a file was added to
// it and finishes last: the children of the newer reload stay.
void TestOutlineState::olderReloadNeverReplacesNewerChildren()
{
    Outline o;
    o.expand("/r/a");
    o.view->reload(true);
    o.f.queue.work(0);
    o.f.disk[fsPath("/r/a")].append(item(fsPath("/r/a/new")));
    // Asked while a reading is under way: read once that one is shown.
    o.view->reload(true);
    QCOMPARE(o.f.queue.jobs.size(), 1);
    o.f.queue.finish(0);
    QVERIFY(!idsOf(o.view->displayedItems()).contains(fsPath("/r/a/new")));
    o.f.queue.finish(1);
    QVERIFY(idsOf(o.view->displayedItems()).contains(fsPath("/r/a/new")));
}

// A folder opened from the cache is listed again in the background. When hidden files
// are turned on before that listing ends, it no longer shows what the browser shows
// and is dropped; the reload that the setting started fills the folder.
void TestOutlineState::refreshWithAnotherHiddenSettingIsDropped()
{
    Outline o;
    o.f.cache.store({item(fsPath("/r/a/x"), true)}, fsPath("/r/a"), false);
    o.f.disk[fsPath("/r/a")] = {item(fsPath("/r/a/.secret")), item(fsPath("/r/a/x"), true),
                                item(fsPath("/r/a/y"))};
    const Core::FileItem a = o.row("/r/a");
    o.view->modes().toggleExpansion(a);
    App::Settings::showHiddenFiles.write(o.f.settings.defaults, true);
    QCOMPARE(o.f.queue.jobs.size(), 2); // the refresh, then the reload
    o.f.queue.finish(0);
    QCOMPARE(o.view->outline().childrenOf(a).size(), 1);
    o.f.queue.finish(1);
    QCOMPARE(idsOf(o.view->outline().childrenOf(a)),
             (QStringList{fsPath("/r/a/.secret"), fsPath("/r/a/x"), fsPath("/r/a/y")}));
}

void TestOutlineState::childSelectionSurvivesAReload()
{
    Outline o;
    o.expand("/r/a");
    o.view->selection().set({fsPath("/r/a/y"), fsPath("/r/f")});
    o.f.disk[fsPath("/r")].removeLast(); // f is deleted
    o.view->reload(true);
    o.f.queue.finishAll();
    QCOMPARE(o.view->selection().ids(), QSet<QString>{fsPath("/r/a/y")});
}

void TestOutlineState::sortingReordersTheChildrenToo()
{
    Outline o;
    o.f.disk[fsPath("/r/a")] = {item(fsPath("/r/a/small"), false, 1),
                                item(fsPath("/r/a/large"), false, 900)};
    o.expand("/r/a");
    o.view->listing().setSortOrder({{Core::FileSortColumn::Size, false}});
    QCOMPARE(idsOf(o.view->outline().childrenOf(o.row("/r/a"))),
             (QStringList{fsPath("/r/a/large"), fsPath("/r/a/small")}));
    // A reload started in that order keeps it.
    o.view->reload(true);
    o.f.queue.finishAll();
    QCOMPARE(idsOf(o.view->outline().childrenOf(o.row("/r/a"))),
             (QStringList{fsPath("/r/a/large"), fsPath("/r/a/small")}));
}

void TestOutlineState::goingElsewhereForgetsTheOutline()
{
    Outline o;
    o.expand("/r/a");
    o.view->setCurrentFolder(fsPath("/r/b"));
    o.view->setCurrentFolder(fsPath("/r"));
    QVERIFY(o.view->outline().expanded().isEmpty());
    QVERIFY(o.view->outline().children().isEmpty());
    QCOMPARE(o.view->displayedItems().size(), 4);
}

VEL_TEST_MAIN_CORE(TestOutlineState)
#include "test_outline_state.moc"
