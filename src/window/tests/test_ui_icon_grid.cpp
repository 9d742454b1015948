// The browser's picture views on screen: switching by view mode, and the icon grid's
// selection, opening and drops, over real files in a private folder.

#include "app/browser_tabs_model.h"
#include "browser/browser_widget.h"
#include "browser/file_browser_view.h"
#include "browser/git_status_model.h"
#include "browser/item_actions.h"
#include "browser/item_file_actions.h"
#include "browser/selection_model.h"
#include "core/background_pool.h"
#include "core/file_list_cache.h"
#include "core/file_operation_queue.h"
#include "core/file_ops.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/selection_store.h"
#include "platform/fake_extended_attributes.h"
#include "platform/fake_trash.h"
#include "platform/file_system.h"
#include "testsupport/background_work.h"
#include "testsupport/file_drag.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace {

struct GridFixture
{
    TestSupport::TempSettings settings;
    TestSupport::TempTree &tree = settings.tree;
    std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    Platform::FakeExtendedAttributes attributes;
    Platform::FakeTrash trash;
    Core::FileOps ops{{*fileSystem, trash}};
    Core::FileOperationQueue operations{Core::FileOperationQueue::workRunner(),
                                        &std::chrono::steady_clock::now};
    Core::NotificationCenter center;
    Core::FileListCache cache;
    Core::FileSelectionStore selection;
    QStringList opened;
    QStringList shownFolders;
    int beeps = 0;
    QString folder = tree.folder(u"shown"_s);
    App::BrowserTabsModel tabs{settings.defaults, App::BrowserTabsModel::Restore::Nothing};
    std::unique_ptr<QWidget> browser;

    GridFixture()
    {
        tree.file(u"shown/a.txt"_s, "a");
        tree.file(u"shown/b.txt"_s, "b");
        tree.folder(u"shown/inbox"_s);
        settings.defaults.setValue(u"viewMode"_s, u"icon"_s);
    }
    ~GridFixture()
    {
        // A listing still running reads the file system that goes away with the fixture.
        browser.reset();
        TestSupport::waitForBackgroundWork();
    }

    void open(qsizetype items = 3)
    {
        Browser::BrowserServices s;
        s.fileSystem = fileSystem.get();
        s.attributes = &attributes;
        s.fileOps = &ops;
        s.center = &center;
        s.defaults = &settings.defaults;
        s.cache = &cache;
        s.selectionStore = &selection;
        s.beep = [this] { ++beeps; };
        s.openPath = [this](const QString &path) {
            opened.append(path);
            return true;
        };
        s.git = [](const QStringList &) -> Core::Result<QByteArray> {
            return Core::fail(u"not a repository"_s, 128);
        };
        s.gitCache = std::make_shared<Browser::GitStatusCache>();
        s.clock = &std::chrono::steady_clock::now;
        s.runInBackground = &Browser::runOnWorker;
        Browser::setDiskReaders(s, *fileSystem, attributes, {});
        Browser::BrowserContext context;
        context.tabs = &tabs;
        context.operations = &operations;
        context.root.path = folder;
        context.tabId = QUuid::createUuid();
        context.currentFolder = [this] { return folder; };
        context.setCurrentFolder = [this](const QString &f) { shownFolders.append(f); };
        browser.reset(Browser::Ui::makeBrowserWidget(context, s));
        browser->resize(700, 500);
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser.get(), TestSupport::hangGuardMs));
        VEL_TRY_COMPARE(browser->findChild<Browser::FileBrowserView *>()->listing().items().size(),
                        items);
    }

    QString shownView() const
    {
        auto *content = browser->findChild<QStackedWidget *>(u"browserContent"_s);
        return content->currentWidget()->objectName();
    }
    QListView *grid() const { return browser->findChild<QListView *>(u"iconGrid"_s); }
    QPoint centreOf(const QString &name) const
    {
        const QAbstractItemModel *model = grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == name)
                return grid()->visualRect(model->index(row, 0)).center();
        return {};
    }
    QStringList selectedNames() const
    {
        QStringList names;
        for (const QUrl &url : selection.urls())
            names.append(url.fileName());
        names.sort();
        return names;
    }
    // Drops file URLs from a source that allows `allowed` onto the grid; what the source
    // hears (nothing when refused).
    Qt::DropAction dropFrom(Qt::DropActions allowed, const QStringList &paths, QPoint at,
                            QListView *view = nullptr, Qt::KeyboardModifiers held = {})
    {
        QWidget *target = (view ? view : grid())->viewport();
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        // The hover and the drop must agree; Qt::ActionMask tells that they did not.
        const TestSupport::DragOutcome outcome =
            TestSupport::dragFiles(target, at, urls, allowed, nullptr, {}, held);
        return outcome.hovered == outcome.dropped ? outcome.dropped : Qt::ActionMask;
    }
    // Whether the drag source of a drop that may move hears "moved".
    bool drop(const QStringList &paths, QPoint at, QListView *view = nullptr)
    {
        return dropFrom(Qt::CopyAction | Qt::MoveAction, paths, at, view) == Qt::MoveAction;
    }
};

} // namespace

class TestUiIconGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void viewModeChoosesTheView_data();
    void viewModeChoosesTheView();
    void clickSelectsExactlyTheItemAndBackgroundClears();
    void doubleClickOpensFilesAndFolders();
    void dropOnAFolderCellMovesAndReportsOnlyRealMoves();
    void galleryStripSelectsOpensAndTakesDropsIntoTheFolderShown();
    void selectingAllLeavesTheGalleryStripWhereItIs();
    void aRenamedItemComesIntoSight_data();
    void aRenamedItemComesIntoSight();
};

void TestUiIconGrid::viewModeChoosesTheView_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("view");
    QTest::newRow("icon") << u"icon"_s << u"iconGrid"_s;
    QTest::newRow("gallery") << u"gallery"_s << u"gallery"_s;
    QTest::newRow("list") << u"list"_s << u"fileListTable"_s;
    QTest::newRow("a text naming no mode") << u"Icon"_s << u"fileListTable"_s;
    QTest::newRow("columns") << u"column"_s << u"columnView"_s;
}

void TestUiIconGrid::viewModeChoosesTheView()
{
    QFETCH(QString, mode);
    QFETCH(QString, view);
    GridFixture f;
    f.open();
    QCOMPARE(f.shownView(), u"iconGrid"_s);
    // Every browser follows the setting at once.
    f.settings.defaults.setValue(u"viewMode"_s, mode);
    QCOMPARE(f.shownView(), view);
}

void TestUiIconGrid::clickSelectsExactlyTheItemAndBackgroundClears()
{
    GridFixture f;
    f.open();
    QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, f.centreOf(u"a.txt"_s));
    QCOMPARE(f.selectedNames(), QStringList{u"a.txt"_s});
    // Ctrl-click adds an item and takes it away again; a plain click picks one.
    QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      f.centreOf(u"b.txt"_s));
    QCOMPARE(f.selectedNames(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      f.centreOf(u"a.txt"_s));
    QCOMPARE(f.selectedNames(), QStringList{u"b.txt"_s});
    QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, f.centreOf(u"a.txt"_s));
    QCOMPARE(f.selectedNames(), QStringList{u"a.txt"_s});
    QTest::keyClick(f.grid(), Qt::Key_Right);
    QCOMPARE(f.selectedNames(), QStringList{u"b.txt"_s});
    const QRect last = f.grid()->visualRect(f.grid()->model()->index(2, 0));
    QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {},
                      QPoint(last.center().x(), last.bottom() + 60));
    QVERIFY(f.selectedNames().isEmpty());
}

void TestUiIconGrid::doubleClickOpensFilesAndFolders()
{
    GridFixture f;
    f.open();
    QTest::mouseDClick(f.grid()->viewport(), Qt::LeftButton, {}, f.centreOf(u"a.txt"_s));
    QCOMPARE(f.opened, QStringList{f.folder + u"/a.txt"_s});
    QTest::mouseDClick(f.grid()->viewport(), Qt::LeftButton, {}, f.centreOf(u"inbox"_s));
    QCOMPARE(f.shownFolders, QStringList{f.folder + u"/inbox"_s});
}

void TestUiIconGrid::dropOnAFolderCellMovesAndReportsOnlyRealMoves()
{
    GridFixture f;
    f.open();
    const QString outside = f.tree.file(u"elsewhere/c.txt"_s, "c");
    QVERIFY(f.drop({outside}, f.centreOf(u"inbox"_s)));
    VEL_TRY_VERIFY(QFileInfo::exists(f.folder + u"/inbox/c.txt"_s));
    QVERIFY(!QFileInfo::exists(outside));

    // Nothing moved (the item is gone): the source must not hear "moved" and delete.
    QVERIFY(!f.drop({outside}, f.centreOf(u"inbox"_s)));
    // Onto a file cell: into the folder shown; from the folder shown itself: refused.
    const QString second = f.tree.file(u"elsewhere/d.txt"_s, "d");
    QVERIFY(f.drop({second}, f.centreOf(u"a.txt"_s)));
    VEL_TRY_VERIFY(QFileInfo::exists(f.folder + u"/d.txt"_s));
    QVERIFY(!f.drop({f.folder + u"/a.txt"_s}, f.centreOf(u"b.txt"_s)));
    QVERIFY(QFileInfo::exists(f.folder + u"/a.txt"_s));

    // A source that allows only a copy keeps its file, and hears of a copy.
    const QString kept = f.tree.file(u"elsewhere/k.txt"_s, "k");
    QCOMPARE(f.dropFrom(Qt::CopyAction, {kept}, f.centreOf(u"inbox"_s)), Qt::CopyAction);
    VEL_TRY_VERIFY(QFileInfo::exists(f.folder + u"/inbox/k.txt"_s));
    QVERIFY(QFileInfo::exists(kept));

    // Ctrl held through the drag copies, as on the Linux desktop, also from a source
    // that allows a move.
    const QString copied = f.tree.file(u"elsewhere/m.txt"_s, "m");
    QCOMPARE(f.dropFrom(Qt::CopyAction | Qt::MoveAction, {copied}, f.centreOf(u"inbox"_s), nullptr,
                        Qt::ControlModifier),
             Qt::CopyAction);
    VEL_TRY_VERIFY(QFileInfo::exists(f.folder + u"/inbox/m.txt"_s));
    QVERIFY(QFileInfo::exists(copied));
}

void TestUiIconGrid::galleryStripSelectsOpensAndTakesDropsIntoTheFolderShown()
{
    GridFixture f;
    f.settings.defaults.setValue(u"viewMode"_s, u"gallery"_s);
    f.open();
    auto *strip = f.browser->findChild<QListView *>(u"galleryStrip"_s);
    QVERIFY(strip && strip->isVisible());
    const auto centre = [strip](int row) {
        return strip->visualRect(strip->model()->index(row, 0)).center();
    };
    const auto rowOf = [strip](const QString &name) {
        for (int row = 0; row < strip->model()->rowCount(); ++row)
            if (strip->model()->index(row, 0).data().toString() == name)
                return row;
        return -1;
    };
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, centre(rowOf(u"b.txt"_s)));
    QCOMPARE(f.selectedNames(), QStringList{u"b.txt"_s});

    // A drop on a folder's thumbnail goes into the folder shown, not into that folder.
    const QString outside = f.tree.file(u"elsewhere/e.txt"_s, "e");
    QVERIFY(f.drop({outside}, centre(rowOf(u"inbox"_s)), strip));
    VEL_TRY_VERIFY(QFileInfo::exists(f.folder + u"/e.txt"_s));

    QTest::mouseDClick(strip->viewport(), Qt::LeftButton, Qt::ControlModifier,
                       centre(rowOf(u"inbox"_s)));
    QVERIFY(f.shownFolders.isEmpty()); // Ctrl opens a new tab instead
    QCOMPARE(f.tabs.activeTab()->currentPath, std::optional(f.folder + u"/inbox"_s));
    QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, centre(rowOf(u"inbox"_s)));
    QCOMPARE(f.shownFolders, QStringList{f.folder + u"/inbox"_s});
}

// Select All brought the strip back to its start (to whichever item the selection
// named first), losing the user's place.
void TestUiIconGrid::selectingAllLeavesTheGalleryStripWhereItIs()
{
    GridFixture f;
    for (int i = 0; i < 40; ++i)
        f.tree.file(u"shown/more%1.txt"_s.arg(i, 2, 10, QLatin1Char('0')), "m");
    f.settings.defaults.setValue(u"viewMode"_s, u"gallery"_s);
    f.open(43);
    auto *strip = f.browser->findChild<QListView *>(u"galleryStrip"_s);
    QVERIFY(strip && strip->isVisible());
    auto &view = *f.browser->findChild<Browser::FileBrowserView *>();
    view.selection().selectPaths({f.folder + u"/more30.txt"_s});
    QScrollBar *bar = strip->horizontalScrollBar();
    VEL_TRY_VERIFY(bar->value() > 0);
    const int place = bar->value();
    view.selection().selectAll();
    QCoreApplication::processEvents();
    QCOMPARE(view.selection().count(), 43);
    QCOMPARE(bar->value(), place);
    // A single item chosen afterwards is still brought into sight.
    view.selection().selectPaths({f.folder + u"/a.txt"_s});
    VEL_TRY_VERIFY(bar->value() < place);
}

void TestUiIconGrid::aRenamedItemComesIntoSight_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("view");
    QTest::newRow("list") << u"list"_s << u"fileListTable"_s;
    QTest::newRow("icons") << u"icon"_s << u"iconGrid"_s;
}

// What a command selects is brought into sight once it is listed: a file renamed so
// that it sorts last stayed selected out of view.
void TestUiIconGrid::aRenamedItemComesIntoSight()
{
    QFETCH(QString, mode);
    QFETCH(QString, view);
    GridFixture f;
    for (int i = 0; i < 60; ++i)
        f.tree.file(u"shown/more%1.txt"_s.arg(i, 2, 10, QLatin1Char('0')), "m");
    f.settings.defaults.setValue(u"viewMode"_s, mode);
    f.open(63);
    auto *shown = f.browser->findChild<QAbstractItemView *>(view);
    QVERIFY(shown && shown->isVisible());
    QScrollBar *bar = shown->verticalScrollBar();
    VEL_TRY_VERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    auto &browser = *f.browser->findChild<Browser::FileBrowserView *>();
    const QString before = f.folder + u"/a.txt"_s;
    browser.actions().files().rename(
        Core::FileItem::fromPath({*f.fileSystem, f.attributes}, before), u"zz.txt"_s);
    // As the application's file operations announce their changes.
    f.center.post(Core::Names::tessalineFilesChanged);
    const QString after = f.folder + u"/zz.txt"_s;
    VEL_TRY_COMPARE(browser.selection().paths(), QStringList{after});
    VEL_TRY_VERIFY(bar->value() > 0);
    const auto *model = shown->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == u"zz.txt"_s)
            QVERIFY(shown->viewport()->rect().contains(
                shown->visualRect(model->index(row, 0)).center()));
    // The request is spent: later listings leave the view where the user puts it.
    QVERIFY(!browser.selection().isRevealPending());
}

VEL_TEST_MAIN(TestUiIconGrid)
#include "test_ui_icon_grid.moc"
