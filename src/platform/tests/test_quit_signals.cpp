// Termination signals become one quit request on the main loop.
#include "platform/quit_signals.h"

#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace Platform;

class TestQuitSignals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachSignalAsksToQuit_data();
    void eachSignalAsksToQuit();
    void aBurstAsksOnce();
};

void TestQuitSignals::eachSignalAsksToQuit_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestQuitSignals::eachSignalAsksToQuit()
{
    QFETCH(int, signalNumber);
    LinuxQuitSignals listener;
    QSignalSpy requested(&listener, &QuitSignals::quitRequested);
    // Without the handler the process would end here.
    QCOMPARE(::raise(signalNumber), 0);
    QVERIFY(requested.wait(TestSupport::hangGuardMs));
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.first().first().toInt(), signalNumber);
}

void TestQuitSignals::aBurstAsksOnce()
{
    LinuxQuitSignals listener;
    QSignalSpy requested(&listener, &QuitSignals::quitRequested);
    ::raise(SIGTERM);
    ::raise(SIGTERM);
    QVERIFY(requested.wait(TestSupport::hangGuardMs));
    // Both signals were handled before the loop ran: anything left of them would be
    // read by the next turn of the loop.
    QCoreApplication::processEvents();
    QCOMPARE(requested.size(), 1);
}

VEL_TEST_MAIN_CORE(TestQuitSignals)
#include "test_quit_signals.moc"
