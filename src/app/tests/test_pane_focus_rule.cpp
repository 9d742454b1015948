/*
 * Checks the pure rules that decide when keyboard focus follows the pointer between the file list
 * and the terminal pane, what the focus commands do, and how FocusAttempts schedules repeated
 * focus attempts. ready() builds conditions in which the rule may act, and readyExcept breaks
 * exactly one of them, so each stand-back row turns off a single condition. In the pointer tests
 * the last fact, 600, is the terminal's left edge. The attempts test drives a fake clock instead
 * of real time.
 */
#include "app/focus_attempts.h"
#include "app/pane_focus_rule.h"

#include "testsupport/fake_clock.h"
#include "testsupport/test_main.h"

using namespace App;

Q_DECLARE_METATYPE(App::FocusConditions)
Q_DECLARE_METATYPE(App::MouseFollow)
Q_DECLARE_METATYPE(App::FocusHolder)
Q_DECLARE_METATYPE(App::FocusCommand)
Q_DECLARE_METATYPE(App::FocusCommandAction)

namespace {

// Fields not set here keep their defaults. The "all clear" row following shows that followsMouse
// defaults on and that modalShown, sheetAttached and mouseButtonPressed default off.
FocusConditions ready(FocusHolder focus = FocusHolder::FileList)
{
    FocusConditions c;
    c.applicationActive = true;
    c.windowIsKey = true;
    c.focus = focus;
    return c;
}

// Change is any callable taking the conditions by reference, so generic lambdas with auto& fit.
template <typename Change> FocusConditions readyExcept(Change change)
{
    FocusConditions c = ready();
    change(c);
    return c;
}

} // namespace

class TestPaneFocusRule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ruleStandsBack_data();
    void ruleStandsBack();
    void focusFollowsThePointer_data();
    void focusFollowsThePointer();
    void enteringASide();
    void focusCommands_data();
    void focusCommands();
    void attemptsComeInBurstsThatDoNotCancel();
};

void TestPaneFocusRule::ruleStandsBack_data()
{
    QTest::addColumn<FocusConditions>("conditions");
    QTest::addColumn<bool>("follows");
    QTest::newRow("all clear") << ready() << true;
    // Having no focus at all does not stop the rule.
    QTest::newRow("no focus at all") << ready(FocusHolder::Nothing) << true;
    QTest::newRow("setting off") << readyExcept([](auto &c) { c.followsMouse = false; }) << false;
    QTest::newRow("another application")
        << readyExcept([](auto &c) { c.applicationActive = false; }) << false;
    QTest::newRow("not the key window")
        << readyExcept([](auto &c) { c.windowIsKey = false; }) << false;
    QTest::newRow("modal window") << readyExcept([](auto &c) { c.modalShown = true; }) << false;
    QTest::newRow("sheet") << readyExcept([](auto &c) { c.sheetAttached = true; }) << false;
    QTest::newRow("button held") << readyExcept([](auto &c) { c.mouseButtonPressed = true; })
                                 << false;
    // A focused text field or editable text does stop it, so a rename or an edit keeps the focus.
    QTest::newRow("renaming in a field") << ready(FocusHolder::TextField) << false;
    QTest::newRow("typing in a text view") << ready(FocusHolder::EditableText) << false;
}

void TestPaneFocusRule::ruleStandsBack()
{
    QFETCH(FocusConditions, conditions);
    QFETCH(bool, follows);
    QCOMPARE(shouldFollowMouse(conditions), follows);
    // The same conditions go through applyMouseFollow with a terminal present and the pointer
    // inside at x 900, right of the 600 edge. Only the conditions can then prevent a decision, and
    // reachedDecision must agree with shouldFollowMouse.
    MouseFollowFacts facts{conditions, true, true, 900, 600};
    QCOMPARE(reachedDecision(applyMouseFollow(facts)), follows);
}

void TestPaneFocusRule::focusFollowsThePointer_data()
{
    QTest::addColumn<FocusHolder>("focus");
    QTest::addColumn<double>("pointerX");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<bool>("hasTerminal");
    QTest::addColumn<MouseFollow>("outcome");
    QTest::newRow("over the terminal")
        << FocusHolder::FileList << 700.0 << true << true << MouseFollow::FocusTerminal;
    // The edge is inclusive: x 600 focuses the terminal, while x 599 in a later row focuses the
    // list.
    QTest::newRow("on its left edge")
        << FocusHolder::FileList << 600.0 << true << true << MouseFollow::FocusTerminal;
    QTest::newRow("terminal already focused")
        << FocusHolder::Terminal << 700.0 << true << true << MouseFollow::FocusAlreadyRight;
    QTest::newRow("back to the list")
        << FocusHolder::Terminal << 599.0 << true << true << MouseFollow::FocusFileList;
    // Focus held by some other widget, such as the sidebar, counts as already right, and the
    // pointer's position does not move it.
    QTest::newRow("sidebar keeps its focus")
        << FocusHolder::Other << 100.0 << true << true << MouseFollow::FocusAlreadyRight;
    // A pointer outside the window is reported as such, whatever its x.
    QTest::newRow("outside the window")
        << FocusHolder::Terminal << 100.0 << false << true << MouseFollow::PointerOutsideWindow;
    // Without a terminal the rule skips, even with the pointer where the terminal would be.
    QTest::newRow("no terminal yet")
        << FocusHolder::FileList << 700.0 << true << false << MouseFollow::Skipped;
}

void TestPaneFocusRule::focusFollowsThePointer()
{
    QFETCH(FocusHolder, focus);
    QFETCH(double, pointerX);
    QFETCH(bool, inside);
    QFETCH(bool, hasTerminal);
    QFETCH(MouseFollow, outcome);
    QCOMPARE(applyMouseFollow({ready(focus), hasTerminal, inside, pointerX, 600}), outcome);
}

void TestPaneFocusRule::enteringASide()
{
    // Entering the browser side takes focus to the file list only from the terminal. Entering the
    // terminal pane takes it from the list, but not when the terminal already has it or a button
    // is held.
    QVERIFY(focusFileListOnEnteringBrowser(ready(FocusHolder::Terminal)));
    QVERIFY(!focusFileListOnEnteringBrowser(ready(FocusHolder::Other)));
    QVERIFY(focusTerminalOnEnteringPane(ready(FocusHolder::FileList)));
    QVERIFY(!focusTerminalOnEnteringPane(ready(FocusHolder::Terminal)));
    QVERIFY(
        !focusTerminalOnEnteringPane(readyExcept([](auto &c) { c.mouseButtonPressed = true; })));
}

void TestPaneFocusRule::focusCommands_data()
{
    QTest::addColumn<FocusCommand>("command");
    QTest::addColumn<bool>("terminalOn");
    QTest::addColumn<FocusHolder>("focus");
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<FocusCommandAction>("action");
    // With the pane off, both the toggle and the right-pane command show the terminal and focus
    // it; under a sheet, the left-pane command does nothing.
    QTest::newRow("toggle, pane off")
        << FocusCommand::ToggleTerminalFocus << false << FocusHolder::FileList << false
        << FocusCommandAction::ShowTerminalAndFocusIt;
    QTest::newRow("toggle to the list")
        << FocusCommand::ToggleTerminalFocus << true << FocusHolder::Terminal << false
        << FocusCommandAction::FocusFileList;
    QTest::newRow("toggle to the terminal")
        << FocusCommand::ToggleTerminalFocus << true << FocusHolder::FileList << false
        << FocusCommandAction::FocusTerminal;
    QTest::newRow("right, pane off")
        << FocusCommand::FocusRightPane << false << FocusHolder::FileList << false
        << FocusCommandAction::ShowTerminalAndFocusIt;
    QTest::newRow("left") << FocusCommand::FocusLeftPane << true << FocusHolder::Terminal << false
                          << FocusCommandAction::FocusFileList;
    QTest::newRow("left under a sheet")
        << FocusCommand::FocusLeftPane << true << FocusHolder::Terminal << true
        << FocusCommandAction::Nothing;
}

void TestPaneFocusRule::focusCommands()
{
    QFETCH(FocusCommand, command);
    QFETCH(bool, terminalOn);
    QFETCH(FocusHolder, focus);
    QFETCH(bool, sheet);
    QFETCH(FocusCommandAction, action);
    // The first field is hasKeyWindow, cleared below, the third is the sheet flag, and the last
    // two are the pane state and the focus.
    FocusCommandFacts facts{true, false, sheet, terminalOn, focus};
    QCOMPARE(focusCommandAction(command, facts), action);
    // Without a key window every command does nothing, and this is checked for every row.
    facts.hasKeyWindow = false;
    QCOMPARE(focusCommandAction(command, facts), FocusCommandAction::Nothing);
}

void TestPaneFocusRule::attemptsComeInBurstsThatDoNotCancel()
{
    using std::chrono::milliseconds;
    TestSupport::FakeClock clock;
    FocusAttempts attempts;
    // schedule starts a burst at the given time; takeDue returns how many attempts are due by then
    // and removes them.
    attempts.schedule(clock.now());
    QCOMPARE(attempts.takeDue(clock.now()), 1); // the first at once
    QCOMPARE(attempts.nextDue(), std::optional(clock.now() + milliseconds(50)));
    clock.advance(milliseconds(100));
    // At 100 ms two attempts are due: the first burst's 50 ms one and the second burst's immediate
    // one. A new trigger adds its own burst rather than restarting the first.
    attempts.schedule(clock.now()); // a second trigger adds its own burst
    QCOMPARE(attempts.takeDue(clock.now()), 2);
    clock.advance(milliseconds(50));
    QCOMPARE(attempts.takeDue(clock.now()), 2); // 150 ms of the first, 50 ms of the second
    // At 750 ms all five attempts still pending across both bursts are due, and none remain
    // afterwards.
    clock.advance(milliseconds(600));
    QCOMPARE(attempts.takeDue(clock.now()), 5);
    QVERIFY(attempts.isEmpty());
}

VEL_TEST_MAIN_CORE(TestPaneFocusRule)
#include "test_pane_focus_rule.moc"
