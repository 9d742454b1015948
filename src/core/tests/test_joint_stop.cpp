#include "core/joint_stop.h"

#include "testsupport/test_main.h"

#include <optional>

using Core::JointStop;

class TestJointStop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stopsWithEitherSide_data();
    void stopsWithEitherSide();
};

void TestJointStop::stopsWithEitherSide_data()
{
    QTest::addColumn<int>("side");    // 0: the work's own stop, 1: the application's
    QTest::addColumn<bool>("before"); // asked for before the joint stop was made
    QTest::newRow("a new scan replaces the work") << 0 << false;
    QTest::newRow("the application quits") << 1 << false;
    QTest::newRow("the application quit before the work began") << 1 << true;
}

void TestJointStop::stopsWithEitherSide()
{
    QFETCH(int, side);
    QFETCH(bool, before);
    std::stop_source sources[2];
    if (before)
        sources[side].request_stop();
    std::optional<JointStop> joint(std::in_place, sources[0].get_token(), sources[1].get_token());
    const std::stop_token token = joint->token();
    QCOMPARE(token.stop_requested(), before);
    sources[side].request_stop();
    QVERIFY(token.stop_requested());
    // Neither side needs the joint stop once the work is done.
    joint.reset();
    sources[1 - side].request_stop();
}

VEL_TEST_MAIN_CORE(TestJointStop)
#include "test_joint_stop.moc"
