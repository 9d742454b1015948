/*
 * Tests the remote settings tab: how RemoteSettingsContent::from turns the server's facts into
 * what the tab shows, that the QR image reads back as the pairing link, and that a real tab drives
 * a loopback RemoteAccessServer through switching on, renewing its pairing and switching off.
 * decodeQR reads images with an external reader, and the tests skip when that reader is absent.
 * ServerFixture builds the server with a fake host-name lookup that the test answers by hand, so
 * the test decides when the server starts running.
 */
#include "remote_server/qr_image.h"
#include "remote_server/remote_access_server.h"
#include "remote_server/remote_settings_content.h"
#include "remote_server/ui/remote_settings_tab.h"

#include "core/localized_text.h"
#include "platform/fake_host_name.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

using namespace Remote::Server;
using Remote::Protocol::RemotePairing;
using Remote::Server::Ui::RemoteSettingsTab;

namespace {

// What zbarimg reads from the picture: the texts of the codes it finds, or nothing when
// the tool is missing.
std::optional<QStringList> decodeQR(const QImage &image, const TestSupport::TempTree &tree)
{
    // No reader on the PATH gives nullopt, which callers turn into a skip; a failed save instead
    // gives an empty list, which fails the comparison.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (tool.isEmpty())
        return std::nullopt;
    const QString file = tree.path(QStringLiteral("code.png"));
    if (!image.save(file))
        return QStringList();
    QProcess zbar;
    zbar.start(tool, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    // Waits at most hangGuardMs; the raw output holds one code text per line, and empty lines are
    // dropped.
    zbar.waitForFinished(TestSupport::hangGuardMs);
    return QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// An empty host means no local listener, so the port is 0 too; the other fields are fixed, so two
// calls with the same host compare equal and give the same URL.
RemotePairing pairing(const QString &host)
{
    return {host,
            host.isEmpty() ? quint16(0) : quint16(50123),
            QStringLiteral("Zq3vN8xYt2LmP5rK7wB1cD4fG6hJ9sA0"),
            QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
            QStringLiteral("wss://relay.example.net"),
            QStringLiteral("ゆきの desk")};
}

// A server on loopback in a folder of its own, without a relay.
struct ServerFixture
{
    TestSupport::TempTree tree;
    Platform::FakeHostName names;
    std::unique_ptr<RemoteAccessServer> server;

    // VEL_TRY_VERIFY waits until the stored settings are read, so each test starts with a server
    // whose switch is known.
    ServerFixture()
    {
        RemoteServerSetup setup;
        setup.folder = tree.path(QStringLiteral("data/Velmora"));
        setup.hostName = &names;
        setup.listenAddress = QHostAddress::LocalHost;
        // One interface with one private address: the address the running tab is expected to show.
        setup.interfaces = [] {
            return QList{NetworkInterfaceRecord{QStringLiteral("en0"),
                                                true,
                                                true,
                                                false,
                                                {QHostAddress(QStringLiteral("192.168.1.5"))}}};
        };
        setup.relayEndpoint = [] { return QString(); };
        server = std::make_unique<RemoteAccessServer>(setup);
        VEL_TRY_VERIFY(server->isRead());
    }
};

} // namespace

class TestRemoteSettingsTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contentFollowsTheServer_data();
    void contentFollowsTheServer();
    void qrCodeReadsBackAsTheLink_data();
    void qrCodeReadsBackAsTheLink();
    void tabShowsTheRunningServerAndRenews();
};

void TestRemoteSettingsTab::contentFollowsTheServer_data()
{
    // The expected texts are built with localizedText, as the content is, so the rows match in
    // whatever language the test runs.
    const QString none = Core::localizedText(QStringLiteral("つながっている端末はありません"),
                                             QStringLiteral("No device connected"));
    const QString two = QStringLiteral("2 devices connected");
    const QString online = Core::localizedText(QStringLiteral("外出先からもつながります"),
                                               QStringLiteral("Reachable from outside your "
                                                              "network"));
    const QString offline =
        Core::localizedText(QStringLiteral("中継サーバにつながっていません（同じ Wi‑Fi からのみ）"),
                            QStringLiteral("Not connected to the relay (same Wi‑Fi only)"));
    const QString refused = Core::localizedText(
        QStringLiteral("中継サーバにこの部屋を断られました（同じ Wi‑Fi からのみ）"),
        QStringLiteral("The relay refused this computer's room (same Wi‑Fi only)"));
    const QString insecure = Core::localizedText(
        QStringLiteral(
            "中継サーバのアドレスが wss:// ではないため使いません（同じ Wi‑Fi からのみ）"),
        QStringLiteral(
            "The relay address does not start with wss://, so it is not used (same Wi‑Fi only)"));
    const QString held = QStringLiteral("kept stopped");

    QTest::addColumn<RemoteSettingsFacts>("facts");
    QTest::addColumn<RemoteSettingsContent>("content");
    // Default facts mean switched off, and a switched-off tab shows nothing but the unchecked
    // switch.
    QTest::newRow("switched off") << RemoteSettingsFacts{} << RemoteSettingsContent{};
    // Enabled but not running: the switch is on, and without a pairing there is no status, address
    // or link yet.
    QTest::newRow("on, still starting")
        << RemoteSettingsFacts{true, false, 0, RelayStatus::Offline, std::nullopt, {}}
        << RemoteSettingsContent{true, {}, false, {}, {}, {}, {}};
    // A reason to stay stopped fills the second field of the content, and nothing else is shown.
    QTest::newRow("kept stopped: only the switch and the reason")
        << RemoteSettingsFacts{true, false, 0, RelayStatus::Offline, std::nullopt, held}
        << RemoteSettingsContent{true, held, false, {}, {}, {}, {}};
    // Running with a local address: that address and the pairing URL are shown, along with the
    // line for the offline relay.
    QTest::newRow("running, nobody, relay offline")
        << RemoteSettingsFacts{true,
                               true,
                               0,
                               RelayStatus::Offline,
                               pairing(QStringLiteral("192.168.1.5")),
                               {}}
        << RemoteSettingsContent{true,
                                 {},
                                 true,
                                 none,
                                 offline,
                                 QStringLiteral("192.168.1.5"),
                                 pairing(QStringLiteral("192.168.1.5")).url()};
    // With no listener the address field stays empty, while the link is still shown.
    QTest::newRow("two devices, relay online, no listener")
        << RemoteSettingsFacts{true, true, 2, RelayStatus::Online, pairing({}), {}}
        << RemoteSettingsContent{true, {}, true, two, online, {}, pairing({}).url()};
    QTest::newRow("relay refused the room")
        << RemoteSettingsFacts{true, true, 0, RelayStatus::Refused, pairing({}), {}}
        << RemoteSettingsContent{true, {}, true, none, refused, {}, pairing({}).url()};
    QTest::newRow("relay address in the clear")
        << RemoteSettingsFacts{true, true, 0, RelayStatus::InsecureAddress, pairing({}), {}}
        << RemoteSettingsContent{true, {}, true, none, insecure, {}, pairing({}).url()};
    // The stored switch is unknown until remote.json answers: nothing may be switched.
    QTest::newRow("stored settings not read yet")
        << RemoteSettingsFacts{false, false, 0, RelayStatus::Offline, std::nullopt, {}, false}
        << RemoteSettingsContent{
               false,
               Core::localizedText(QStringLiteral("読み込み中…"), QStringLiteral("Loading…")),
               false,
               {},
               {},
               {},
               {},
               false};
}

void TestRemoteSettingsTab::contentFollowsTheServer()
{
    QFETCH(RemoteSettingsFacts, facts);
    QFETCH(RemoteSettingsContent, content);
    // from depends only on the facts: each row's facts alone decide the content.
    QCOMPARE(RemoteSettingsContent::from(facts), content);
}

void TestRemoteSettingsTab::qrCodeReadsBackAsTheLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("local and relay") << pairing(QStringLiteral("192.168.1.5")).url();
    QTest::newRow("relay only") << pairing({}).url();
}

void TestRemoteSettingsTab::qrCodeReadsBackAsTheLink()
{
    QFETCH(QString, link);
    TestSupport::TempTree tree;
    // The image may be high-DPI: width equals height in device pixels, and the size divided by the
    // device pixel ratio must equal qrSide.
    const QImage image = makeQRImage(link, RemoteSettingsTab::qrSide);
    QVERIFY(!image.isNull());
    QCOMPARE(image.width(), image.height());
    QCOMPARE(image.size() / image.devicePixelRatio(),
             QSize(RemoteSettingsTab::qrSide, RemoteSettingsTab::qrSide));
    const auto read = decodeQR(image, tree);
    if (!read)
        QSKIP("zbarimg is not installed");
    QCOMPARE(*read, QStringList{link});
}

void TestRemoteSettingsTab::tabShowsTheRunningServerAndRenews()
{
    ServerFixture f;
    int asked = 0;
    // The callback is asked before a renewal; here it counts the asks and always answers true.
    RemoteSettingsTab tab(*f.server, QStringLiteral("Velmora"), nullptr, [&](QWidget *) {
        ++asked;
        return true;
    });
    tab.resize(520, 720);
    tab.show();
    auto *toggle = tab.findChild<QCheckBox *>();
    QVERIFY(toggle && !toggle->isChecked());
    auto *renew = tab.findChild<QPushButton *>();
    // The renew button stays hidden until the server runs.
    QVERIFY(renew && !renew->isVisible());

    toggle->click();
    QVERIFY(f.server->isEnabled());
    QVERIFY(!renew->isVisible()); // not before the server runs
    // The server runs only after the host-name lookup answers, so this answer is what lets
    // isRunning become true.
    f.names.answer();
    VEL_TRY_VERIFY(f.server->isRunning());
    QVERIFY(renew->isVisible());
    // Collects the text of visible labels only, so a hidden label cannot satisfy the check.
    const auto texts = [&] {
        QStringList shown;
        for (QLabel *label : tab.findChildren<QLabel *>()) {
            if (label->isVisible())
                shown.append(label->text());
        }
        return shown;
    };
    QVERIFY(texts().contains(QStringLiteral("192.168.1.5")));

    TestSupport::TempTree tree;
    const QString first = f.server->pairing()->url();
    // Grabbing the whole tab checks the QR code as drawn: the reader must find exactly one code,
    // holding the current link.
    auto read = decodeQR(tab.grab().toImage(), tree);
    if (!read)
        QSKIP("zbarimg is not installed");
    QCOMPARE(*read, QStringList{first});

    renew->click();
    // Renewing asks first, and the answer true lets it go on.
    QCOMPARE(asked, 1);
    // The new secrets are written first, off the main thread; the restart follows.
    VEL_TRY_COMPARE(f.names.pendingCount(), 1);
    // The restart waits on a new host-name lookup, answered here.
    f.names.answer();
    VEL_TRY_VERIFY(f.server->isRunning());
    QVERIFY(f.server->pairing()->url() != first);
    // The tab redraws with the new link; the result is not checked for nullopt because the reader
    // was found above.
    QCOMPARE(*decodeQR(tab.grab().toImage(), tree), QStringList{f.server->pairing()->url()});

    // Switching off stops the server at once and hides the renew button again.
    toggle->click();
    QVERIFY(!f.server->isRunning());
    QVERIFY(!renew->isVisible());
}

VEL_TEST_MAIN(TestRemoteSettingsTab)
#include "test_remote_settings_tab.moc"
