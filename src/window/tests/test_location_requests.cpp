// A second start hands its locations to the instance already running in the desktop
// session and ends; one that no instance answers goes on alone; the first start serves
// the later starts' requests.

#include "../src/location_requests.h"

#include "platform/fake_app_instance.h"
#include "platform/fake_file_system.h"

#include "testsupport/test_main.h"

#include <cstdlib>

using namespace Window;
using Claim = Platform::AppInstance::Claim;

class TestLocationRequests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void handOverAndServing_data();
    void handOverAndServing();
};

void TestLocationRequests::handOverAndServing_data()
{
    QTest::addColumn<Claim>("claim");
    QTest::addColumn<bool>("runningAnswers");
    QTest::addColumn<bool>("handedOver"); // this start is done
    QTest::addColumn<int>("requestsSent");
    QTest::addColumn<bool>("serves");

    QTest::newRow("another instance runs and answers")
        << Claim::HeldElsewhere << true << true << 1 << false;
    QTest::newRow("another instance runs but does not answer")
        << Claim::HeldElsewhere << false << false << 1 << false;
    QTest::newRow("the first instance serves") << Claim::Claimed << true << false << 0 << true;
    QTest::newRow("no session bus: alone") << Claim::NoBus << true << false << 0 << false;
}

void TestLocationRequests::handOverAndServing()
{
    QFETCH(Claim, claim);
    QFETCH(bool, runningAnswers);
    QFETCH(bool, handedOver);
    QFETCH(int, requestsSent);
    QFETCH(bool, serves);
    Platform::FakeFileSystem fileSystem;
    Platform::FakeAppInstance instance(claim, runningAnswers);
    // No window is asked for: nothing names a location to show.
    LocationRequests requests(
        {fileSystem, &instance, []() -> Ui::MainWindow & { std::abort(); }, {}});
    const QString folder = QStringLiteral("/srv/shared folder");

    QCOMPARE(requests.handOver({QStringLiteral("velmora"), folder}), handedOver);
    QCOMPARE(instance.handedOver().size(), requestsSent);
    if (requestsSent > 0) {
        QCOMPARE(instance.handedOver().first().kind, Platform::ShowRequest::Kind::Open);
        QCOMPARE(instance.handedOver().first().uris,
                 QStringList{QStringLiteral("file:///srv/shared%20folder")});
    }
    if (handedOver)
        return;
    // A start that goes on serves the requests after it only when it holds the name.
    requests.serve({QStringLiteral("velmora")});
    QCOMPARE(instance.isServing(), serves);
}

VEL_TEST_MAIN_CORE(TestLocationRequests)
#include "test_location_requests.moc"
