#include "browser/file_browser_view.h"
#include "browser/git_status_model.h"
#include "commands/browser_panels.h"
#include "core/file_list_cache.h"
#include "core/notification_center.h"

#include "panel_test_queue.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QIcon>
#include <QListView>
#include <QPixmap>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace Commands;
using Core::FolderSizeEntry;

namespace {

// A browser on "/data" in a folder-size tab, and its panel, measured by `scan`.
struct PanelFixture
{
    TestSupport::TempSettings settings;
    Core::NotificationCenter center;
    Core::FileListCache cache;
    PanelTest::Queue queue;
    QString folder = QStringLiteral("/data");
    QStringList scanned;
    std::unique_ptr<Browser::FileBrowserView> view;
    PanelServices panels;
    QWidget window;
    QWidget *panel = nullptr;

    PanelFixture()
    {
        Browser::BrowserContext context;
        context.root.id = QUuid::createUuid();
        context.root.path = QStringLiteral("/data");
        context.currentFolder = [this] { return folder; };
        context.setCurrentFolder = [this](const QString &f) { folder = f; };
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
        services.clock = &std::chrono::steady_clock::now;
        services.gitCache = std::make_shared<Browser::GitStatusCache>();
        view = std::make_unique<Browser::FileBrowserView>(context, services);
        panels.scanFolder = [this](const QString &at, bool, std::stop_token) {
            scanned.append(at);
            FolderSizeEntry::Scan scan(at);
            scan.add("notes.txt", false, 10);
            scan.add("Photos", true, 900);
            scan.add("caf\xe9.txt", false, 5);
            scan.sort();
            return scan;
        };
        panels.runInBackground = queue.runner();
    }

    QListView *show()
    {
        panel = browserPanels(panels).value(Browser::BrowserPanel::FolderSizes)(*view, &window);
        panel->resize(600, 300);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, TestSupport::hangGuardMs))
            return nullptr;
        queue.finishAll();
        return panel->findChild<QListView *>(QStringLiteral("folderSizeList"));
    }
};

} // namespace

// The panel a folder-size tab shows: it measures the folder the browser shows, and a
// double-click on a folder's row walks the tab down into it, which measures that one.
// Its rows' icons are those of the items' kinds, told by their names.
class TestUiFolderSizePanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drillsIntoAFolder();
    void iconsComeFromTheNames();
    void aNameCannotHideItsEnd();
};

void TestUiFolderSizePanel::drillsIntoAFolder()
{
    PanelFixture f;
    QListView *list = f.show();
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 3);
    QCOMPARE(list->model()->index(1, 0).data().toString(), u"notes.txt"_s);
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    QCOMPARE(f.view->selection().ids(), QSet<QString>{u"/data/notes.txt"_s});
    QVERIFY(f.panel->findChild<QToolButton *>(QStringLiteral("rescanButton"))->isEnabled());

    Q_EMIT list->activated(list->model()->index(0, 0));
    QCOMPARE(f.folder, QStringLiteral("/data/Photos"));
    QVERIFY(!f.panel->findChild<QToolButton *>(QStringLiteral("rescanButton"))->isEnabled());
    f.queue.finishAll();
    QCOMPARE(f.scanned, (QStringList{u"/data"_s, u"/data/Photos"_s}));
    QCOMPARE(list->model()->rowCount(), 3);
}

// Painting a row reads no file: the icon comes from the name. A name that is not UTF-8
// gets the icon of the kind its ending gives, as any other name of that ending does.
void TestUiFolderSizePanel::iconsComeFromTheNames()
{
    PanelFixture f;
    QStringList asked;
    f.panels.kindIcon = [&asked](const QString &fileName, bool isDirectory) {
        asked.append(fileName);
        QPixmap square(16, 16);
        square.fill(isDirectory                                 ? QColor(Qt::blue)
                    : fileName.endsWith(QStringLiteral(".txt")) ? QColor(Qt::red)
                                                                : QColor(Qt::green));
        return QIcon(square);
    };
    QListView *list = f.show();
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 3);
    // The list lays its rows out on a later turn.
    VEL_TRY_VERIFY(list->visualRect(list->model()->index(2, 0)).isValid());
    const QImage shown = list->viewport()->grab().toImage();
    const QList<QColor> expected{Qt::blue, Qt::red, Qt::red}; // Photos, notes.txt, caf?.txt
    for (int row = 0; row < 3; ++row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        // The icon's middle: 8 points in from the row's start, halfway down.
        const QPoint middle(rect.left() + 8 + 8, rect.center().y());
        QCOMPARE(shown.pixelColor(middle * shown.devicePixelRatio()), expected[row]);
    }
    QCOMPARE(asked.size(), 3);
    for (const QString &name : std::as_const(asked))
        QVERIFY2(!name.contains(QLatin1Char('/')), qPrintable(name));
}

// A name whose override would show "photo\u202Egpj.exe" as "photoexe.jpg" shows the mark
// of a character that cannot be shown, as the list does.
void TestUiFolderSizePanel::aNameCannotHideItsEnd()
{
    PanelFixture f;
    f.panels.scanFolder = [](const QString &at, bool, std::stop_token) {
        FolderSizeEntry::Scan scan(at);
        scan.add("photo\u202Egpj.exe", false, 10);
        scan.sort();
        return scan;
    };
    QListView *list = f.show();
    QVERIFY(list);
    QCOMPARE(list->model()->index(0, 0).data().toString(), u"photo\uFFFDgpj.exe"_s);
}

VEL_TEST_MAIN(TestUiFolderSizePanel)
#include "test_ui_folder_size_panel.moc"
