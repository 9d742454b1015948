#include "platform/fake_volumes.h"

#include "testsupport/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

using Platform::Volume;

Q_DECLARE_METATYPE(Platform::Volume)

class TestVolumes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowsShowNameAndSymbol_data();
    void rowsShowNameAndSymbol();
    void fakeEjectsOnlyEjectableVolumes();
    void desktopListsOnlyBrowsableFolders();
    void desktopRefusesToEjectAPlainFolder();
};

void TestVolumes::rowsShowNameAndSymbol_data()
{
    QTest::addColumn<Volume>("volume");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("usb disk") << Volume{QStringLiteral("/media/u/STICK"), QStringLiteral("Stick"),
                                        true, true}
                              << QStringLiteral("Stick") << QStringLiteral("externaldrive");
    QTest::newRow("fixed disk without a name")
        << Volume{QStringLiteral("/mnt/data"), QString(), false, std::nullopt}
        << QStringLiteral("data") << QStringLiteral("internaldrive");
    QTest::newRow("network share")
        << Volume{QStringLiteral("/run/user/1/gvfs/smb"), QStringLiteral("share"), false, false}
        << QStringLiteral("share") << QStringLiteral("network");
    QTest::newRow("root") << Volume{QStringLiteral("/"), QString(), false, true}
                          << QStringLiteral("/") << QStringLiteral("internaldrive");
}

void TestVolumes::rowsShowNameAndSymbol()
{
    QFETCH(Volume, volume);
    QFETCH(QString, name);
    QFETCH(QString, symbol);
    QCOMPARE(volume.displayName(), name);
    QCOMPARE(volume.symbolName(), symbol);
}

void TestVolumes::fakeEjectsOnlyEjectableVolumes()
{
    Platform::FakeVolumes fake;
    const Volume stick{QStringLiteral("/media/stick"), QStringLiteral("Stick"), true, true};
    const Volume fixed{QStringLiteral("/mnt/data"), QString(), false, true};
    QSignalSpy changes(&fake, &Platform::Volumes::volumesChanged);
    fake.setMounted({stick, fixed});
    QCOMPARE(changes.count(), 1);

    std::optional<bool> outcome;
    fake.eject(fixed.rootPath, [&](bool ejected) { outcome = ejected; });
    QVERIFY(!outcome); // answered later, never inside the call
    QTRY_COMPARE(outcome, std::optional(false));
    fake.eject(stick.rootPath, [&](bool ejected) { outcome = ejected; });
    QTRY_COMPARE(outcome, std::optional(true));
    QCOMPARE(fake.mountedVolumes(), QList<Volume>{fixed});
    QCOMPARE(changes.count(), 2);
}

void TestVolumes::desktopListsOnlyBrowsableFolders()
{
    const std::unique_ptr<Platform::Volumes> desktop = Platform::makeDesktopVolumes();
    for (const Volume &volume : desktop->mountedVolumes()) {
        QVERIFY2(QFileInfo(volume.rootPath).isDir(), qPrintable(volume.rootPath));
        QVERIFY(!volume.displayName().isEmpty());
    }
}

void TestVolumes::desktopRefusesToEjectAPlainFolder()
{
    std::optional<bool> outcome;
    const std::unique_ptr<Platform::Volumes> desktop = Platform::makeDesktopVolumes();
    desktop->eject(QDir::homePath(), [&](bool ejected) { outcome = ejected; });
    QTRY_COMPARE(outcome, std::optional(false));
}

VEL_TEST_MAIN(TestVolumes)
#include "test_volumes.moc"
