/*
 * Tests the timing of spring-loaded tabs during a drag. Resting on a tab for 500 ms switches to
 * it, and leaving the tab bar returns to the drag's first tab after 60 ms. SpringFixture drives
 * SpringLoading with a fake clock. After every advance it takes what is due and applies a tab
 * switch or a return to the origin, as the window would, keeping the current tab in `active`. The
 * last test checks that a drop on a tab reports a copy, never a move.
 */
#include "app/spring_loading.h"

#include "testsupport/fake_clock.h"
#include "testsupport/test_main.h"

using App::SpringLoading;
using std::chrono::milliseconds;

namespace {

struct SpringFixture
{
    TestSupport::FakeClock clock;
    SpringLoading spring;
    QUuid a = QUuid::createUuid();
    QUuid b = QUuid::createUuid();
    QUuid c = QUuid::createUuid();
    // Tab A is the window's current tab before any drag, so it becomes the origin of the first
    // drag.
    std::optional<QUuid> active = a;

    // Runs what is due, applying selections as the window would.
    void advance(int ms)
    {
        clock.advance(milliseconds(ms));
        // takeDue fires only what is due by the given time. A later advance can then fire what an
        // earlier one did not.
        const auto due = spring.takeDue(clock.now());
        if (due.selectTab)
            active = due.selectTab;
        if (due.returnToOrigin) {
            // takeOrigin hands the origin out once. If it is empty, for example because no switch
            // happened, the tab stays.
            if (const auto origin = spring.takeOrigin())
                active = origin;
        }
    }
    // The current tab is passed with each entry, so the first entry of a drag can record it as the
    // origin.
    void enter(const QUuid &tab) { spring.dragEntered(tab, active, clock.now()); }
    void leave(const QUuid &tab) { spring.dragLeft(tab, clock.now()); }
};

} // namespace

class TestSpringLoading : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void restingHalfASecondSwitches();
    void leavingEarlySwitchesNothing();
    void leavingTheBarReturnsToTheFirstTab();
    void hoveringTheActiveTabOnlyMarksIt();
    void enterBeforeLeaveKeepsTheMarkButNotTheSwitch();
    void leaveBeforeEnterSwitchesNormally();
    void dropEndsTheDragAndReturns();
    void aClosedOriginIsForgotten();
    void dropsReportACopyNeverAMove();
};

void TestSpringLoading::restingHalfASecondSwitches()
{
    SpringFixture f;
    f.enter(f.b);
    QCOMPARE(f.spring.dropTarget(), std::optional(f.b));
    // The switch is due exactly 500 ms after entering, so 499 ms changes nothing and 1 more
    // switches.
    QCOMPARE(f.spring.nextDue(), std::optional(f.clock.now() + milliseconds(500)));
    f.advance(499);
    QCOMPARE(f.active, std::optional(f.a));
    f.advance(1);
    QCOMPARE(f.active, std::optional(f.b));
}

void TestSpringLoading::leavingEarlySwitchesNothing()
{
    SpringFixture f;
    f.enter(f.b);
    f.advance(400);
    f.leave(f.b);
    // Leaving at 400 ms cancels the pending switch. With no switch made, there is no origin to
    // return to, even after 1000 ms.
    f.advance(60);
    QCOMPARE(f.active, std::optional(f.a));
    f.advance(1000);
    QCOMPARE(f.active, std::optional(f.a));
    QVERIFY(!f.spring.takeOrigin());
}

void TestSpringLoading::leavingTheBarReturnsToTheFirstTab()
{
    SpringFixture f;
    f.enter(f.b);
    f.advance(500);
    f.leave(f.b);
    f.enter(f.c);
    f.advance(500);
    QCOMPARE(f.active, std::optional(f.c));
    f.leave(f.c);
    // The return to the origin comes 60 ms after leaving: at 59 ms C is still shown, and at 60 ms
    // the return brings back A, not B.
    f.advance(59);
    QCOMPARE(f.active, std::optional(f.c));
    f.advance(1);
    QCOMPARE(f.active, std::optional(f.a));
}

void TestSpringLoading::hoveringTheActiveTabOnlyMarksIt()
{
    SpringFixture f;
    f.enter(f.a);
    QCOMPARE(f.spring.dropTarget(), std::optional(f.a));
    // Entering the tab that is already current marks it as the drop target, but schedules no
    // switch and records no origin.
    QCOMPARE(f.spring.nextDue(), std::nullopt);
    QVERIFY(!f.spring.takeOrigin());
}

void TestSpringLoading::enterBeforeLeaveKeepsTheMarkButNotTheSwitch()
{
    SpringFixture f;
    f.enter(f.b);
    f.advance(100);
    f.enter(f.c);
    f.leave(f.b);
    QCOMPARE(f.spring.dropTarget(), std::optional(f.c));
    f.advance(1000);
    // The return check found a tab under the drag, and C's switch was cancelled.
    QCOMPARE(f.active, std::optional(f.a));
}

void TestSpringLoading::leaveBeforeEnterSwitchesNormally()
{
    SpringFixture f;
    f.enter(f.b);
    f.advance(100);
    f.leave(f.b);
    f.enter(f.c);
    f.advance(500);
    QCOMPARE(f.active, std::optional(f.c));
}

void TestSpringLoading::dropEndsTheDragAndReturns()
{
    SpringFixture f;
    f.enter(f.b);
    f.advance(500);
    f.spring.dropStarted();
    QCOMPARE(f.spring.dropTarget(), std::nullopt);
    QCOMPARE(f.spring.nextDue(), std::nullopt);
    // After the move the window returns to the origin.
    QCOMPARE(f.spring.takeOrigin(), std::optional(f.a));
    QCOMPARE(f.spring.takeOrigin(), std::nullopt);
}

void TestSpringLoading::aClosedOriginIsForgotten()
{
    SpringFixture f;
    f.enter(f.b);
    f.advance(500);
    f.leave(f.b);
    f.clock.advance(milliseconds(60));
    QVERIFY(f.spring.takeDue(f.clock.now()).returnToOrigin);
    // The fixture does not apply this origin, so `active` stays B, as when the window cannot find
    // A.
    QCOMPARE(f.spring.takeOrigin(), std::optional(f.a)); // the window finds A gone
    f.enter(f.c);
    f.advance(500);
    f.leave(f.c);
    f.advance(60);
    QCOMPARE(f.active, std::optional(f.b)); // the origin of this drag is B
}

void TestSpringLoading::dropsReportACopyNeverAMove()
{
    const Core::FolderDrop moves{{QStringLiteral("/x/a")}, Qt::MoveAction, Qt::MoveAction};
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    // A drop proposing a move is still reported as a copy, and an empty drop is ignored.
    QCOMPARE(App::tabDropReportedAction(moves, both), Qt::CopyAction);
    QCOMPARE(App::tabDropReportedAction(Core::FolderDrop{}, both), Qt::IgnoreAction);
    // A source told of a copy keeps its items: one that allows only a move is refused.
    QCOMPARE(App::tabDropReportedAction(moves, Qt::MoveAction), Qt::IgnoreAction);
}

VEL_TEST_MAIN_CORE(TestSpringLoading)
#include "test_spring_loading.moc"
