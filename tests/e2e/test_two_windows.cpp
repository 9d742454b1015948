// Two windows side by side: a window-level command acts in one window only.
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QUndoCommand>
#include <QUndoStack>

using TestSupport::WindowFixture;
using Window::Ui::MainWindow;

class TestTwoWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closeTabActsInTheKeyWindowOnly();
    void closeTabGivenAWindowActsInThatWindow();
    void closingTheLastTabClosesOnlyThatWindow();
    void newTabActsInTheKeyWindowOnly();
    void aMenuChoiceActsInTheWindowOfThatMenu();
    void undoAndRedoStepOnlyTheWindowTheyAreGivenIn();
    void reloadListsTheFolderOfItsOwnWindowAgain();

private:
    struct Windows
    {
        WindowFixture fixture;
        std::unique_ptr<MainWindow> first;
        std::unique_ptr<MainWindow> second;
    };
    static std::unique_ptr<Windows> twoWindowsWithTwoTabsEach();
    static void activate(QWidget *window);
};

std::unique_ptr<TestTwoWindows::Windows> TestTwoWindows::twoWindowsWithTwoTabsEach()
{
    auto windows = std::make_unique<Windows>();
    windows->first = windows->fixture.makeWindow();
    windows->second = windows->fixture.makeWindow(App::BrowserTabsModel::Restore::Nothing);
    for (MainWindow *w : {windows->first.get(), windows->second.get()}) {
        w->tabs()->model().newTab();
        w->show();
        if (!QTest::qWaitForWindowExposed(w, TestSupport::hangGuardMs))
            return nullptr;
    }
    return windows;
}

void TestTwoWindows::activate(QWidget *window)
{
    QVERIFY(WindowFixture::activate(window));
    QCOMPARE(QApplication::activeWindow(), window);
}

void TestTwoWindows::closeTabActsInTheKeyWindowOnly()
{
    auto w = twoWindowsWithTwoTabsEach();
    QVERIFY(w);
    activate(w->second.get());
    w->fixture.post(Core::Names::tessalineCloseTab);
    QCOMPARE(w->second->tabs()->model().tabs().size(), 1);
    QCOMPARE(w->first->tabs()->model().tabs().size(), 2);

    activate(w->first.get());
    w->fixture.post(Core::Names::tessalineCloseTab);
    QCOMPARE(w->first->tabs()->model().tabs().size(), 1);
    QCOMPARE(w->second->tabs()->model().tabs().size(), 1);
}

void TestTwoWindows::closeTabGivenAWindowActsInThatWindow()
{
    auto w = twoWindowsWithTwoTabsEach();
    QVERIFY(w);
    activate(w->second.get());
    w->fixture.post(Core::Names::tessalineCloseTab, w->first.get());
    QCOMPARE(w->first->tabs()->model().tabs().size(), 1);
    QCOMPARE(w->second->tabs()->model().tabs().size(), 2);
}

void TestTwoWindows::closingTheLastTabClosesOnlyThatWindow()
{
    auto w = twoWindowsWithTwoTabsEach();
    QVERIFY(w);
    activate(w->second.get());
    w->fixture.post(Core::Names::tessalineCloseTab);
    w->fixture.post(Core::Names::tessalineCloseTab);
    VEL_TRY_VERIFY(!w->second->isVisible());
    QVERIFY(w->first->isVisible());
    QCOMPARE(w->first->tabs()->model().tabs().size(), 2);
}

void TestTwoWindows::newTabActsInTheKeyWindowOnly()
{
    auto w = twoWindowsWithTwoTabsEach();
    QVERIFY(w);
    activate(w->first.get());
    w->fixture.post(Core::Names::tessalineNewTab);
    QCOMPARE(w->first->tabs()->model().tabs().size(), 3);
    QCOMPARE(w->second->tabs()->model().tabs().size(), 2);
}

// Without a window manager no window becomes active, yet each window's own menu bar
// still works on that window.
void TestTwoWindows::aMenuChoiceActsInTheWindowOfThatMenu()
{
    auto w = twoWindowsWithTwoTabsEach();
    QVERIFY(w);
    activate(w->second.get());
    const std::optional<QString> before = w->second->tabs()->model().activeTab()->currentPath;
    auto *home = w->first->findChild<QAction *>(QStringLiteral("go.home"));
    QVERIFY(home);
    home->trigger();
    // The disk is asked off the main thread; the folder shows when it has answered.
    VEL_TRY_COMPARE(w->first->tabs()->model().activeTab()->currentPath,
                    std::optional(QDir::cleanPath(QDir::homePath())));
    QCOMPARE(w->second->tabs()->model().activeTab()->currentPath, before);
}

void TestTwoWindows::undoAndRedoStepOnlyTheWindowTheyAreGivenIn()
{
    auto w = twoWindowsWithTwoTabsEach();
    QVERIFY(w);
    MainWindow *first = w->first.get();
    MainWindow *second = w->second.get();
    for (MainWindow *window : {first, second})
        window->undoStack()->push(new QUndoCommand(QStringLiteral("step")));
    const auto steps = [&] {
        return QList<int>{first->undoStack()->index(), second->undoStack()->index()};
    };
    auto *undo = first->findChild<QAction *>(QStringLiteral("edit.undo"));
    QVERIFY(undo && undo->isEnabled());
    undo->trigger();
    QCOMPARE(steps(), (QList<int>{0, 1}));
    Core::NotificationCenter &center = w->fixture.commandCenter();
    center.postIn(second, Core::Names::tessalineUndo);
    QCOMPARE(steps(), (QList<int>{0, 0}));
    center.postIn(first, Core::Names::tessalineRedo);
    QCOMPARE(steps(), (QList<int>{1, 0}));
    // Given in no window, neither window steps.
    center.post(Core::Names::tessalineUndo);
    QCOMPARE(steps(), (QList<int>{1, 0}));
}

void TestTwoWindows::reloadListsTheFolderOfItsOwnWindowAgain()
{
    auto w = twoWindowsWithTwoTabsEach();
    QVERIFY(w);
    const QString a = w->fixture.tree.folder(QStringLiteral("a"));
    const QString b = w->fixture.tree.folder(QStringLiteral("b"));
    WindowFixture::tabsOf(w->first.get()).showUnregisteredFolder(a);
    WindowFixture::tabsOf(w->second.get()).showUnregisteredFolder(b);
    Core::NotificationCenter &center = w->fixture.commandCenter();
    QStringList reloaded;
    QObject context;
    center.observe(Core::Names::tessalineWatchedFolderChanged, &context,
                   [&](const Core::Notification &n) { reloaded.append(n.object.toString()); });
    auto *reload = w->first->findChild<QAction *>(QStringLiteral("view.reload"));
    QVERIFY(reload);
    reload->trigger();
    QCOMPARE(reloaded, QStringList{a});
    center.postIn(w->second.get(), Core::Names::tessalineReload);
    QCOMPARE(reloaded, (QStringList{a, b}));
}

VEL_TEST_MAIN(TestTwoWindows)
#include "test_two_windows.moc"
