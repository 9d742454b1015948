// Two windows side by side: a window-level command acts in one window only.
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QUndoCommand>
#include <QUndoStack>
#include <QWindow>

#include <cstring>
#include <new>

using TestSupport::WindowFixture;
using Window::Ui::MainWindow;

namespace {

// A widget that takes every drag, and says when one leaves it. Its memory is not given
// back when it goes but wiped: a pointer to it kept past its end reads zeros, and its
// use fails at once, where freed memory would be read unnoticed now and then.
class WipedDropTaker : public QWidget
{
public:
    WipedDropTaker(QWidget *parent, bool &left) : QWidget(parent), m_left(left)
    {
        setAcceptDrops(true);
    }

    static void *operator new(std::size_t size)
    {
        if (size > sizeof(storage))
            throw std::bad_alloc();
        return storage;
    }
    static void operator delete(void *memory, std::size_t size) { std::memset(memory, 0, size); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { event->acceptProposedAction(); }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_left = true; }

private:
    bool &m_left;
    alignas(std::max_align_t) static inline unsigned char storage[512];
};

} // namespace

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
    void aWindowClosedUnderADragLetsItMoveOnToTheOther();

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

// Another program's drag rests on the first window when that window closes (its leave
// not read yet), then moves on over the second window's file list, which refuses a web
// address where it enters. The first window ends the drag over it before it goes: the
// widget that took the drag is then no longer the one the drag's moves are handed to.
void TestTwoWindows::aWindowClosedUnderADragLetsItMoveOnToTheOther()
{
    auto w = twoWindowsWithTwoTabsEach();
    QVERIFY(w);
    WindowFixture::tabsOf(w->second.get())
        .showUnregisteredFolder(w->fixture.tree.folder(QStringLiteral("b")));
    bool left = false;
    auto *taker = new WipedDropTaker(w->first.get(), left);
    taker->setGeometry(0, 0, 200, 200);
    taker->show();
    taker->raise();
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.org/photo.jpg"))});
    const QPoint onTaker(100, 100);
    QDragEnterEvent enter(onTaker, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w->first->windowHandle(), &enter);
    QVERIFY(enter.isAccepted());

    w->first.reset();
    QVERIFY(left);

    auto *table = w->second->findChild<QTableView *>(QStringLiteral("fileListTable"));
    QVERIFY(table);
    QWidget *viewport = table->viewport();
    const QPoint onList = viewport->mapTo(w->second.get(), viewport->rect().center());
    QDragEnterEvent enterList(onList, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w->second->windowHandle(), &enterList);
    QVERIFY(!enterList.isAccepted());
    QDragMoveEvent move(onList, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w->second->windowHandle(), &move);
    QVERIFY(!move.isAccepted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(w->second->windowHandle(), &leave);
}

VEL_TEST_MAIN(TestTwoWindows)
#include "test_two_windows.moc"
