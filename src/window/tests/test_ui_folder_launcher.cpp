#include "../src/ui/folder_launcher.h"

#include "platform/fake_file_system.h"
#include "sidebar/directory_store.h"
#include "testsupport/test_main.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

class TestUiFolderLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A launcher behind a shown folder makes its page only when it is shown, and then
    // shows the folders registered in the meantime, not a page of the store as it was.
    void showsTheStoreAsItIsWhenShown()
    {
        QTemporaryDir home;
        Platform::FakeFileSystem fileSystem;
        Sidebar::DirectoryStore store(fileSystem, home.filePath(QStringLiteral("sidebar")));
        const auto category = store.addCategory(QStringLiteral("Work"));
        QVERIFY(category);
        QStackedWidget pages;
        auto *folder = new QWidget;
        pages.addWidget(folder);
        auto *launcher = new Window::Ui::FolderLauncher(store, {});
        pages.addWidget(launcher);
        pages.setCurrentWidget(folder);
        pages.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pages, TestSupport::hangGuardMs));
        QVERIFY(!launcher->findChild<QWidget *>(QStringLiteral("launcherEmptyPage")));

        QVERIFY(store.addDirectory(home.path(), category->id));
        pages.setCurrentWidget(launcher);
        auto *grid = launcher->findChild<QScrollArea *>(QStringLiteral("launcherGridPage"));
        QVERIFY(grid);
        QVERIFY(grid->isVisible());
        QVERIFY(!launcher->findChild<QWidget *>(QStringLiteral("launcherEmptyPage")));

        // Shown, it follows the store at once.
        for (const auto &shown : store.categories()) {
            if (shown.id == category->id) {
                const QUuid registered = shown.directories.value(0).id;
                store.deleteDirectory(registered);
                break;
            }
        }
        auto *empty = launcher->findChild<QWidget *>(QStringLiteral("launcherEmptyPage"));
        QVERIFY(empty);
        VEL_TRY_VERIFY(empty->isVisible());
    }

    // A tile is reached with Tab and opened with Return, Enter or Space, as the buttons
    // of the rest of the desktop are; only a click used to open it.
    void keysOpenATile_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void keysOpenATile()
    {
        QFETCH(int, key);
        QTemporaryDir home;
        Platform::FakeFileSystem fileSystem;
        Sidebar::DirectoryStore store(fileSystem, home.filePath(QStringLiteral("sidebar")));
        const auto category = store.addCategory(QStringLiteral("Work"));
        QVERIFY(category);
        QVERIFY(store.addDirectory(home.path(), category->id));
        Window::Ui::FolderLauncher launcher(store, {});
        QSignalSpy chosen(&launcher, &Window::Ui::FolderLauncher::folderChosen);
        launcher.show();
        QVERIFY(QTest::qWaitForWindowExposed(&launcher, TestSupport::hangGuardMs));
        auto *tile = launcher.findChild<Window::Ui::LauncherTile *>();
        QVERIFY(tile);
        QVERIFY(tile->focusPolicy() & Qt::TabFocus);
        // Focusing the page, as the left pane's command does, focuses its first tile.
        launcher.setFocus();
        VEL_TRY_VERIFY(tile->hasFocus());
        QTest::keyClick(tile, Qt::Key(key));
        VEL_TRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).value<Core::RegisteredDirectory>().path, home.path());
    }

    // Without a folder, focusing the page reaches its button, and Return presses it.
    void keysReachTheAddButtonOfAnEmptyPage()
    {
        QTemporaryDir home;
        Platform::FakeFileSystem fileSystem;
        Sidebar::DirectoryStore store(fileSystem, home.filePath(QStringLiteral("sidebar")));
        QVERIFY(store.addCategory(QStringLiteral("Work")));
        Window::Ui::FolderLauncher launcher(store, {});
        QSignalSpy asked(&launcher, &Window::Ui::FolderLauncher::addFolderRequested);
        launcher.show();
        QVERIFY(QTest::qWaitForWindowExposed(&launcher, TestSupport::hangGuardMs));
        auto *add = launcher.findChild<QWidget *>(QStringLiteral("launcherAddFolder"));
        QVERIFY(add);
        launcher.setFocus();
        VEL_TRY_VERIFY(add->hasFocus());
        QTest::keyClick(add, Qt::Key_Return);
        VEL_TRY_COMPARE(asked.size(), 1);
    }
};

VEL_TEST_MAIN(TestUiFolderLauncher)

#include "test_ui_folder_launcher.moc"
