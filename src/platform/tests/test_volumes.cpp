/*
 * Tests the platform volume layer: how a Volume shows its name and symbol, which mount records
 * volumeFromMount keeps, the fake Volumes' eject, the desktop Volumes built by makeDesktopVolumes,
 * and loading of the GIO functions. Each data-driven case has a _data slot that adds named columns
 * and rows, and a test slot that reads them with QFETCH under the same names. The desktop list may
 * arrive after the first ask, so those tests wait for volumesChanged, bounded by the hang guard,
 * before checking.
 */
#include "platform/fake_volumes.h"

#include "testsupport/test_main.h"

#include "../linux/gio_library.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

using Platform::Volume;

// Registering these types lets QTest::addColumn and QFETCH carry them through QVariant; without it
// the data tables would not compile.
Q_DECLARE_METATYPE(Platform::Volume)
Q_DECLARE_METATYPE(Platform::MountRecord)

class TestVolumes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs each private slot as a test, and feeds a slot the rows of its namesake ending
    // in _data.
    void rowsShowNameAndSymbol_data();
    void rowsShowNameAndSymbol();
    void mountsAreListedByTheSelectionRule_data();
    void mountsAreListedByTheSelectionRule();
    void fakeEjectsOnlyEjectableVolumes();
    void desktopListsOnlyBrowsableFolders();
    void desktopMonitorMadeAwayFromTheCaller();
    void desktopRefusesToEjectAPlainFolder();
    void gioLoadsWholeOrNotAtAll();
};

void TestVolumes::rowsShowNameAndSymbol_data()
{
    QTest::addColumn<Volume>("volume");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("symbol");
    // The third aggregate field set gives externaldrive. A false fourth field gives network, while
    // an unset or true one gives internaldrive. A missing name falls back to the last path segment
    // ("data"), or to "/" for the root.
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

namespace {

// Passed to volumeFromMount as the folder under which network and cloud places appear as local
// paths.
const QString fuseRoot = QStringLiteral("/run/user/1000/gvfs");

// rootIsFolder follows whether a path was given, and canUnmount is always true, so rows differ
// only by URI, path and hasVolume unless a row edits the record afterwards.
Platform::MountRecord mountRecord(const QString &uri, const QString &path, bool hasVolume)
{
    Platform::MountRecord record;
    record.name = QStringLiteral("Place");
    record.rootUri = uri;
    record.rootPath = path;
    record.rootIsFolder = !path.isEmpty();
    record.hasVolume = hasVolume;
    record.canUnmount = true;
    return record;
}

} // namespace

void TestVolumes::mountsAreListedByTheSelectionRule_data()
{
    QTest::addColumn<Platform::MountRecord>("mount");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("symbol");

    const QString smbPath = fuseRoot + QStringLiteral("/smb-share:server=nas,share=media");
    QTest::newRow("local disk") << mountRecord(QStringLiteral("file:///media/u/DISK"),
                                               QStringLiteral("/media/u/DISK"), true)
                                << true << QStringLiteral("internaldrive");
    QTest::newRow("network share through fuse")
        << mountRecord(QStringLiteral("smb://nas/media"), smbPath, false) << true
        << QStringLiteral("network");
    QTest::newRow("cloud drive through fuse")
        << mountRecord(QStringLiteral("google-drive://u@example.org/"),
                       fuseRoot + QStringLiteral("/google-drive:host=example.org,user=u"), false)
        << true << QStringLiteral("network");
    QTest::newRow("fuse path given as a file root")
        << mountRecord(QStringLiteral("file://") + smbPath, smbPath, false) << true
        << QStringLiteral("network");
    QTest::newRow("remote root without a local path")
        << mountRecord(QStringLiteral("sftp://host/"), QString(), false) << false << QString();
    auto shadowed = mountRecord(QStringLiteral("smb://nas/media"), smbPath, false);
    shadowed.isShadowed = true;
    QTest::newRow("shadowed remote") << shadowed << false << QString();
    auto gone = mountRecord(QStringLiteral("smb://nas/media"), smbPath, false);
    gone.rootIsFolder = false;
    QTest::newRow("remote root that is not a folder") << gone << false << QString();
    // A local path with no volume behind it and outside the FUSE folder is left out.
    QTest::newRow("system mount without a volume")
        << mountRecord(QStringLiteral("file:///boot/efi"), QStringLiteral("/boot/efi"), false)
        << false << QString();
    // "/run/user/1000/gvfs2" starts with the same characters as fuseRoot, yet must not count as
    // inside it. A plain string-prefix test would wrongly list it.
    QTest::newRow("sibling of the fuse folder is not inside it")
        << mountRecord(QStringLiteral("file:///run/user/1000/gvfs2"),
                       QStringLiteral("/run/user/1000/gvfs2"), false)
        << false << QString();
}

void TestVolumes::mountsAreListedByTheSelectionRule()
{
    QFETCH(Platform::MountRecord, mount);
    QFETCH(bool, listed);
    QFETCH(QString, symbol);
    const std::optional<Volume> volume = Platform::volumeFromMount(mount, fuseRoot);
    QCOMPARE(volume.has_value(), listed);
    if (!volume)
        return;
    // A listed volume keeps the mount's local path as its root.
    QCOMPARE(volume->rootPath, mount.rootPath);
    QCOMPARE(volume->symbolName(), symbol);
    // A remote place offers to disconnect it; a fixed disk offers nothing.
    QCOMPARE(volume->canEject, !volume->isLocal.value_or(true));
}

void TestVolumes::fakeEjectsOnlyEjectableVolumes()
{
    Platform::FakeVolumes fake;
    const Volume stick{QStringLiteral("/media/stick"), QStringLiteral("Stick"), true, true};
    const Volume fixed{QStringLiteral("/mnt/data"), QString(), false, true};
    QSignalSpy changes(&fake, &Platform::Volumes::volumesChanged);
    // Replacing the list emits exactly one change.
    fake.setMounted({stick, fixed});
    QCOMPARE(changes.count(), 1);

    std::optional<bool> outcome;
    fake.eject(fixed.rootPath, [&](bool ejected) { outcome = ejected; });
    QVERIFY(!outcome); // answered later, never inside the call
    // The refusal for the fixed disk arrives later and carries false.
    VEL_TRY_COMPARE(outcome, std::optional(false));
    fake.eject(stick.rootPath, [&](bool ejected) { outcome = ejected; });
    VEL_TRY_COMPARE(outcome, std::optional(true));
    QCOMPARE(fake.mountedVolumes(), QList<Volume>{fixed});
    // Only the successful eject emits a change; the refused one adds none, so the count goes from
    // 1 to 2.
    QCOMPARE(changes.count(), 2);
}

namespace {

// The desktop's list, once its volume services have answered.
QList<Volume> answeredList(const Platform::Volumes &desktop)
{
    // The spy exists before the first read, so a change emitted in answer to that read is not
    // missed.
    QSignalSpy answered(&desktop, &Platform::Volumes::volumesChanged);
    const QList<Volume> first = desktop.mountedVolumes();
    // A non-empty first list is read again and returned. An empty one waits up to the hang guard
    // for a change and is returned unchanged if none comes, as on a machine with no volumes.
    if (!first.isEmpty() || answered.wait(TestSupport::hangGuardMs))
        return desktop.mountedVolumes();
    return first;
}

} // namespace

void TestVolumes::desktopListsOnlyBrowsableFolders()
{
    const std::unique_ptr<Platform::Volumes> desktop = Platform::makeDesktopVolumes();
    // An empty list passes, since every check is per volume.
    for (const Volume &volume : answeredList(*desktop)) {
        QVERIFY2(QFileInfo(volume.rootPath).isDir(), qPrintable(volume.rootPath));
        QVERIFY(!volume.displayName().isEmpty());
    }
}

void TestVolumes::desktopMonitorMadeAwayFromTheCaller()
{
    // Dropped before any use, or while being made: the monitor is waited for, not leaked
    // or raced, and its report goes with it.
    {
        const std::unique_ptr<Platform::Volumes> unused = Platform::makeDesktopVolumes();
    }
    {
        const std::unique_ptr<Platform::Volumes> dropped = Platform::makeDesktopVolumes();
        (void)dropped->mountedVolumes();
    }
    // Runs whatever the two dropped objects left queued now, while nothing is listening for it.
    QCoreApplication::processEvents();

    // The first ask answers at once and the list follows as a change.
    const std::unique_ptr<Platform::Volumes> desktop = Platform::makeDesktopVolumes();
    QSignalSpy changed(desktop.get(), &Platform::Volumes::volumesChanged);
    (void)desktop->mountedVolumes();
    // Exactly one change follows the first ask. Later reads return the same list, and so does a
    // fresh instance.
    VEL_TRY_COMPARE(changed.count(), 1);
    const QList<Volume> first = desktop->mountedVolumes();
    QCOMPARE(desktop->mountedVolumes(), first);
    QCOMPARE(answeredList(*Platform::makeDesktopVolumes()), first);
}

void TestVolumes::desktopRefusesToEjectAPlainFolder()
{
    std::optional<bool> outcome;
    const std::unique_ptr<Platform::Volumes> desktop = Platform::makeDesktopVolumes();
    // The home folder is a directory but not an ejectable volume, so the outcome is false.
    desktop->eject(QDir::homePath(), [&](bool ejected) { outcome = ejected; });
    VEL_TRY_COMPARE(outcome, std::optional(false));
}

void TestVolumes::gioLoadsWholeOrNotAtAll()
{
    // Every function the platform layer calls is found, so none of its users silently
    // does without; a library that is missing gives no functions rather than a crash.
    const Platform::GioFunctions *gio = Platform::gio();
    QVERIFY(gio);
    // The monitor comes with a reference, released by g_object_unref below.
    GVolumeMonitor *monitor = gio->g_volume_monitor_get();
    QVERIFY(gio->isA(monitor, G_TYPE_OBJECT));
    // isA tells types apart: the monitor is a GObject but not a themed icon.
    QVERIFY(!gio->isA(monitor, gio->g_themed_icon_get_type()));
    gio->g_object_unref(monitor);
    // An unknown library name yields no functions rather than a crash.
    QVERIFY(!Platform::loadGio(QStringLiteral("velmora-no-such-library")));
}

VEL_TEST_MAIN(TestVolumes)
#include "test_volumes.moc"
