// What a window brings back after the program is restarted: its tabs, the active tab
// and the terminal pane's width.
#include "app/saved_tabs.h"
#include "core/notification_names.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/application.h"
#include "window/browser_part.h"
#include "window/window_tabs.h"

#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QTest>

using TestSupport::WindowFixture;
using Window::Ui::MainWindow;

// Each test makes its own WindowFixture and calls restart() on it, so the window made afterwards
// reads what the first run stored in that fixture's defaults.
class TestRestart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabsActiveTabAndPaneWidthComeBack();
    void tabsOnOtherFoldersComeBackWhereTheyWere();
    void aClosedWindowLeavesTheOpenWindowsTabs();
    void everyWindowOpenAtQuittingComesBack_data();
    void everyWindowOpenAtQuittingComesBack();
    void theWindowComesBackWhereItWasWithItsPaneWidths();
};

void TestRestart::tabsActiveTabAndPaneWidthComeBack()
{
    WindowFixture fixture;
    const QString work = fixture.tree.folder(QStringLiteral("work"));
    const QString photos = fixture.tree.folder(QStringLiteral("photos"));
    fixture.store->addDirectory(work);
    fixture.store->addDirectory(photos);
    fixture.defaults->setValue(QStringLiteral("terminalEnabled"), true);

    // A width chosen so that it is unlikely to be a default, which makes the check after the
    // restart meaningful.
    const int chosenWidth = 333;
    {
        // The block ends the first window's life before the restart.
        auto owned = fixture.makeWindow();
        MainWindow &window = *owned;
        // Wide enough for the browser and the chosen width, whatever the screen.
        window.resize(1200, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::hangGuardMs));
        // The empty first tab shows the first registered folder once shown.
        QCOMPARE(window.windowTitle(), QStringLiteral("work"));
        // A new tab is opened and then shown on photos, so the second tab, at index 1, becomes the
        // active one.
        window.tabs()->model().newTab();
        window.tabs()->model().showRegisteredFolder(*fixture.store->directoryForPath(photos));
        QCOMPARE(window.tabs()->model().tabs().size(), 2);
        QCOMPARE(window.tabs()->model().activeIndex(), 1);

        // The user drags the divider.
        auto *detail = window.findChild<QSplitter *>(QStringLiteral("detail"));
        QVERIFY(detail);
        QCoreApplication::processEvents();
        // Both sizes are summed so the total stays the same; with a total of 900 the sizes become
        // {567, 333}.
        const int total = detail->sizes().at(0) + detail->sizes().at(1);
        detail->setSizes({total - chosenWidth, chosenWidth});
        // Setting the sizes by itself already stored the pane width in the defaults, before the
        // window closes.
        QCOMPARE(fixture.defaults->real(QStringLiteral("terminalPaneWidth")), double(chosenWidth));
        // The window is closed, as at quitting: it keeps its layout as it is then, not as
        // it was when it last came to rest, which a slow run may have kept before the drag.
        QVERIFY(window.close());
    }

    fixture.restart();
    auto owned = fixture.makeWindow();
    MainWindow &window = *owned;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::hangGuardMs));
    QCOMPARE(window.tabs()->model().tabs().size(), 2);
    QCOMPARE(window.tabs()->model().activeIndex(), 1);
    // Registered folders come back by their id in the store, not by their path.
    QCOMPARE(window.tabs()->model().tabs().at(0).rootId, fixture.store->directoryForPath(work)->id);
    QCOMPARE(window.tabs()->model().tabs().at(1).rootId,
             fixture.store->directoryForPath(photos)->id);
    QCOMPARE(window.windowTitle(), QStringLiteral("photos"));
    auto *pane = window.findChild<QWidget *>(QStringLiteral("terminalPane"));
    QVERIFY(pane && pane->isVisible());
    QCOMPARE(pane->width(), chosenWidth);
}

// Tabs opened on folders that are not registered come back in those folders, named
// after them, restart after restart, while a registered folder exists that an empty
// tab would show.
void TestRestart::tabsOnOtherFoldersComeBackWhereTheyWere()
{
    WindowFixture fixture;
    fixture.store->addDirectory(fixture.tree.folder(QStringLiteral("work")));
    const QString demo = fixture.tree.folder(QStringLiteral("Projects/demo"));
    const QString pictures = fixture.tree.folder(QStringLiteral("Pictures"));
    // The browser view maker is set again before every makeWindow, including after each restart.
    const auto showWindow = [&fixture] {
        fixture.services.parts.makeBrowserView = Window::browserMaker(fixture.services);
        auto window = fixture.makeWindow();
        window->show();
        return window;
    };
    {
        auto window = showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), TestSupport::hangGuardMs));
        App::BrowserTabsModel &tabs = WindowFixture::tabsOf(window.get());
        tabs.showUnregisteredFolder(demo);
        tabs.newTab();
        tabs.showUnregisteredFolder(pictures);
        // Making the first tab active is what makes index 0 and the title "demo" expected
        // afterwards.
        tabs.setActiveTabId(tabs.tabs().first().id);
    }
    // Two restarts in a row check that a state that came back is stored again unchanged.
    for (int restart = 1; restart <= 2; ++restart) {
        fixture.restart();
        auto window = showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), TestSupport::hangGuardMs));
        QCoreApplication::processEvents();
        App::BrowserTabsModel &tabs = WindowFixture::tabsOf(window.get());
        App::MainWindowState &state = window->tabs()->state();
        QCOMPARE(tabs.tabs().size(), 2);
        QCOMPARE(tabs.activeIndex(), 0);
        QCOMPARE(state.shownFolder(tabs.tabs().at(0)), std::optional(demo));
        QCOMPARE(state.shownFolder(tabs.tabs().at(1)), std::optional(pictures));
        QCOMPARE(state.tabTitle(tabs.tabs().at(0)), std::optional(QStringLiteral("demo")));
        QCOMPARE(state.tabTitle(tabs.tabs().at(1)), std::optional(QStringLiteral("Pictures")));
        QCOMPARE(window->windowTitle(), QStringLiteral("demo"));
    }
}

// Window A is changed last and closed by closing its last tab; window B stays open
// until the program quits. B's tabs come back.
void TestRestart::aClosedWindowLeavesTheOpenWindowsTabs()
{
    WindowFixture fixture;
    const QString kept = fixture.tree.folder(QStringLiteral("kept"));
    const QString gone = fixture.tree.folder(QStringLiteral("gone"));
    {
        Window::Application &app = fixture.startApplication();
        // QPointer becomes null once window a is deleted, which the check below relies on.
        QPointer<MainWindow> a = app.windows().first();
        app.windowController().newWindow();
        MainWindow *b = app.windows().last();
        WindowFixture::tabsOf(b).showUnregisteredFolder(kept);
        // Window a is changed after b, so a holds the latest change when it closes.
        WindowFixture::tabsOf(a).showUnregisteredFolder(gone);
        fixture.post(Core::Names::tessalineCloseTab, static_cast<QObject *>(a.data()));
        // Runs the deferred deletion right away, so the window is gone before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!a);
        QCOMPARE(app.windows().size(), 1);
        app.windowController().quit(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fixture.closeApplication();
    }
    fixture.restart();
    auto window = fixture.makeWindow();
    const App::BrowserTabsModel &tabs = WindowFixture::tabsOf(window.get());
    QCOMPARE(tabs.tabs().size(), 1);
    // Only b's tab comes back, on the folder it showed.
    QCOMPARE(tabs.tabs().first().currentPath, std::optional(kept));
}

namespace {

// What one window showed: the folders of its tabs, its active tab and its frame.
struct WindowShown
{
    QStringList folders;
    // The index of the active tab, or -1 when there is none.
    qsizetype active = 0;
    // The window's geometry as it was when recorded.
    QRect frame;
};

WindowShown shownBy(MainWindow *window)
{
    const App::BrowserTabsModel &tabs = WindowFixture::tabsOf(window);
    WindowShown shown{{}, tabs.activeIndex().value_or(-1), window->geometry()};
    for (const auto &tab : tabs.tabs())
        shown.folders.append(tab.currentPath.value_or(QString()));
    return shown;
}

} // namespace

// A value of -1 closes no window before quitting; any other value is the index of the window
// closed first.
void TestRestart::everyWindowOpenAtQuittingComesBack_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("closedBeforeQuitting");
    QTest::newRow("two windows") << 2 << -1;
    QTest::newRow("three windows") << 3 << -1;
    QTest::newRow("three windows, the first closed first") << 3 << 0;
    QTest::newRow("three windows, the last closed first") << 3 << 2;
}

// Each window has its own tabs on its own folders, its own active tab and its own frame.
void TestRestart::everyWindowOpenAtQuittingComesBack()
{
    QFETCH(int, windows);
    QFETCH(int, closedBeforeQuitting);
    WindowFixture fixture;
    QList<WindowShown> expected;
    {
        Window::Application &app = fixture.startApplication();
        for (int w = 1; w < windows; ++w)
            app.windowController().newWindow();
        QCOMPARE(app.windows().size(), windows);
        const QList<MainWindow *> open = app.windows();
        for (int w = 0; w < windows; ++w) {
            App::BrowserTabsModel &tabs = WindowFixture::tabsOf(open.at(w));
            // Window w gets w+2 tabs: window 0 has 2, window 1 has 3 and window 2 has 4, each on
            // its own folder.
            for (int t = 0; t < w + 2; ++t) {
                if (t > 0)
                    tabs.newTab();
                tabs.showUnregisteredFolder(
                    fixture.tree.folder(QStringLiteral("window%1/tab%2").arg(w).arg(t)));
            }
            // The active tab is w % count: for windows 0, 1 and 2 it is tabs 0, 1 and 2, so no two
            // windows agree.
            tabs.setActiveTabId(tabs.tabs().at(w % tabs.tabs().size()).id);
            // Each frame is distinct; for w = 2 it is (220, 150, 800, 540).
            open.at(w)->setGeometry(40 + 90 * w, 30 + 60 * w, 760 + 20 * w, 520 + 10 * w);
        }
        QPointer<MainWindow> closed =
            closedBeforeQuitting < 0 ? nullptr : open.at(closedBeforeQuitting);
        // The expected states are captured before any window closes, in the order the windows were
        // opened, and leave out the window that will be closed.
        for (int w = 0; w < windows; ++w) {
            if (w != closedBeforeQuitting)
                expected.append(shownBy(open.at(w)));
        }
        if (closed) {
            QVERIFY(closed->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!closed);
        }
        app.windowController().quit(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fixture.closeApplication();
    }
    fixture.restart();
    Window::Application &app = fixture.startApplication();
    QList<WindowShown> restored;
    for (MainWindow *window : app.windows())
        restored.append(shownBy(window));
    // The restored windows are compared in order with the open windows, so their order must come
    // back too.
    QCOMPARE(restored.size(), expected.size());
    for (qsizetype w = 0; w < expected.size(); ++w) {
        QCOMPARE(restored.at(w).folders, expected.at(w).folders);
        QCOMPARE(restored.at(w).active, expected.at(w).active);
        QCOMPARE(restored.at(w).frame, expected.at(w).frame);
    }
}

namespace {

// Drags a splitter's divider by `dx` as a person does.
void dragDivider(QSplitter &splitter, int dx)
{
    // Handle 1 is the divider between the first two widgets; a splitter never shows handle 0.
    QWidget *handle = splitter.handle(1);
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    // The move event is built by hand with the left button held, so the handle sees a drag and not
    // a plain move; its global position is mapped from the handle.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)),
                     handle->mapToGlobal(QPointF(from + QPoint(dx, 0))), Qt::LeftButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

} // namespace

// The window comes back where it was, at its size, with its sidebar and its terminal
// pane as wide as they were, even when another window chose another pane width since.
void TestRestart::theWindowComesBackWhereItWasWithItsPaneWidths()
{
    WindowFixture fixture;
    fixture.store->addDirectory(fixture.tree.folder(QStringLiteral("work")));
    fixture.defaults->setValue(QStringLiteral("terminalEnabled"), true);
    QRect frame;
    int sidebar = 0;
    int pane = 0;
    {
        auto window = fixture.makeWindow();
        // The geometry is set before the window is shown, so the frame recorded later is this one
        // or whatever the window made of it.
        window->setGeometry(40, 30, 760, 520);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), TestSupport::hangGuardMs));
        auto *columns = window->findChild<QSplitter *>(QStringLiteral("columns"));
        auto *detail = window->findChild<QSplitter *>(QStringLiteral("detail"));
        QVERIFY(columns && detail);
        // The sidebar divider moves 37 pixels right and the terminal divider moves 41 pixels left,
        // which widens the pane.
        dragDivider(*columns, 37);
        dragDivider(*detail, -41);
        // The sizes are read after the drags instead of being taken from the drag amounts, so any
        // limit the splitter applied is already included.
        frame = window->geometry();
        sidebar = columns->sizes().at(0);
        pane = detail->sizes().at(1);
        // Waits until the layout saved in browserTabs decodes to the window's current layout, so
        // what is saved includes the drags before the window is destroyed.
        VEL_TRY_VERIFY(
            WindowFixture::tabsOf(window.get()).windowLayout() &&
            App::decodeSavedTabs(fixture.defaults->data(QStringLiteral("browserTabs")))->window ==
                WindowFixture::tabsOf(window.get()).windowLayout());
    }
    // A different pane width of pane + 50 stands for another window's later choice; the restored
    // window must still use its own width.
    fixture.defaults->setValue(QStringLiteral("terminalPaneWidth"), double(pane + 50));

    fixture.restart();
    auto window = fixture.makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), TestSupport::hangGuardMs));
    QCOMPARE(window->geometry(), frame);
    QCOMPARE(window->findChild<QSplitter *>(QStringLiteral("columns"))->sizes().at(0), sidebar);
    QCOMPARE(window->findChild<QWidget *>(QStringLiteral("terminalPane"))->width(), pane);
}

VEL_TEST_MAIN(TestRestart)
#include "test_restart.moc"
