#include "../src/ui/folder_launcher.h"

#include "platform/fake_file_system.h"
#include "sidebar/directory_store.h"
#include "testsupport/test_main.h"

#include <QScrollArea>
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
        QVERIFY(QTest::qWaitForWindowExposed(&pages));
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
        QTRY_VERIFY(empty->isVisible());
    }
};

VEL_TEST_MAIN(TestUiFolderLauncher)

#include "test_ui_folder_launcher.moc"
