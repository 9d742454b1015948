/*
 * Tests the desktop integration classes against a real session bus. FreedesktopNotifications runs
 * against fake notification servers exported from a second named connection, PortalAppearance
 * against a fake settings portal, and the launcher badge runs with nobody listening. initTestCase
 * opens the "server" connection. Every test registers its fakes on that connection and gives the
 * names back before returning, because the well-known names are shared across test functions.
 * Clicks and closes are sent as signals from that connection, or from extra connections standing
 * in for other programs. The tests rely on the bus passing on each connection's messages in order
 * to know when refused signals have been handled.
 */
#include "platform/freedesktop_notifications.h"
#include "platform/launcher_badge.h"
#include "platform/portal_appearance.h"

#include "testsupport/test_main.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>

using namespace Platform;

namespace {

// Bus name, object path and interface of the settings portal: FakePortal is registered under the
// first two, and SettingChanged is sent on the third.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// A notification server that answers the readiness probe and shows notices.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Starts at 40, so the first Notify returns 41; a test can preset it so that the next id
    // equals a chosen value.
    uint lastID = 40;
    // Summary and hints of the latest Notify call, kept so a test can check what the last shown
    // notice carried, such as its sound-name hint.
    QString lastSummary;
    QVariantMap lastHints;

public Q_SLOTS:
    // Only the summary and hints are recorded; the counter is pre-incremented, so one server hands
    // out 41, 42, 43 and so on without repeating.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &,
                const QStringList &, const QVariantMap &hints, int)
    {
        lastSummary = summary;
        lastHints = hints;
        return ++lastID;
    }
    void CloseNotification(uint) {}
    // The exact list that answeringServerIsReady expects capabilities() to report.
    QStringList GetCapabilities()
    {
        return {QStringLiteral("body"), QStringLiteral("body-markup")};
    }
    // Under QtDBus the return value becomes the first reply argument and the three non-const
    // references become further output arguments.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }
};

// A settings portal that reports a dark preference, wrapped twice as the portal's
// deprecated Read does.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public Q_SLOTS:
    // Any other group or key gets an empty string; for the colour scheme the value 1 sits inside a
    // variant inside a variant, which the portal test expects to read as Dark.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant(QString()));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(uint(1)))));
    }
};

} // namespace

// Test functions run in declaration order on one object, so noServerIsUnavailable runs before any
// fake claims the notifications name, and paletteDecidesWithoutAPreference runs after the portal
// name has been given back.
class TestDesktopBus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void noServerIsUnavailable();
    void answeringServerIsReady();
    void clicksCountOnlyFromTheServerForOurNotices();
    void clicksFollowTheServiceToItsNewOwner();
    void portalPreferenceArrivesAndFollowsChanges();
    void paletteDecidesWithoutAPreference();
    void badgeUpdateNeedsNoListener();

private:
    // Starts as an unconnected, unnamed connection and is replaced in initTestCase; it is separate
    // from QDBusConnection::sessionBus(), so signals sent from it have a sender of their own.
    QDBusConnection m_server{QString()};
};

void TestDesktopBus::initTestCase()
{
    // Without a session bus every test here would fail, so the whole case is skipped.
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus (run the tests through scripts/test)");
    // A second connection gets its own unique name on the bus, which lets the fakes be told apart
    // from the client's connection.
    m_server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("server"));
    QVERIFY(m_server.isConnected());
}

void TestDesktopBus::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
}

void TestDesktopBus::noServerIsUnavailable()
{
    // No server owns the notifications name yet, so the probe fails: the callback gets false and
    // readiness moves from NotDetermined to Unavailable.
    FreedesktopNotifications notifications;
    QCOMPARE(notifications.readiness(), NotificationReadiness::NotDetermined);
    std::optional<bool> granted;
    notifications.requestAuthorization([&](bool answer) { granted = answer; });
    VEL_TRY_VERIFY(granted.has_value());
    QCOMPARE(*granted, false);
    QCOMPARE(notifications.readiness(), NotificationReadiness::Unavailable);
}

void TestDesktopBus::answeringServerIsReady()
{
    // With the fake exported at the standard path and name, the probe succeeds; readinessChanged
    // must fire once for the single move to Ready.
    FakeNotificationServer server;
    QVERIFY(m_server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                    QDBusConnection::ExportAllSlots));
    QVERIFY(m_server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    FreedesktopNotifications notifications;
    QSignalSpy changed(&notifications, &DesktopNotifications::readinessChanged);
    std::optional<bool> granted;
    notifications.requestAuthorization([&](bool answer) { granted = answer; });
    VEL_TRY_VERIFY(granted.has_value());
    QVERIFY(*granted);
    QCOMPARE(notifications.readiness(), NotificationReadiness::Ready);
    QCOMPARE(changed.count(), 1);
    VEL_TRY_COMPARE(notifications.capabilities(),
                    QStringList({QStringLiteral("body"), QStringLiteral("body-markup")}));
    // Giving back the name and path lets later tests register their own fakes under them.
    m_server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    m_server.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

void TestDesktopBus::clicksCountOnlyFromTheServerForOurNotices()
{
    const QString notifications = QStringLiteral("org.freedesktop.Notifications");
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // Three notices are shown; with the fake's counter their ids come out as 41, 42 and 43, in the
    // order the show calls reach the server.
    FakeNotificationServer server;
    QVERIFY(m_server.registerObject(path, &server, QDBusConnection::ExportAllSlots));
    QVERIFY(m_server.registerService(notifications));
    // A separate connection has its own sender name, so its signals look like those of another
    // program emitting on the same path and interface.
    QDBusConnection impostor =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));

    FreedesktopNotifications service;
    QSignalSpy activated(&service, &DesktopNotifications::activated);
    std::optional<uint> first;
    std::optional<uint> second;
    std::optional<uint> third;
    // The third field ends up as the sound-name hint, as the check on lastHints after the second
    // notice shows.
    service.show({QStringLiteral("Build finished"), QStringLiteral("~/src"), QString()},
                 [&](std::optional<uint> id) { first = id; });
    service.show({QStringLiteral("Waiting"), QString(), QStringLiteral("bell")},
                 [&](std::optional<uint> id) { second = id; });
    // Both callbacks must have run before the fake's record is checked; the second notice reached
    // the server last, so its summary and hint are what the fake holds.
    VEL_TRY_VERIFY(first && second);
    QCOMPARE(server.lastSummary, QStringLiteral("Waiting"));
    QCOMPARE(server.lastHints.value(QStringLiteral("sound-name")).toString(),
             QStringLiteral("bell"));
    service.show({QStringLiteral("Tests passed"), QString(), QString()},
                 [&](std::optional<uint> id) { third = id; });
    VEL_TRY_VERIFY(third);

    // Sends ActionInvoked with the default action key from whichever connection is given, so the
    // sender may or may not own the service.
    const auto click = [&](QDBusConnection &from, uint id) {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, notifications, QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        QVERIFY(from.send(signal));
    };
    const auto closed = [&](uint id) {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, notifications, QStringLiteral("NotificationClosed"));
        signal << id << uint(2);
        QVERIFY(m_server.send(signal));
    };
    // Flattens the spy into the id carried by each activated emission, in emission order.
    const auto clicked = [&] {
        QList<uint> ids;
        for (const QList<QVariant> &arguments : activated)
            ids.append(arguments.first().toUInt());
        return ids;
    };
    // Nothing tells when a refused click has been handled, but the bus passes on each
    // connection's messages in order: the refused clicks go before real ones, and a
    // refused click that counted would show among them.
    click(impostor, *first); // another program on the bus
    // The bus has passed the impostor's click on once it has answered the impostor.
    QVERIFY(impostor.interface()->isServiceRegistered(notifications));
    click(m_server, 999); // a notice we never showed
    closed(*second);      // dismissed before the click arrives
    click(m_server, *second);
    click(m_server, *third); // a real click
    click(m_server, *third); // once only
    click(m_server, *first); // the real click on the notice the impostor clicked
    // The impostor's click, the unknown 999 and the click on the closed second notice are refused,
    // and the repeat on the third is dropped, which leaves the third then the first.
    VEL_TRY_COMPARE(clicked(), (QList<uint>{*third, *first}));

    // Closing the impostor connection and giving back the name and path leave the bus as the next
    // test expects.
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
    m_server.unregisterService(notifications);
    m_server.unregisterObject(path);
}

void TestDesktopBus::clicksFollowTheServiceToItsNewOwner()
{
    const QString notifications = QStringLiteral("org.freedesktop.Notifications");
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // The first server gives up the name but stays connected; the successor then hands out the
    // same id again, so only the sender can tell old clicks from new ones.
    FakeNotificationServer first;
    QVERIFY(m_server.registerObject(path, &first, QDBusConnection::ExportAllSlots));
    QVERIFY(m_server.registerService(notifications));

    FreedesktopNotifications service;
    QSignalSpy activated(&service, &DesktopNotifications::activated);
    std::optional<uint> old;
    service.show({QStringLiteral("Build finished"), QString(), QString()},
                 [&](std::optional<uint> id) { old = id; });
    VEL_TRY_VERIFY(old);

    // Another server takes over the service; the first stays on the bus.
    QVERIFY(m_server.unregisterService(notifications));
    QDBusConnection successorBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("successor"));
    FakeNotificationServer successor;
    // With old = 41, lastID becomes 40, and the successor's first Notify returns 41 again.
    successor.lastID = *old - 1; // it hands out the same id again
    QVERIFY(successorBus.registerObject(path, &successor, QDBusConnection::ExportAllSlots));
    QVERIFY(successorBus.registerService(notifications));
    // The clicks are sent only once the client has a capability list again after the owner
    // changed.
    VEL_TRY_VERIFY(service.capabilities().has_value());

    const auto click = [&](QDBusConnection &from, uint id) {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, notifications, QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        QVERIFY(from.send(signal));
    };
    click(m_server, *old);     // the server that no longer owns the service
    click(successorBus, *old); // the new server, for a notice it never showed
    // A call answered by the bus after each click: the clicks reach us before the
    // answer to the next notice does.
    m_server.interface()->isServiceRegistered(notifications);
    successorBus.interface()->isServiceRegistered(notifications);

    std::optional<uint> fresh;
    service.show({QStringLiteral("Waiting"), QString(), QString()},
                 [&](std::optional<uint> id) { fresh = id; });
    VEL_TRY_VERIFY(fresh);
    // The reused id equals the old one, so the earlier clicks cannot be refused by id alone.
    QCOMPARE(*fresh, *old);
    // Neither earlier click counted: one came from a connection that no longer owns the name, and
    // the other came for an id the successor had not yet shown.
    QCOMPARE(activated.count(), 0);
    click(successorBus, *fresh);
    VEL_TRY_COMPARE(activated.count(), 1);

    // The successor's name, object and connection go first; then the first server's object is
    // unregistered, its name having been given back earlier.
    successorBus.unregisterService(notifications);
    successorBus.unregisterObject(path);
    QDBusConnection::disconnectFromBus(QStringLiteral("successor"));
    m_server.unregisterObject(path);
}

void TestDesktopBus::portalPreferenceArrivesAndFollowsChanges()
{
    FakePortal portal;
    QVERIFY(m_server.registerObject(portalPath, &portal, QDBusConnection::ExportAllSlots));
    QVERIFY(m_server.registerService(portalService));
    // The preference is NoPreference until the Read reply is handled, then Dark; the
    // SettingChanged signal below carries 2, expected to read as Light.
    PortalAppearance appearance;
    QCOMPARE(appearance.colorScheme(), ColorScheme::NoPreference);
    VEL_TRY_COMPARE(appearance.colorScheme(), ColorScheme::Dark);

    QDBusMessage changed =
        QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
    // Unlike the Read reply, the signal's value is wrapped in a single variant.
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(QVariant(uint(2))));
    QVERIFY(m_server.send(changed));
    VEL_TRY_COMPARE(appearance.colorScheme(), ColorScheme::Light);
    m_server.unregisterService(portalService);
    m_server.unregisterObject(portalPath);
}

void TestDesktopBus::paletteDecidesWithoutAPreference()
{
    // With the portal name given back, the palette alone decides: a window colour of (30, 30, 30)
    // must count as dark and (240, 240, 240) as light.
    PortalAppearance appearance; // no portal on this bus now
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QVERIFY(appearance.prefersDark(dark));
    QVERIFY(!appearance.prefersDark(light));
}

void TestDesktopBus::badgeUpdateNeedsNoListener()
{
    // Passes if the three calls return with no launcher on the bus; the counts cover a positive
    // value, zero and a negative value.
    UnityLauncherBadge badge;
    badge.setCount(3);
    badge.setCount(0);
    badge.setCount(-1);
}

VEL_TEST_MAIN(TestDesktopBus)
#include "test_desktop_bus.moc"
