// A window opened without a saved frame fits the screen and makes room for the terminal
// pane when it shows; the pane takes its chosen width where the browser keeps its
// minimum beside it.

#include "../src/ui/first_window_size.h"

#include "app/window_geometry.h"

#include "testsupport/test_main.h"

#include <optional>

using namespace Window::Ui;

// Checks the first window size against the screen's available area with and without the terminal
// pane, and the width the pane gets inside the detail column.
class TestFirstWindowSize : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstWindowSize_data();
    void firstWindowSize();
    void paneWidthInTheDetailColumn_data();
    void paneWidthInTheDetailColumn();
};

void TestFirstWindowSize::firstWindowSize_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<int>("pane"); // 0: the pane does not show
    QTest::addColumn<QSize>("expected");
    // Per the expected values, a large screen gives 760 high and 1200 wide without the pane; with
    // it the width is 1200 plus 1 plus the pane, capped at the screen: 300 gives 1501, while 420
    // or 1080 are capped at 1600.
    QTest::newRow("no pane, large screen") << QSize(1600, 1000) << 0 << QSize(1200, 760);
    QTest::newRow("default pane, large screen") << QSize(1600, 1000) << 420 << QSize(1600, 760);
    QTest::newRow("narrow pane, large screen") << QSize(1600, 1000) << 300 << QSize(1501, 760);
    QTest::newRow("saved wide pane, large screen") << QSize(1600, 1000) << 1080 << QSize(1600, 760);
    // On a screen smaller than the preferred size, the window takes the whole available area, pane
    // or not.
    QTest::newRow("no pane, small screen") << QSize(1024, 740) << 0 << QSize(1024, 740);
    QTest::newRow("pane, small screen") << QSize(1024, 740) << 420 << QSize(1024, 740);
}

void TestFirstWindowSize::firstWindowSize()
{
    QFETCH(QSize, available);
    QFETCH(int, pane);
    QFETCH(QSize, expected);
    // A table value of 0 stands for no pane and is passed as nullopt.
    QCOMPARE(Window::Ui::firstWindowSize(available, pane ? std::optional(pane) : std::nullopt),
             expected);
}

void TestFirstWindowSize::paneWidthInTheDetailColumn_data()
{
    QTest::addColumn<int>("preferred");
    QTest::addColumn<int>("detail");
    QTest::addColumn<int>("expected");
    const int browser = App::minimumBrowserWidth;
    const int pane = App::minimumTerminalPaneWidth;
    // 420 fits within 1379, so the preferred width stays.
    QTest::newRow("fits") << 420 << 1379 << 420;
    QTest::newRow("fits exactly") << 1080 << browser + 1 + 1080 << 1080;
    // Too wide: the pane gets what is left after the 1 and the browser's minimum.
    QTest::newRow("too wide: the browser keeps its minimum") << 1080 << 1379 << 1379 - 1 - browser;
    // Only 100 beyond the browser's minimum remain, and the pane is held at its own minimum
    // instead.
    QTest::newRow("no room: the pane keeps its own minimum") << 420 << browser + 100 << pane;
}

void TestFirstWindowSize::paneWidthInTheDetailColumn()
{
    QFETCH(int, preferred);
    QFETCH(int, detail);
    QFETCH(int, expected);
    // The third argument, 1, is the width the rows subtract alongside the browser's minimum.
    QCOMPARE(fittedPaneWidth(preferred, detail, 1), expected);
}

VEL_TEST_MAIN(TestFirstWindowSize)
#include "test_first_window_size.moc"
