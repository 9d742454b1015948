/*
 * Exercises NotificationCenter. observe(name, context, callback) registers a callback and returns
 * an id; post(name, object, userInfo) calls the observers of that name only. An observer
 * disappears when its context QObject is destroyed, and removeObserver takes the returned id. A
 * post made on a worker thread must reach the callback on the main thread. An observer removed by
 * an earlier observer during the same post must not be called.
 */
#include "core/notification_center.h"

#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <QThread>

using Core::Notification;
using Core::NotificationCenter;

class TestNotificationCenter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deliversToObserversOfTheNameOnly();
    void observerGoesAwayWithItsContext();
    void postFromWorkerArrivesOnMainThread();
    void observerRemovedDuringDeliveryIsNotCalled();
};

void TestNotificationCenter::deliversToObserversOfTheNameOnly()
{
    NotificationCenter center;
    QObject context;
    QStringList seen;
    center.observe(QStringLiteral("a"), &context, [&](const Notification &n) {
        seen << n.name + QLatin1Char(':') + n.object.toString() +
                    n.userInfo.value(QStringLiteral("k")).toString();
    });
    center.post(QStringLiteral("a"), QStringLiteral("obj"),
                {{QStringLiteral("k"), QStringLiteral("v")}});
    center.post(QStringLiteral("b"));
    // The post of "b" has no observers, so only one entry appears, built from the name, the object
    // and the "k" value in userInfo.
    QCOMPARE(seen, QStringList{QStringLiteral("a:objv")});
}

void TestNotificationCenter::observerGoesAwayWithItsContext()
{
    NotificationCenter center;
    int calls = 0;
    {
        QObject context;
        center.observe(QStringLiteral("a"), &context, [&](const Notification &) { ++calls; });
        QCOMPARE(center.observerCount(QStringLiteral("a")), 1);
    }
    center.post(QStringLiteral("a"));
    QCOMPARE(calls, 0);
    QCOMPARE(center.observerCount(QStringLiteral("a")), 0);
}

void TestNotificationCenter::postFromWorkerArrivesOnMainThread()
{
    NotificationCenter center;
    QObject context;
    QThread *deliveredOn = nullptr;
    center.observe(QStringLiteral("a"), &context,
                   [&](const Notification &) { deliveredOn = QThread::currentThread(); });
    QThread *worker = QThread::create([&] { center.post(QStringLiteral("a")); });
    worker->start();
    worker->wait();
    delete worker;
    // worker->wait only finishes the post; the delivery happens later on the main thread, so the
    // test retries until the callback has run.
    VEL_TRY_VERIFY(deliveredOn != nullptr);
    QCOMPARE(deliveredOn, QThread::currentThread());
}

void TestNotificationCenter::observerRemovedDuringDeliveryIsNotCalled()
{
    NotificationCenter center;
    QObject context;
    int second = 0;
    // Captured by reference, so the first observer reads the id assigned after both observers are
    // registered.
    int secondId = 0;
    center.observe(QStringLiteral("a"), &context,
                   [&](const Notification &) { center.removeObserver(secondId); });
    secondId =
        center.observe(QStringLiteral("a"), &context, [&](const Notification &) { ++second; });
    center.post(QStringLiteral("a"));
    // This relies on observers being called in the order they were registered: the first removes
    // the second before its turn.
    QCOMPARE(second, 0);
}

VEL_TEST_MAIN_CORE(TestNotificationCenter)
#include "test_notification_center.moc"
