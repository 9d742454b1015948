#include "window/application.h"

#include "core/file_ops.h"
#include "core/folder_watch_hub.h"
#include "core/locale_settings.h"
#include "core/notification_names.h"
#include "core/url_path.h"
#include "platform/fake_file_system.h"
#include "platform/fake_folder_events.h"
#include "sidebar/outline_menus.h"
#include "testsupport/hang_guard.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/ui/main_window.h"
#include "window/window_tabs.h"

#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QThread>

#include <atomic>

using TestSupport::WindowFixture;
using Window::Ui::MainWindow;

namespace {

// What the active tab's content area shows now: the launcher, the page of a missing
// folder, or else the browser.
QString shownContent(MainWindow *window)
{
    auto *launcher = window->findChild<QWidget *>(QStringLiteral("folderLauncher"));
    const QWidget *current =
        qobject_cast<QStackedWidget *>(launcher->parentWidget())->currentWidget();
    const QString name = current->objectName();
    return name == QLatin1String("folderLauncher") || name == QLatin1String("missingFolderPage")
               ? name
               : QStringLiteral("browser");
}

} // namespace

class TestUiMovedFolders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabsAndRegisteredFoldersFollowARename();
    void aTabWhoseFolderIsGoneSaysSo();
    void aFolderMadeAgainLaterIsShownAgain();
    void whetherAFolderIsThereIsAskedOffTheMainThread();
};

// A folder renamed by the application's own file operations: every tab inside it, in
// every window, and its registered folder take the new path, and a tab opened from
// the registered row afterwards starts its terminal there.
void TestUiMovedFolders::tabsAndRegisteredFoldersFollowARename()
{
    WindowFixture f;
    const QString pictures = f.tree.folder(QStringLiteral("Pictures"));
    const QString newB = f.tree.folder(QStringLiteral("Pictures/newB/inner"))
                             .chopped(int(QStringLiteral("/inner").size()));
    f.startApplication();
    Sidebar::DirectoryStore &store = *f.app->services().directories;
    QVERIFY(store.addDirectory(newB));
    const QUuid registered = store.firstDirectory()->id;
    f.app->windowController().newWindow();
    MainWindow *first = f.app->windows().at(0);
    MainWindow *second = f.app->windows().at(1);
    App::BrowserTabsModel &tabs = WindowFixture::tabsOf(first);
    tabs.showUnregisteredFolder(pictures);
    tabs.openTab(newB + QStringLiteral("/inner"));
    tabs.newTab(registered, newB);
    WindowFixture::tabsOf(second).showUnregisteredFolder(newB);

    Core::FileOps ops({f.app->services().fileSystem, f.app->services().trash, nullptr,
                       &f.app->services().center});
    QVERIFY(ops.renameItem(newB, QStringLiteral("renamed")));
    QCoreApplication::processEvents();

    const QString renamed = pictures + QStringLiteral("/renamed");
    QCOMPARE(tabs.tabs().at(0).currentPath, std::optional(pictures));
    QCOMPARE(tabs.tabs().at(1).currentPath, std::optional(renamed + QStringLiteral("/inner")));
    QCOMPARE(tabs.tabs().at(1).temporaryRoot->path, renamed + QStringLiteral("/inner"));
    QCOMPARE(tabs.tabs().at(2).currentPath, std::optional(renamed));
    QCOMPARE(tabs.tabs().at(2).terminalFolder(), std::optional(renamed));
    QCOMPARE(WindowFixture::tabsOf(second).activeTab()->currentPath, std::optional(renamed));
    QCOMPARE(store.directory(registered)->path, renamed);
    QVERIFY(first->windowTitle().startsWith(QStringLiteral("renamed")));

    const QList<Sidebar::MenuEntry> menu = Sidebar::directoryMenu(store, registered, false);
    const auto openInNewTab =
        std::find_if(menu.cbegin(), menu.cend(), [](const Sidebar::MenuEntry &entry) {
            return entry.title == QLatin1String("Open in New Tab");
        });
    QVERIFY(openInNewTab != menu.cend());
    Sidebar::performOutlineCommand(*openInNewTab, store, tabs, {});
    QCOMPARE(tabs.activeTab()->terminalFolder(), std::optional(renamed));
    QCOMPARE(shownContent(first), QStringLiteral("browser"));
}

// The folder a tab shows went away: the tab says which folder is gone instead of
// showing an empty list, and shows the folder again once it is back.
void TestUiMovedFolders::aTabWhoseFolderIsGoneSaysSo()
{
    WindowFixture f;
    const QString gone = f.tree.folder(QStringLiteral("<b>gone"));
    auto window = f.windowOn(gone);
    QCOMPARE(shownContent(window.get()), QStringLiteral("browser"));
    // Made only once a folder is missing.
    QVERIFY(!window->findChild<QWidget *>(QStringLiteral("missingFolderPage")));

    QVERIFY(QDir(gone).removeRecursively());
    f.post(Core::Names::tessalineFilesChanged);
    VEL_TRY_COMPARE(shownContent(window.get()), QStringLiteral("missingFolderPage"));
    auto *page = window->findChild<QWidget *>(QStringLiteral("missingFolderPage"));
    const auto *title = page->findChild<QLabel *>(QStringLiteral("missingFolderTitle"));
    QVERIFY(title->text().contains(QStringLiteral("<b>gone")));
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("missingFolderPath"))->text(), gone);
    // A language applied while the page shows reaches its text.
    Core::LocaleSettings(*f.defaults, [] { return QStringList{}; }).apply(Core::AppLanguage::Ja);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &change);
    const bool followed = title->text().startsWith(QStringLiteral("フォルダ"));
    Core::LocaleSettings(*f.defaults, [] { return QStringList{}; }).apply(Core::AppLanguage::En);
    QVERIFY(followed);

    QVERIFY(QDir().mkdir(gone));
    f.post(Core::Names::tessalineWatchedFolderChanged, gone);
    VEL_TRY_COMPARE(shownContent(window.get()), QStringLiteral("browser"));
}

// A folder deleted with the folder above it and made again later, one level at a time:
// the page that says it is gone watches the closest folder that is there, and the
// folder shows again once it is back, with nothing else asking for it.
void TestUiMovedFolders::aFolderMadeAgainLaterIsShownAgain()
{
    WindowFixture f;
    auto &events = static_cast<Platform::FakeFolderEvents &>(*f.fakeServices.folderEvents);
    Core::FolderWatchHub hub(events);
    f.services.folderWatchHub = &hub;
    const QString top = f.tree.folder(QStringLiteral("recr"));
    const QString shown = f.tree.folder(QStringLiteral("recr/inner"));
    auto window = f.windowOn(shown);
    QCOMPARE(shownContent(window.get()), QStringLiteral("browser"));
    QVERIFY(QDir(top).removeRecursively());
    f.post(Core::Names::tessalineFilesChanged);
    VEL_TRY_COMPARE(shownContent(window.get()), QStringLiteral("missingFolderPage"));
    const QString root = Core::UrlPath::standardized(f.tree.root());
    VEL_TRY_VERIFY(events.watchOf(root) >= 0);

    QVERIFY(QDir().mkdir(top));
    events.send(root, {Platform::FolderChange::Kind::Entries});
    VEL_TRY_VERIFY(events.watchOf(Core::UrlPath::standardized(top)) >= 0);
    QCOMPARE(shownContent(window.get()), QStringLiteral("missingFolderPage"));
    QVERIFY(QDir().mkdir(shown));
    events.send(Core::UrlPath::standardized(top), {Platform::FolderChange::Kind::Entries});
    VEL_TRY_COMPARE(shownContent(window.get()), QStringLiteral("browser"));
}

// A folder on a network mount that stopped answering holds whatever thread asks about
// it: the window asks through its file system, off the main thread, and follows the
// answer.
void TestUiMovedFolders::whetherAFolderIsThereIsAskedOffTheMainThread()
{
    WindowFixture f;
    const QString unanswered = f.tree.folder(QStringLiteral("mount"));
    auto &fileSystem = static_cast<Platform::FakeFileSystem &>(*f.fakeServices.fileSystem);
    std::atomic<bool> askedOnMainThread = false;
    QThread *mainThread = QThread::currentThread();
    fileSystem.setBeforeCall([&](Platform::FileSystemCall call, const QString &path) {
        if (call == Platform::FileSystemCall::Status && path == unanswered &&
            QThread::currentThread() == mainThread)
            askedOnMainThread = true;
    });
    fileSystem.failCall(Platform::FileSystemCall::Status, unanswered, EIO);

    auto window = f.windowOn(unanswered);
    VEL_TRY_COMPARE(shownContent(window.get()), QStringLiteral("missingFolderPage"));
    QVERIFY(!askedOnMainThread);
}

VEL_TEST_MAIN(TestUiMovedFolders)
#include "test_ui_moved_folders.moc"
