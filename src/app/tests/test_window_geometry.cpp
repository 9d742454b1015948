/*
 * Exercises the window-geometry helpers with Qt's data-driven tests: each `_data` slot fills a
 * table of inputs and expected frames, and its paired slot fetches one row and compares a single
 * call against it. It covers the terminal pane width taken from a stored setting, and widening and
 * narrowing a window frame by that width. It also checks a fake-clock-driven hold on storing the
 * width, and the placement of the settings window and of new windows inside fixed visible areas.
 */
#include "app/window_geometry.h"
#include "core/window_placement.h"

#include "testsupport/fake_clock.h"
#include "testsupport/test_main.h"

using namespace App;

class TestWindowGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void paneWidthFallsBackToTheDefault_data();
    void paneWidthFallsBackToTheDefault();
    void widening_data();
    void widening();
    void narrowing_data();
    void narrowing();
    void showingThenHidingRestoresTheWidth();
    void widthIsHeldForASecondAfterShowOrHide();
    void settingsWindowOpensCentredOnScreen_data();
    void settingsWindowOpensCentredOnScreen();
    void aNewWindowFitsTheVisibleArea_data();
    void aNewWindowFitsTheVisibleArea();
};

void TestWindowGeometry::paneWidthFallsBackToTheDefault_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("width");
    QTest::newRow("nothing stored") << QVariant() << 420;
    // The rows bracket a lower bound: 250 falls back to the default 420 while an integer 260 is
    // kept, and text is not taken as a number even when it reads as one.
    QTest::newRow("too narrow") << QVariant(250.0) << 420;
    QTest::newRow("stored") << QVariant(300.0) << 300;
    QTest::newRow("integer") << QVariant(qlonglong(260)) << 260;
    QTest::newRow("text") << QVariant(QStringLiteral("500")) << 420;
}

void TestWindowGeometry::paneWidthFallsBackToTheDefault()
{
    QFETCH(QVariant, stored);
    QFETCH(int, width);
    QCOMPARE(effectiveTerminalPaneWidth(stored), width);
}

void TestWindowGeometry::widening_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<int>("by");
    QTest::addColumn<QRect>("expected");
    // Within a visible area of 1920 by 1080 at the origin.
    QTest::newRow("room to grow") << QRect(100, 50, 1000, 700) << 420 << QRect(100, 50, 1421, 700);
    // The widened width is 1421, so the right edge would be 2221; the frame shifts left to 1920 -
    // 1421 = 499.
    QTest::newRow("near the right edge moves left")
        << QRect(800, 50, 1000, 700) << 420 << QRect(499, 50, 1421, 700);
    // 1700 + 421 exceeds the 1920-wide area, so the width is cut to the area and x goes to 0.
    QTest::newRow("wider than the screen is cut and placed left")
        << QRect(300, 50, 1700, 700) << 420 << QRect(0, 50, 1920, 700);
    QTest::newRow("nothing to add") << QRect(100, 50, 1000, 700) << 0 << QRect(100, 50, 1000, 700);
}

void TestWindowGeometry::widening()
{
    QFETCH(QRect, frame);
    QFETCH(int, by);
    QFETCH(QRect, expected);
    QCOMPARE(widenedWindowFrame(frame, by, QRect(0, 0, 1920, 1080)), expected);
}

void TestWindowGeometry::narrowing_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<int>("by");
    QTest::addColumn<QRect>("expected");
    // Narrowing removes one pixel more than `by`: 1421 becomes 1000, matching the widening rows.
    QTest::newRow("back by the pane")
        << QRect(100, 50, 1421, 700) << 420 << QRect(100, 50, 1000, 700);
    // 700 - 421 would be 279, so the width stops at the 480 floor instead.
    QTest::newRow("not below the minimum")
        << QRect(100, 50, 700, 700) << 420 << QRect(100, 50, 480, 700);
}

void TestWindowGeometry::narrowing()
{
    QFETCH(QRect, frame);
    QFETCH(int, by);
    QFETCH(QRect, expected);
    QCOMPARE(narrowedWindowFrame(frame, by), expected);
}

void TestWindowGeometry::showingThenHidingRestoresTheWidth()
{
    const QRect visible(0, 0, 2560, 1440);
    const QRect frame(40, 40, 1000, 800);
    const int width = effectiveTerminalPaneWidth(QVariant(300.0));
    // With 2560 of width, 40 + 1000 + 301 fits without shifting, so narrowing lands on the
    // original frame.
    QCOMPARE(narrowedWindowFrame(widenedWindowFrame(frame, width, visible), width), frame);
}

void TestWindowGeometry::widthIsHeldForASecondAfterShowOrHide()
{
    TestSupport::FakeClock clock;
    TerminalPaneWidthHold hold;
    // Storing is allowed before any hold; a hold blocks it until a full 1000 ms has passed.
    QVERIFY(hold.mayStoreWidth(300, clock.now()));
    hold.hold(clock.now());
    clock.advance(std::chrono::milliseconds(999));
    QVERIFY(!hold.mayStoreWidth(300, clock.now()));
    clock.advance(std::chrono::milliseconds(1));
    QVERIFY(hold.mayStoreWidth(300, clock.now()));
    // Once the hold has lapsed, a width of 259 is still refused, matching the lower bound in the
    // pane-width rows.
    QVERIFY(!hold.mayStoreWidth(259, clock.now()));
}

void TestWindowGeometry::settingsWindowOpensCentredOnScreen_data()
{
    QTest::addColumn<QRect>("over");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("centred on its window")
        << QRect(200, 100, 1200, 760) << QSize(520, 360) << QRect(540, 300, 520, 360);
    QTest::newRow("window low on the screen: moved up")
        << QRect(100, 600, 1200, 760) << QSize(520, 600) << QRect(440, 400, 520, 600);
    QTest::newRow("window off the left edge: moved right")
        << QRect(-900, 100, 1000, 700) << QSize(520, 360) << QRect(0, 270, 520, 360);
    QTest::newRow("taller than the screen: cut, at its top")
        << QRect(0, 0, 1600, 1000) << QSize(520, 1400) << QRect(540, 0, 520, 1000);
    // This row takes the second area: x = 1700 + 140 = 1840 and y = 100 + 120 = 220.
    QTest::newRow("a second screen to the right")
        << QRect(1700, 100, 800, 600) << QSize(520, 360) << QRect(1840, 220, 520, 360);
}

void TestWindowGeometry::settingsWindowOpensCentredOnScreen()
{
    QFETCH(QRect, over);
    QFETCH(QSize, size);
    QFETCH(QRect, frame);
    const QRect visible =
        over.left() >= 1600 ? QRect(1600, 0, 1920, 1080) : QRect(0, 0, 1600, 1000);
    QCOMPARE(Core::centredWindowFrame(size, over, visible), frame);
}

void TestWindowGeometry::aNewWindowFitsTheVisibleArea_data()
{
    QTest::addColumn<std::optional<QRect>>("front");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("no window open: centred")
        << std::optional<QRect>() << QSize(1216, 808) << QRect(192, 96, 1216, 808);
    QTest::newRow("a step from the front window") << std::optional(QRect(100, 50, 1216, 808))
                                                  << QSize(1216, 808) << QRect(128, 78, 1216, 808);
    // A 28-pixel step would put the bottom edge at 283 + 808 = 1091, so y is pulled up to 1000 -
    // 808 = 192.
    QTest::newRow("front window low: moved up, not below the edge")
        << std::optional(QRect(200, 255, 1216, 808)) << QSize(1216, 808)
        << QRect(228, 192, 1216, 808);
    // 928 + 800 passes 1600, so x becomes 1600 - 800 = 800 while y keeps its step to 128.
    QTest::newRow("front window far right: moved left")
        << std::optional(QRect(900, 100, 800, 600)) << QSize(800, 600) << QRect(800, 128, 800, 600);
    QTest::newRow("larger than the screen: cut to it")
        << std::optional(QRect(0, 0, 800, 600)) << QSize(2000, 1400) << QRect(0, 0, 1600, 1000);
}

void TestWindowGeometry::aNewWindowFitsTheVisibleArea()
{
    QFETCH(std::optional<QRect>, front);
    QFETCH(QSize, size);
    QFETCH(QRect, frame);
    const QRect visible(0, 0, 1600, 1000);
    const QRect placed = Core::newWindowFrame(size, front, visible);
    QCOMPARE(placed, frame);
    // Beyond the exact frame, every row must lie wholly inside the visible area.
    QVERIFY(visible.contains(placed));
}

VEL_TEST_MAIN_CORE(TestWindowGeometry)
#include "test_window_geometry.moc"
