#include "platform/freedesktop_notifications.h"
#include "platform/launcher_badge.h"
#include "platform/portal_appearance.h"

#include "testsupport/test_main.h"

using namespace Platform;

// Without any session bus every desktop service degrades quietly.
class TestNoBus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void servicesDegradeWithoutACrash();
};

void TestNoBus::initTestCase()
{
    // The bus is connected lazily, so pointing its address nowhere before first use
    // stands for a session without a bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus");
}

void TestNoBus::servicesDegradeWithoutACrash()
{
    FreedesktopNotifications notifications;
    std::optional<bool> granted;
    notifications.requestAuthorization([&](bool answer) { granted = answer; });
    VEL_TRY_VERIFY(granted.has_value());
    QCOMPARE(*granted, false);
    QCOMPARE(notifications.readiness(), NotificationReadiness::Unavailable);

    PortalAppearance appearance;
    QCOMPARE(appearance.colorScheme(), ColorScheme::NoPreference);
    UnityLauncherBadge().setCount(2);
}

VEL_TEST_MAIN(TestNoBus)
#include "test_no_bus.moc"
