#include "sidebar/obsidian_vaults.h"
#include "sidebar/sidebar_dialogs.h"
#include "sidebar/sidebar_settings.h"
#include "sidebar/ui/outline_view.h"
#include "sidebar/ui/sidebar_view.h"

#include "core/file_ops.h"
#include "core/folder_watch_hub.h"
#include "core/folder_watcher.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/path_list_store.h"
#include "core/uuid_text.h"
#include "platform/fake_folder_events.h"
#include "platform/fake_trash.h"
#include "platform/file_system.h"
#include "sidebar_fixture.h"
#include "testsupport/background_work.h"
#include "testsupport/fake_clock.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

using Sidebar::Ui::OutlineView;
using Sidebar::Ui::SidebarView;

namespace {

// Answers the sidebar's questions as a test tells it, and counts them.
struct ScriptedDialogs : Sidebar::SidebarDialogs
{
    Sidebar::RemovalAnswer removal;
    int removalQuestions = 0;

    std::optional<QString> chooseImage(QWidget *) override { return std::nullopt; }
    Sidebar::RemovalAnswer confirmRemoval(QWidget *, const QString &, const QString &) override
    {
        ++removalQuestions;
        return removal;
    }
    std::optional<QString> askCategoryName(QWidget *) override { return std::nullopt; }
    bool confirmDeleteCategory(QWidget *, const QString &, const QString &) override
    {
        return false;
    }
    DisplayNameAnswer askDisplayName(QWidget *, const QString &, const QString &) override
    {
        return {};
    }
};

struct ViewFixture : SidebarFixture
{
    TestSupport::FakeClock clock;
    // Folder events come only when a test sends them.
    Platform::FakeFolderEvents folderEvents;
    Core::FolderWatchHub watchHub{folderEvents};
    Core::NotificationCenter center;
    std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    Platform::FakeTrash trash;
    Core::FileOps fileOps{{*fileSystem, trash}};
    ScriptedDialogs dialogs;
    Core::PathListStore recentFolders{defaults, QStringLiteral("recentDirectories"), 100};
    std::unique_ptr<Sidebar::ObsidianVaultsStore> vaults;
    int obsidianIconQuestions = 0;
    std::unique_ptr<SidebarView> view;

    // The watchers read their folders through the file system off the main thread.
    ~ViewFixture()
    {
        view.reset();
        TestSupport::waitForBackgroundWork();
    }

    // The notes application is installed with one vault, the folder "one"; it answers
    // with the icon given. The active tab shows `tabFolder` from the start when given.
    explicit ViewFixture(const QIcon &obsidianIcon = {}, const char *tabFolder = nullptr)
    {
        if (tabFolder)
            tabs.showRegisteredFolder(*store->directory(id(tabFolder)));
        const QString vaultList =
            tree.file(QStringLiteral("obsidian.json"),
                      R"({"vaults":{"v":{"path":")" + path("one").toUtf8() + R"(","ts":1}}})");
        vaults = std::make_unique<Sidebar::ObsidianVaultsStore>(QStringList{vaultList},
                                                                [] { return true; });
        Sidebar::SidebarEnvironment env;
        env.directories = store.get();
        env.tabs = &tabs;
        env.center = &center;
        env.defaults = &defaults;
        env.dialogs = &dialogs;
        env.recentDirectories = &recentFolders;
        env.vaults = vaults.get();
        env.obsidianAppIcon = [this, obsidianIcon] {
            ++obsidianIconQuestions;
            return obsidianIcon;
        };
        // Moves and copies on disk as the application's file operations do for plain
        // files: never onto a taken name, never a folder into itself.
        using Carry = bool (*)(const QString &, const QString &);
        const auto onDisk = [](Carry carry) {
            return [carry](const QStringList &items, const QString &folder) {
                int done = 0;
                for (const QString &item : items)
                    done += carry(item, folder + QLatin1Char('/') + QFileInfo(item).fileName());
                return done;
            };
        };
        env.mover = {onDisk(&QFile::rename), onDisk(&QFile::copy)};
        // What goes is judged by the application's file operations, worked out at once.
        env.dropPlan = [this](const Core::DraggedFiles &files, const QString &folder,
                              Qt::DropActions allowed, std::stop_token stop) {
            return Core::planFolderDrop(fileOps, files, folder, allowed, stop);
        };
        env.runInBackground = [](QObject *, const std::function<void()> &work,
                                 const std::function<void()> &done) {
            work();
            done();
        };
        env.clock = [this] { return clock.now(); };
        env.makeFolderWatcher = [this] {
            return std::make_unique<Core::DirectoryWatcher>(
                watchHub, center, [this] { return clock.now(); }, fileSystem.get());
        };
        view = std::make_unique<SidebarView>(std::move(env));
        view->resize(260, 800);
        view->show();
        outline().expandAll();
    }
    OutlineView &outline() { return view->outline(); }
    // Whether the sidebar's watch of the folder is in: a change made before it is one
    // the system would never have reported.
    bool watchStarted(const char *folder) const
    {
        const auto watchers = view->findChildren<Core::DirectoryWatcher *>();
        return std::any_of(watchers.cbegin(), watchers.cend(), [&](const auto *watcher) {
            return watcher->watchedPath() == path(folder) && watcher->hasWatchStarted();
        });
    }
    QRect rowRect(const QModelIndex &index) { return outline().visualRect(index); }
    QModelIndex row(const char *folder)
    {
        return outline().outlineModel().indexOf({id(folder), false});
    }
    QModelIndex categoryRow(int index)
    {
        return outline().outlineModel().indexOf({category(index), true});
    }
    // Drags the data over a point and drops it there; returns the drop event's answer.
    std::pair<bool, Qt::DropAction> dragAndDrop(QMimeData &data, QPoint pos)
    {
        QWidget *target = outline().viewport();
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &drop);
        return {drop.isAccepted(), drop.dropAction()};
    }
    static std::unique_ptr<QMimeData> rowData(const QUuid &folder)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(Sidebar::OutlineModel::rowMimeType, Core::uuidText(folder).toUtf8());
        return data;
    }
    static std::unique_ptr<QMimeData> fileData(const QStringList &paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }
};

QStringList titles(const QMenu &menu)
{
    QStringList result;
    for (const QAction *action : menu.actions())
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

} // namespace

class TestUiOutlineView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void foldersAreDraggedIntoCategoriesAndOntoFolders();
    void filesDroppedOnAFolderRowMoveIntoIt();
    void springLoadingOpensTheRowAndReturnsAfterTheDrag();
    void eachRowKindHasItsMenu();
    void onlyPickingARowMovesTheTab();
    void theHighlightIsWhereTheTabIsAndAClickAlwaysGoes();
    void foldersRegisteredByADropAreNeverReportedMoved();
    void rowsDrawTitlesBesideAnIconSlot();
    void clickingACategoryFoldsItAndTheFoldIsRemembered();
    void removalAsksAndKeepsDontAskOnlyOnRemove();
    void theEmptyNoteNeverCoversARow();
    void recentFolderRowsFollowTheirHeader();
    void foldersChangedOnDiskAreSeenWhenReported();
    void foldingASectionIsAnimated();
    void vaultRowsShowTheNotesApplicationsIcon();
};

void TestUiOutlineView::foldersAreDraggedIntoCategoriesAndOntoFolders()
{
    ViewFixture f;
    auto two = ViewFixture::rowData(f.id("two"));
    auto answer = f.dragAndDrop(*two, f.rowRect(f.categoryRow(1)).center());
    QVERIFY(answer.first);
    QCOMPARE(f.topNames(1), (QStringList{QStringLiteral("three"), QStringLiteral("two")}));

    auto again = ViewFixture::rowData(f.id("two"));
    f.outline().expandAll();
    answer = f.dragAndDrop(*again, f.rowRect(f.row("one/y")).center());
    QVERIFY(answer.first);
    QCOMPARE(f.childNames("one/y"), QStringList{QStringLiteral("two")});

    // Into its own subtree is refused and changes nothing.
    f.outline().expandAll();
    auto one = ViewFixture::rowData(f.id("one"));
    answer = f.dragAndDrop(*one, f.rowRect(f.row("one/x/deep")).center());
    QVERIFY(!answer.first);
    QCOMPARE(f.topNames(0), QStringList{QStringLiteral("one")});
}

void TestUiOutlineView::filesDroppedOnAFolderRowMoveIntoIt()
{
    ViewFixture f;
    const QString file = f.tree.file(QStringLiteral("drop/report.txt"), "r");
    auto files = ViewFixture::fileData({file});
    auto answer = f.dragAndDrop(*files, f.rowRect(f.row("two")).center());
    QVERIFY(answer.first);
    QCOMPARE(answer.second, Qt::MoveAction);
    QVERIFY(QFileInfo::exists(f.path("two/report.txt")));
    QVERIFY(!QFileInfo::exists(file));

    // A list holding the target's own parent is refused whole: the file stays too.
    const QString other = f.tree.file(QStringLiteral("drop/other.txt"), "o");
    f.outline().expandAll();
    auto mixed = ViewFixture::fileData({other, f.path("one")});
    answer = f.dragAndDrop(*mixed, f.rowRect(f.row("one/x")).center());
    QVERIFY(!answer.first);
    QVERIFY(QFileInfo::exists(other));
    QVERIFY(QFileInfo(f.path("one/x")).isDir());
}

void TestUiOutlineView::springLoadingOpensTheRowAndReturnsAfterTheDrag()
{
    ViewFixture f;
    Sidebar::openRegisteredFolder(f.tabs, *f.store, f.id("three"));
    auto files = ViewFixture::fileData({f.path("file.txt")});
    QWidget *target = f.outline().viewport();
    const QPoint over = f.rowRect(f.row("two")).center();
    QDragEnterEvent enter(over, Qt::MoveAction, files.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(over, Qt::MoveAction, files.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &move);
    f.clock.advance(std::chrono::milliseconds(499));
    f.outline().drops().runDue();
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("three")));
    f.clock.advance(std::chrono::milliseconds(1));
    f.outline().drops().runDue();
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("two")));

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target, &leave);
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("three")));
}

void TestUiOutlineView::eachRowKindHasItsMenu()
{
    ViewFixture f;
    const QPoint below(10, f.outline().contentHeight() + 6);
    QCOMPARE(titles(*f.outline().menuAt(below)), QStringList{QStringLiteral("Add Category…")});
    const QStringList category = titles(*f.outline().menuAt(f.rowRect(f.categoryRow(0)).center()));
    QCOMPARE(category.first(), QStringLiteral("Add Category…"));
    QCOMPARE(category.last(), QStringLiteral("Delete Category"));
    const QStringList top = titles(*f.outline().menuAt(f.rowRect(f.row("one")).center()));
    QCOMPARE(top.first(), QStringLiteral("Open in New Tab"));
    QVERIFY(!top.contains(QStringLiteral("Move Out of Parent")));
    const QStringList nested = titles(*f.outline().menuAt(f.rowRect(f.row("one/x")).center()));
    QVERIFY(nested.contains(QStringLiteral("Move Out of Parent")));
    QCOMPARE(nested.last(), QStringLiteral("Remove from Sidebar"));
}

// Showing a row's menu, or registering a folder by a drop, leaves the active tab where
// it is; a left click on a row moves it.
void TestUiOutlineView::onlyPickingARowMovesTheTab()
{
    ViewFixture f;
    f.tabs.showUnregisteredFolder(f.path("loose"));
    const App::BrowserTab before = *f.tabs.activeTab();

    QTest::mouseClick(f.outline().viewport(), Qt::RightButton, {},
                      f.rowRect(f.row("two")).center());
    QTest::mouseClick(f.outline().viewport(), Qt::MiddleButton, {},
                      f.rowRect(f.row("two")).center());
    QCOMPARE(*f.tabs.activeTab(), before);

    auto folder = ViewFixture::fileData({f.path("loose2")});
    const QPoint below(10, f.outline().contentHeight() + 6);
    QVERIFY(f.dragAndDrop(*folder, below).first);
    QCOMPARE(f.topNames(0).last(), QStringLiteral("loose2"));
    QCOMPARE(*f.tabs.activeTab(), before);

    QTest::mouseClick(f.outline().viewport(), Qt::LeftButton, {}, f.rowRect(f.row("two")).center());
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("two")));
    QCOMPARE(f.tabs.activeTab()->currentPath, std::optional(f.path("two")));

    // An empty tab, the folder launcher, is still given the first registered folder.
    f.tabs.newTab();
    auto another = ViewFixture::fileData({f.path("one/y")});
    QVERIFY(f.dragAndDrop(*another, QPoint(10, f.outline().contentHeight() + 6)).first);
    QVERIFY(QFileInfo(f.path("one/y")).isDir());
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("one")));
}

// The highlighted row follows the tab: it goes when the tab leaves for a folder outside
// the registered ones. A click on the highlighted row still takes the tab there, from
// another place or from a folder inside it.
void TestUiOutlineView::theHighlightIsWhereTheTabIsAndAClickAlwaysGoes()
{
    ViewFixture f;
    const auto highlighted = [&f] { return f.outline().selectionModel()->selectedIndexes(); };
    const auto click = [&f](const char *folder) {
        QTest::mouseClick(f.outline().viewport(), Qt::LeftButton, {},
                          f.rowRect(f.row(folder)).center());
    };
    click("two");
    QCOMPARE(highlighted(), QModelIndexList{f.row("two")});
    f.tabs.showUnregisteredFolder(f.path("loose"));
    QVERIFY(highlighted().isEmpty());
    click("two");
    QCOMPARE(f.tabs.activeTab()->currentPath, std::optional(f.path("two")));

    click("one");
    f.tabs.setCurrentPath(f.path("one/y"), f.tabs.activeTab()->id);
    QCOMPARE(highlighted(), QModelIndexList{f.row("one")});
    click("one");
    QCOMPARE(f.tabs.activeTab()->rootId, std::optional(f.id("one")));
    QCOMPARE(f.tabs.activeTab()->currentPath, std::optional(f.path("one")));

    // A window that opens on a registered folder highlights its row from the start.
    ViewFixture started({}, "two");
    QCOMPARE(started.outline().selectionModel()->selectedIndexes(),
             QModelIndexList{started.row("two")});
}

// A folder dropped on the sidebar's own area is only registered: its source hears a
// copy, and a source that allows only a move is refused, since it would delete it.
void TestUiOutlineView::foldersRegisteredByADropAreNeverReportedMoved()
{
    ViewFixture f;
    auto folder = ViewFixture::fileData({f.path("loose2")});
    const QPoint at(5, 5);
    auto drop = [&](Qt::DropActions allowed) {
        QDragEnterEvent enter(at, allowed, folder.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(f.view.get(), &enter);
        QDropEvent event(at, allowed, folder.get(), Qt::LeftButton, {});
        event.setAccepted(false);
        QCoreApplication::sendEvent(f.view.get(), &event);
        return enter.isAccepted() && event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    };
    QCOMPARE(drop(Qt::MoveAction), Qt::IgnoreAction);
    QVERIFY(!f.store->directoryForPath(f.path("loose2")));
    QCOMPARE(drop(Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
    QVERIFY(f.store->directoryForPath(f.path("loose2")));
}

// Titles: categories 16 pt bold, folders 13 pt, after a 20 by 16 icon slot that stays
// empty when a category has no icon.
void TestUiOutlineView::rowsDrawTitlesBesideAnIconSlot()
{
    ViewFixture f;
    f.store->setDisplayName(f.id("two"), QStringLiteral("H"));
    f.store->renameCategory(f.category(0), QStringLiteral("H"));
    f.outline().expandAll();
    QWidget *viewport = f.outline().viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    viewport->render(&image, {}, {}, QWidget::DrawChildren);

    // The rows of ink in a part of a row.
    auto inkRows = [&](const QRect &area) {
        int top = -1;
        int bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 96) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
            }
        }
        return top < 0 ? 0 : bottom - top + 1;
    };
    const QRect category = f.rowRect(f.categoryRow(0));
    const QRect folder = f.rowRect(f.row("two"));
    QCOMPARE(inkRows(category.adjusted(0, 0, -(category.width() - 22), 0)), 0);
    const auto capHeight = [&](int points, bool bold) {
        QFont font = f.outline().font();
        font.setPointSize(points);
        font.setBold(bold);
        return QFontMetrics(font).capHeight();
    };
    const int categoryInk = inkRows(category.adjusted(22, 0, 0, 0));
    const int folderInk = inkRows(folder.adjusted(22, 0, 0, 0));
    QVERIFY2(qAbs(categoryInk - capHeight(16, true)) <= 2,
             qPrintable(QString::number(categoryInk)));
    QVERIFY2(qAbs(folderInk - capHeight(13, false)) <= 2, qPrintable(QString::number(folderInk)));

    // A category's name is edited in the font of its title.
    f.outline().editCategoryName(f.category(0));
    auto *editor = f.outline().viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QCOMPARE(editor->font().pointSize(), 16);
    QVERIFY(editor->font().bold());
}

void TestUiOutlineView::clickingACategoryFoldsItAndTheFoldIsRemembered()
{
    ViewFixture f;
    const QModelIndex a = f.categoryRow(0);
    QVERIFY(f.outline().isExpanded(a));
    const QPoint at = f.rowRect(a).center();
    QTest::mouseClick(f.outline().viewport(), Qt::LeftButton, {}, at);
    QVERIFY(!f.outline().isExpanded(a));
    // Never selected: a category row only folds.
    QVERIFY(f.outline().selectionModel()->selectedIndexes().isEmpty());
    QCOMPARE(f.defaults.textArray(QStringLiteral("collapsedCategories")),
             QStringList{Core::uuidText(f.category(0))});
}

void TestUiOutlineView::removalAsksAndKeepsDontAskOnlyOnRemove()
{
    ViewFixture f;
    f.dialogs.removal = {false, true};
    f.view->confirmRemoveFromSidebar(*f.store->directory(f.id("two")));
    QCOMPARE(f.dialogs.removalQuestions, 1);
    QVERIFY(f.store->directory(f.id("two")));
    QVERIFY(!Sidebar::Settings::suppressRemovalConfirmation.read(f.defaults));

    f.dialogs.removal = {true, true};
    f.view->confirmRemoveFromSidebar(*f.store->directory(f.id("two")));
    QCOMPARE(f.dialogs.removalQuestions, 2);
    QCOMPARE(f.topNames(0), QStringList{QStringLiteral("one")});
    QVERIFY(Sidebar::Settings::suppressRemovalConfirmation.read(f.defaults));

    f.view->confirmRemoveFromSidebar(*f.store->directory(f.id("three")));
    QCOMPARE(f.dialogs.removalQuestions, 2);
    QVERIFY(f.topNames(1).isEmpty());
}

// With no folder registered, the note that says how to add one stands below the
// recent folders, however many there are, never over their rows.
void TestUiOutlineView::theEmptyNoteNeverCoversARow()
{
    ViewFixture f;
    f.view->resize(260, 500);
    for (const QUuid id : {f.category(1), f.category(0)})
        f.store->deleteCategory(id);
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << f.tree.folder(QStringLiteral("recent%1").arg(i));
    f.recentFolders.setPaths(paths);
    auto *note = f.view->findChild<QLabel *>(QStringLiteral("sidebarEmptyNote"));
    QVERIFY(note);
    auto *section = f.view->findChild<QWidget *>(QStringLiteral("recentFoldersSection"));
    const auto rows = section->findChildren<QWidget *>(QStringLiteral("sectionRow"));
    QCOMPARE(rows.size(), 10);
    // New rows show once the event loop runs; nested layouts then settle over several
    // rounds of layout requests.
    VEL_TRY_VERIFY(note->isVisible() && rows.last()->isVisible());
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect noteFrame(note->mapTo(f.view.get(), QPoint(0, 0)), note->size());
    const QRect textFrame = noteFrame.marginsRemoved(note->contentsMargins());
    for (QWidget *row : rows) {
        const QRect rowFrame(row->mapTo(f.view.get(), QPoint(0, 0)), row->size());
        QVERIFY2(
            !rowFrame.intersects(textFrame),
            qPrintable(
                QStringLiteral("row %1 and note %2").arg(rowFrame.bottom()).arg(textFrame.top())));
    }
}

void TestUiOutlineView::recentFolderRowsFollowTheirHeader()
{
    ViewFixture f;
    auto *section = f.view->findChild<QWidget *>(QStringLiteral("recentFoldersSection"));
    QVERIFY(section);
    for (int count : {1, 3, 12}) {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << f.tree.folder(QStringLiteral("recent%1").arg(i));
        f.recentFolders.setPaths(paths);
        const auto rows = section->findChildren<QWidget *>(QStringLiteral("sectionRow"));
        QCOMPARE(rows.size(), std::min(count, 10));
        const auto *header = section->findChild<QWidget *>(QStringLiteral("sectionHeader"));
        QVERIFY(header);
        // New rows show once the event loop runs; nested layouts then settle over
        // several rounds of layout requests.
        VEL_TRY_VERIFY(rows.first()->isVisible());
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int headerBottom = header->mapTo(section, QPoint(0, header->height())).y();
        const int firstTop = rows.first()->mapTo(section, QPoint(0, 0)).y();
        QVERIFY2(
            firstTop - headerBottom <= 1,
            qPrintable(QStringLiteral("%1 rows: gap %2").arg(count).arg(firstTop - headerBottom)));
        // The list shows at most ten rows, six points below them and the body's margin.
        QVERIFY2(section->height() <= headerBottom + std::min(count, 10) * 24 + 6 + 4,
                 qPrintable(QString::number(section->height())));
    }
}

// The watch reports what the file system says, without a repaint or a store change.
void TestUiOutlineView::foldersChangedOnDiskAreSeenWhenReported()
{
    using Kind = Platform::FolderChange::Kind;
    ViewFixture f;
    auto *section = f.view->findChild<QWidget *>(QStringLiteral("recentFoldersSection"));
    const auto recentRows = [section] {
        return section->findChildren<QWidget *>(QStringLiteral("sectionRow")).size();
    };
    f.recentFolders.setPaths({f.path("loose"), f.path("loose2")});
    QCOMPARE(recentRows(), 2);
    VEL_TRY_VERIFY(f.watchStarted("loose") && f.watchStarted("loose2") && f.watchStarted("two"));
    // The views that show a folder watch it themselves: the sidebar's watch makes them
    // reload nothing.
    int reloads = 0;
    QObject reloadContext;
    f.center.observe(Core::Names::tessalineWatchedFolderChanged, &reloadContext,
                     [&](const Core::Notification &) { ++reloads; });

    QVERIFY(QDir(f.path("loose")).removeRecursively());
    f.folderEvents.send(f.path("loose"), {Kind::FolderRemoved, Kind::WatchEnded});
    VEL_TRY_COMPARE(recentRows(), 1);
    QCOMPARE(f.recentFolders.paths().size(), 2); // hidden, not forgotten

    QSignalSpy dimmed(&f.outline().outlineModel(), &QAbstractItemModel::dataChanged);
    QVERIFY(QDir(f.path("two")).removeRecursively());
    f.folderEvents.send(f.path("two"), {Kind::FolderRemoved, Kind::WatchEnded});
    VEL_TRY_VERIFY(std::any_of(dimmed.cbegin(), dimmed.cend(), [&](const QList<QVariant> &args) {
        return args.at(0).toModelIndex() == f.row("two") &&
               args.at(2).value<QList<int>>().contains(Sidebar::OutlineModel::PathExistsRole);
    }));
    QVERIFY(!f.row("two").data(Sidebar::OutlineModel::PathExistsRole).toBool());

    // A folder renamed in its parent is found again and the move announced, for the
    // stores to follow.
    QList<Core::ItemMoves> moves;
    QObject context;
    f.center.observe(Core::Names::tessalineItemsMoved, &context, [&](const Core::Notification &n) {
        moves.append(
            Core::notificationObject<Core::ItemMoves>(n.object).value_or(Core::ItemMoves{}));
    });
    QVERIFY(QDir().rename(f.path("loose2"), f.path("renamed")));
    f.folderEvents.send(f.path("loose2"), {Kind::FolderMoved});
    VEL_TRY_COMPARE(moves, (QList<Core::ItemMoves>{{{f.path("loose2"), f.path("renamed")}}}));
    QCOMPARE(reloads, 0);
}

void TestUiOutlineView::foldingASectionIsAnimated()
{
    ViewFixture f;
    auto *section = f.view->findChild<QWidget *>(QStringLiteral("recentFoldersSection"));
    QVERIFY(section);
    f.recentFolders.setPaths({f.tree.folder(QStringLiteral("recent"))});
    // A settings change rebuilds the rows, so each check looks them up afresh.
    const auto rowShown = [section] {
        const auto *row = section->findChild<QWidget *>(QStringLiteral("sectionRow"));
        return row && row->isVisible();
    };
    VEL_TRY_VERIFY(rowShown());

    // The rows stay on screen while they fold away, then go.
    Sidebar::Settings::recentDirectoriesCollapsed.write(f.defaults, true);
    VEL_TRY_VERIFY(rowShown());
    VEL_TRY_VERIFY(!rowShown());

    Sidebar::Settings::recentDirectoriesCollapsed.write(f.defaults, false);
    VEL_TRY_VERIFY(rowShown());
}

namespace {

// Whether the widget, drawn on its own, shows any pixel of the colour.
bool showsColour(QWidget &widget, const QColor &colour)
{
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

QWidget *firstRow(SidebarView &view, const QString &section)
{
    auto *widget = view.findChild<QWidget *>(section);
    return widget ? widget->findChild<QWidget *>(QStringLiteral("sectionRow")) : nullptr;
}

} // namespace

void TestUiOutlineView::vaultRowsShowTheNotesApplicationsIcon()
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    ViewFixture f{QIcon(red)};
    QWidget *row = firstRow(*f.view, QStringLiteral("obsidianSection"));
    QVERIFY(row);
    VEL_TRY_VERIFY(row->isVisible());
    QVERIFY(showsColour(*row, Qt::red));
    // The icon is asked for once, however often the vaults are read again.
    f.vaults->reload();
    f.vaults->reload();
    QCOMPARE(f.obsidianIconQuestions, 1);

    // Without an icon of the application, the rows show a closed book instead.
    ViewFixture without;
    QWidget *plain = firstRow(*without.view, QStringLiteral("obsidianSection"));
    QVERIFY(plain);
    VEL_TRY_VERIFY(plain->isVisible());
    QVERIFY(!showsColour(*plain, Qt::red));
    QCOMPARE(without.obsidianIconQuestions, 1);
}

VEL_TEST_MAIN(TestUiOutlineView)
#include "test_ui_outline_view.moc"
