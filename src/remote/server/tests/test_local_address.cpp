/*
 * Checks which IPv4 address localIPv4Address picks from a list of interface records, through one
 * data-driven test. Each row gives the interfaces and the address expected, with an empty string
 * where no address should be picked. The rows expect that wired names win over wireless ones, and
 * wireless over the rest, whatever the list order. They also expect that virtual, down,
 * not-running and loopback interfaces and IPv6 addresses are never chosen.
 */
#include "remote_server/local_address.h"

#include "testsupport/test_main.h"

using Remote::Server::NetworkInterfaceRecord;

// Registering the list type lets QTest hold it as a data column in choice_data.
Q_DECLARE_METATYPE(QList<Remote::Server::NetworkInterfaceRecord>)

namespace {

// Builds the baseline record that the rows then vary one flag at a time.
NetworkInterfaceRecord up(const QString &name, const QStringList &addresses)
{
    NetworkInterfaceRecord record{name, true, true, false, {}};
    for (const QString &a : addresses)
        record.addresses.append(QHostAddress(a));
    return record;
}

} // namespace

class TestLocalAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data();
    void choice();
};

void TestLocalAddress::choice_data()
{
    QTest::addColumn<QList<NetworkInterfaceRecord>>("interfaces");
    QTest::addColumn<QString>("expected");

    NetworkInterfaceRecord down = up(QStringLiteral("en0"), {QStringLiteral("192.168.1.9")});
    down.up = false;
    // Copies the down record and sets up back to true, so running is the only flag that keeps it
    // out.
    NetworkInterfaceRecord notRunning = down;
    notRunning.up = true;
    notRunning.running = false;
    NetworkInterfaceRecord loopback = up(QStringLiteral("lo"), {QStringLiteral("127.0.0.1")});
    loopback.loopback = true;

    // en1 comes first in the list, yet en0 is expected, so the choice goes by name and not by list
    // position.
    QTest::newRow("wired sorted by name")
        << QList{up(QStringLiteral("en1"), {QStringLiteral("10.0.0.7")}),
                 up(QStringLiteral("en0"), {QStringLiteral("192.168.1.5")})}
        << QStringLiteral("192.168.1.5");
    QTest::newRow("wired before wireless before the rest")
        << QList{up(QStringLiteral("abc0"), {QStringLiteral("10.1.1.1")}),
                 up(QStringLiteral("wlp2s0"), {QStringLiteral("10.2.2.2")}),
                 up(QStringLiteral("eth0"), {QStringLiteral("10.3.3.3")})}
        << QStringLiteral("10.3.3.3");
    QTest::newRow("wireless before the rest")
        << QList{up(QStringLiteral("abc0"), {QStringLiteral("10.1.1.1")}),
                 up(QStringLiteral("wlp2s0"), {QStringLiteral("10.2.2.2")})}
        << QStringLiteral("10.2.2.2");
    // x0 is the one name here not expected to be skipped, so its address is the only one that can
    // win.
    QTest::newRow("virtual interfaces skipped")
        << QList{up(QStringLiteral("docker0"), {QStringLiteral("172.17.0.1")}),
                 up(QStringLiteral("br-1234"), {QStringLiteral("172.18.0.1")}),
                 up(QStringLiteral("veth12"), {QStringLiteral("172.19.0.1")}),
                 up(QStringLiteral("virbr0"), {QStringLiteral("192.168.122.1")}),
                 up(QStringLiteral("lxcbr0"), {QStringLiteral("10.0.3.1")}),
                 up(QStringLiteral("tun0"), {QStringLiteral("10.8.0.1")}),
                 up(QStringLiteral("tap0"), {QStringLiteral("10.9.0.1")}),
                 up(QStringLiteral("wg0"), {QStringLiteral("10.10.0.1")}),
                 up(QStringLiteral("tailscale0"), {QStringLiteral("100.64.0.1")}),
                 up(QStringLiteral("zt0"), {QStringLiteral("10.11.0.1")}),
                 up(QStringLiteral("vmnet8"), {QStringLiteral("10.12.0.1")}),
                 up(QStringLiteral("x0"), {QStringLiteral("10.0.0.2")})}
        << QStringLiteral("10.0.0.2");
    QTest::newRow("down, not running and loopback skipped")
        << QList{down, notRunning, loopback} << QString();
    // en0 sorts first but has only a link-local IPv6 address, so en1's IPv4 address is taken.
    QTest::newRow("IPv6 only gives nothing; IPv4 on the same interface is taken")
        << QList{up(QStringLiteral("en0"), {QStringLiteral("fe80::1")}),
                 up(QStringLiteral("en1"), {QStringLiteral("fe80::2"), QStringLiteral("10.0.0.8")})}
        << QStringLiteral("10.0.0.8");
    QTest::newRow("none") << QList<NetworkInterfaceRecord>{} << QString();
}

void TestLocalAddress::choice()
{
    QFETCH(QList<NetworkInterfaceRecord>, interfaces);
    QFETCH(QString, expected);
    // An empty optional is mapped to an empty string so it matches the QString() rows.
    QCOMPARE(Remote::Server::localIPv4Address(interfaces).value_or(QString()), expected);
}

VEL_TEST_MAIN_CORE(TestLocalAddress)
#include "test_local_address.moc"
