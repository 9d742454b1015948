#include "core/navigation_history.h"

#include "testsupport/test_main.h"

using Core::NavigationHistory;

namespace {

const QString a = QStringLiteral("/a");
const QString b = QStringLiteral("/b");
const QString c = QStringLiteral("/c");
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
    history.recordVisit(a, b);
    history.recordVisit(b, a);
    history.recordVisit(a, b);
    QCOMPARE(history.back, (QStringList{a, b, a}));
    QVERIFY(history.forward.isEmpty());
}

void TestNavigationHistory::backAndForwardWalkTheStacks()
{
    NavigationHistory history;
    history.recordVisit(a, b);
    history.recordVisit(b, c);

    QCOMPARE(history.goBack(c), std::optional<QString>(b));
    QCOMPARE(history.back, QStringList{a});
    QCOMPARE(history.forward, QStringList{c});

    QCOMPARE(history.goForward(b), std::optional<QString>(c));
    QCOMPARE(history.back, (QStringList{a, b}));
    QVERIFY(history.forward.isEmpty());
}

void TestNavigationHistory::aVisitAfterGoingBackDropsForward()
{
    NavigationHistory history;
    history.recordVisit(a, b);
    history.recordVisit(b, c);
    QVERIFY(history.goBack(c));
    history.recordVisit(b, d);
    QCOMPARE(history.back, (QStringList{a, b}));
    QVERIFY(history.forward.isEmpty());
}

void TestNavigationHistory::movesOnAnEmptyListChangeNothing()
{
    NavigationHistory history;
    history.forward = {c};
    QCOMPARE(history.goBack(a), std::nullopt);
    QCOMPARE(history.forward, QStringList{c});
    QVERIFY(history.back.isEmpty());

    history = {};
    history.back = {a};
    QCOMPARE(history.goForward(b), std::nullopt);
    QCOMPARE(history.back, QStringList{a});
}

void TestNavigationHistory::equalPathsAreNoVisit()
{
    NavigationHistory history;
    history.recordVisit(a, b);
    QVERIFY(history.goBack(b));
    const NavigationHistory before = history;
    history.recordVisit(a, a);
    QCOMPARE(history, before);
}

VEL_TEST_MAIN_CORE(TestNavigationHistory)
#include "test_navigation_history.moc"
