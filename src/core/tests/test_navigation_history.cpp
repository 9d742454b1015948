/*
 * Exercises NavigationHistory, whose public back and forward lists act as stacks.
 * recordVisit(from, to) pushes from onto back and clears forward, but does nothing when from
 * equals to. goBack(current) pops the last entry of back, pushes current onto forward and returns
 * the popped path; goForward mirrors this. Moving against an empty stack returns nullopt and
 * leaves both stacks as they were.
 */
#include "core/navigation_history.h"

#include "testsupport/test_main.h"

using Core::NavigationHistory;

namespace {

const QString historyA = QStringLiteral("/a");
const QString historyB = QStringLiteral("/b");
const QString historyC = QStringLiteral("/c");
const QString d = QStringLiteral("/d");

} // namespace

class TestNavigationHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void visitsStackUpAndKeepRepeats();
    void backAndForwardWalkTheStacks();
    void aVisitAfterGoingBackDropsForward();
    void movesOnAnEmptyListChangeNothing();
    void equalPathsAreNoVisit();
};

void TestNavigationHistory::visitsStackUpAndKeepRepeats()
{
    NavigationHistory history;
    history.recordVisit(historyA, historyB);
    history.recordVisit(historyB, historyA);
    history.recordVisit(historyA, historyB);
    // Each visit pushes its from path, and repeats are kept: A, then B, then A again.
    QCOMPARE(history.back, (QStringList{historyA, historyB, historyA}));
    QVERIFY(history.forward.isEmpty());
}

void TestNavigationHistory::backAndForwardWalkTheStacks()
{
    NavigationHistory history;
    history.recordVisit(historyA, historyB);
    history.recordVisit(historyB, historyC);

    // back is {A, B}: B is popped and returned, and the current C moves onto forward.
    QCOMPARE(history.goBack(historyC), std::optional<QString>(historyB));
    QCOMPARE(history.back, QStringList{historyA});
    QCOMPARE(history.forward, QStringList{historyC});

    // Going forward from B pops C and pushes B back, restoring back to {A, B}.
    QCOMPARE(history.goForward(historyB), std::optional<QString>(historyC));
    QCOMPARE(history.back, (QStringList{historyA, historyB}));
    QVERIFY(history.forward.isEmpty());
}

void TestNavigationHistory::aVisitAfterGoingBackDropsForward()
{
    NavigationHistory history;
    history.recordVisit(historyA, historyB);
    history.recordVisit(historyB, historyC);
    QVERIFY(history.goBack(historyC));
    // From B, after going back, this visit pushes B again and clears the pending C from forward.
    history.recordVisit(historyB, d);
    QCOMPARE(history.back, (QStringList{historyA, historyB}));
    QVERIFY(history.forward.isEmpty());
}

void TestNavigationHistory::movesOnAnEmptyListChangeNothing()
{
    NavigationHistory history;
    history.forward = {historyC};
    QCOMPARE(history.goBack(historyA), std::nullopt);
    QCOMPARE(history.forward, QStringList{historyC});
    QVERIFY(history.back.isEmpty());

    // Resets both stacks before the mirrored check for goForward.
    history = {};
    history.back = {historyA};
    QCOMPARE(history.goForward(historyB), std::nullopt);
    QCOMPARE(history.back, QStringList{historyA});
}

void TestNavigationHistory::equalPathsAreNoVisit()
{
    NavigationHistory history;
    history.recordVisit(historyA, historyB);
    QVERIFY(history.goBack(historyB));
    const NavigationHistory before = history;
    history.recordVisit(historyA, historyA);
    // After goBack, forward holds B and back is empty; a visit from A to A must change neither.
    QCOMPARE(history, before);
}

VEL_TEST_MAIN_CORE(TestNavigationHistory)
#include "test_navigation_history.moc"
