// What a window brings back after the program is restarted: its tabs, the active tab
// and the terminal pane's width.
#include "app/saved_tabs.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QSplitter>
#include <QTest>

using TestSupport::WindowFixture;
using Window::Ui::MainWindow;

class TestRestart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabsActiveTabAndPaneWidthComeBack();
};

void TestRestart::tabsActiveTabAndPaneWidthComeBack()
{
    WindowFixture fixture;
    const QString work = fixture.tree.folder(QStringLiteral("work"));
    const QString photos = fixture.tree.folder(QStringLiteral("photos"));
    fixture.store->addDirectory(work);
    fixture.store->addDirectory(photos);
    fixture.defaults->setValue(QStringLiteral("terminalEnabled"), true);

    const int chosenWidth = 333;
    {
        auto owned = fixture.makeWindow();
        MainWindow &window = *owned;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The empty first tab shows the first registered folder once shown.
        QCOMPARE(window.windowTitle(), QStringLiteral("work"));
        window.tabs()->model().newTab();
        window.tabs()->model().showRegisteredFolder(*fixture.store->directoryForPath(photos));
        QCOMPARE(window.tabs()->model().tabs().size(), 2);
        QCOMPARE(window.tabs()->model().activeIndex(), 1);

        // The user drags the divider.
        auto *detail = window.findChild<QSplitter *>(QStringLiteral("detail"));
        QVERIFY(detail);
        QCoreApplication::processEvents();
        const int total = detail->sizes().at(0) + detail->sizes().at(1);
        detail->setSizes({total - chosenWidth, chosenWidth});
        QCOMPARE(fixture.defaults->real(QStringLiteral("terminalPaneWidth")), double(chosenWidth));
    }

    fixture.restart();
    auto owned = fixture.makeWindow();
    MainWindow &window = *owned;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.tabs()->model().tabs().size(), 2);
    QCOMPARE(window.tabs()->model().activeIndex(), 1);
    QCOMPARE(window.tabs()->model().tabs().at(0).rootId, fixture.store->directoryForPath(work)->id);
    QCOMPARE(window.tabs()->model().tabs().at(1).rootId,
             fixture.store->directoryForPath(photos)->id);
    QCOMPARE(window.windowTitle(), QStringLiteral("photos"));
    auto *pane = window.findChild<QWidget *>(QStringLiteral("terminalPane"));
    QVERIFY(pane && pane->isVisible());
    QCOMPARE(pane->width(), chosenWidth);
}

VEL_TEST_MAIN(TestRestart)
#include "test_restart.moc"
