#include "browser/file_browser_view.h"
#include "commands/browser_panels.h"
#include "core/file_list_cache.h"
#include "core/notification_center.h"

#include "panel_test_queue.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QListView>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace Commands;
using Core::FolderSizeEntry;

// The panel a folder-size tab shows: it measures the folder the browser shows, and a
// double-click on a folder's row walks the tab down into it, which measures that one.
class TestUiFolderSizePanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drillsIntoAFolder();
};

void TestUiFolderSizePanel::drillsIntoAFolder()
{
    TestSupport::TempSettings settings;
    Core::NotificationCenter center;
    Core::FileListCache cache;
    PanelTest::Queue queue;
    QString folder = QStringLiteral("/data");
    QStringList scanned;

    Browser::BrowserContext context;
    context.root.id = QUuid::createUuid();
    context.root.path = QStringLiteral("/data");
    context.currentFolder = [&] { return folder; };
    context.setCurrentFolder = [&](const QString &f) { folder = f; };
    context.folderSizeScope = QStringLiteral("/data");
    Browser::BrowserServices services;
    services.center = &center;
    services.defaults = &settings.defaults;
    services.cache = &cache;
    services.lister = [](const QString &, bool, const QList<Core::FileItem> &) {
        return QList<Core::FileItem>();
    };
    services.searchItems = [](const Core::FileSearchQuery &, std::stop_token) {
        return Browser::FoundItems{};
    };
    services.freeSpace = [](const QString &) { return std::optional<qint64>(); };
    services.git = [](const QStringList &) -> Core::Result<QByteArray> {
        return Core::fail(QStringLiteral("not a repository"), 128);
    };
    services.runInBackground = queue.runner();
    Browser::FileBrowserView view(context, services);

    PanelServices panels;
    panels.scanFolder = [&](const QString &at, bool, std::stop_token) {
        scanned.append(at);
        FolderSizeEntry::Scan scan(at);
        scan.add("notes.txt", false, 10);
        scan.add("Photos", true, 900);
        scan.sort();
        return scan;
    };
    panels.runInBackground = queue.runner();
    QWidget window;
    QWidget *panel = browserPanels(panels).value(Browser::BrowserPanel::FolderSizes)(view, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    queue.finishAll();
    auto *list = panel->findChild<QListView *>(QStringLiteral("folderSizeList"));
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(list->model()->index(1, 0).data().toString(), u"notes.txt"_s);
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    QCOMPARE(view.selection().ids(), QSet<QString>{u"/data/notes.txt"_s});
    QVERIFY(panel->findChild<QToolButton *>(QStringLiteral("rescanButton"))->isEnabled());

    Q_EMIT list->activated(list->model()->index(0, 0));
    QCOMPARE(folder, QStringLiteral("/data/Photos"));
    QVERIFY(!panel->findChild<QToolButton *>(QStringLiteral("rescanButton"))->isEnabled());
    queue.finishAll();
    QCOMPARE(scanned, (QStringList{u"/data"_s, u"/data/Photos"_s}));
    QCOMPARE(list->model()->rowCount(), 2);
}

VEL_TEST_MAIN(TestUiFolderSizePanel)
#include "test_ui_folder_size_panel.moc"
