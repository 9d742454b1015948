/*
 * Tests desktop integration through entries written into the test run's data folder: the icon of a
 * URL scheme's handler, whether an application is installed, and launching it. initTestCase writes
 * a red icon, a handler entry that uses it and a handler whose icon is missing. It also writes a
 * defaults list naming both handlers and an entry that runs a script logging its arguments. The
 * tests only query and launch.
 */
#include "platform/desktop_apps.h"

#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>

class TestDesktopApps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void schemeHandlerIconComesFromItsDesktopEntry();
    void applicationFoundByItsEntryStartsAnewEachTime();
};

namespace {

// Desktop entries are found in the private data folder of the test run.
QString writeDesktopFile(const QString &relative, const QByteArray &content)
{
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // An empty path marks a failure, which the callers check with isEmpty.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

} // namespace

void TestDesktopApps::initTestCase()
{
    // Written before the first question to GIO, which reads the entries once.
    QImage image(16, 16, QImage::Format_RGB32);
    // A solid colour lets the test recognise the icon from a single pixel.
    image.fill(Qt::red);
    // Called with empty content only to create the file and get its path; the image save then
    // overwrites it.
    const QString icon = writeDesktopFile(QStringLiteral("notes-icon.png"), {});
    QVERIFY(image.save(icon));
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Notes\nExec=true %u\n"
                             "MimeType=x-scheme-handler/velmora-notes;\nIcon=" +
                             QFile::encodeName(icon) + "\n";
    QVERIFY(
        !writeDesktopFile(QStringLiteral("applications/velmora-notes.desktop"), entry).isEmpty());
    const QByteArray broken = "[Desktop Entry]\nType=Application\nName=Broken\nExec=true %u\n"
                              "MimeType=x-scheme-handler/velmora-broken;\n"
                              "Icon=/nonexistent/icon.png\n";
    QVERIFY(
        !writeDesktopFile(QStringLiteral("applications/velmora-broken.desktop"), broken).isEmpty());
    const QByteArray defaults = "[Default Applications]\n"
                                "x-scheme-handler/velmora-notes=velmora-notes.desktop\n"
                                "x-scheme-handler/velmora-broken=velmora-broken.desktop\n";
    QVERIFY(!writeDesktopFile(QStringLiteral("applications/mimeapps.list"), defaults).isEmpty());
    // A program that appends its two arguments, on one line, to a file beside it.
    const QString script = writeDesktopFile(QStringLiteral("sibling.sh"), {});
    // The first call, with no content, only gave the path that the entry's Exec line needs; this
    // call writes the script itself.
    QVERIFY(!writeDesktopFile(QStringLiteral("sibling.sh"),
                              "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" >> \"$0.log\"\n")
                 .isEmpty());
    // The entry runs the script directly, so the owner's execute bit is needed.
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(!writeDesktopFile(QStringLiteral("applications/velmora-sibling.desktop"),
                              "[Desktop Entry]\nType=Application\nName=Sibling\nExec=" +
                                  QFile::encodeName(script) + "\n")
                 .isEmpty());
}

void TestDesktopApps::schemeHandlerIconComesFromItsDesktopEntry()
{
    QVERIFY(Platform::isUrlSchemeHandled(QStringLiteral("velmora-notes")));
    const QIcon icon = Platform::urlSchemeHandlerIcon(QStringLiteral("velmora-notes"));
    QVERIFY(!icon.isNull());
    // The centre pixel of a 16-pixel rendering shows that the icon came from the red file written
    // above.
    QCOMPARE(icon.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));

    // An entry whose icon file is missing, and a scheme nobody handles, give no icon.
    QVERIFY(Platform::isUrlSchemeHandled(QStringLiteral("velmora-broken")));
    QVERIFY(Platform::urlSchemeHandlerIcon(QStringLiteral("velmora-broken")).isNull());
    QVERIFY(Platform::urlSchemeHandlerIcon(QStringLiteral("velmora-nobody")).isNull());
}

// Found by its desktop entry alone, and started as a new process each time with the
// arguments as they are, whatever the path holds.
void TestDesktopApps::applicationFoundByItsEntryStartsAnewEachTime()
{
    const QString id = QStringLiteral("velmora-sibling");
    QVERIFY(Platform::isApplicationInstalled(id, QString()));
    QVERIFY(!Platform::isApplicationInstalled(QStringLiteral("velmora-nobody"), QString()));
    const QString log = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/sibling.sh.log");
    QFile::remove(log);
    // The path holds a space, quotes and a command substitution, which a shell reading it would
    // change or run.
    const QString folder = QStringLiteral("/tmp/a b/it's \"$(id)\"");
    QVERIFY(Platform::launchApplication(id, QString(), {QStringLiteral("--open-dir"), folder}));
    // Launched twice, so the log must hold two lines and a second start can't be absorbed by the
    // first.
    QVERIFY(Platform::launchApplication(id, QString(), {QStringLiteral("--open-dir"), folder}));
    const QByteArray line = "--open-dir|" + folder.toUtf8() + "\n";
    // The log is read again on each try until both lines have arrived.
    VEL_TRY_COMPARE(
        [&] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }(),
        line + line);
    QVERIFY(!Platform::launchApplication(QStringLiteral("velmora-nobody"), QString(), {}));
}

VEL_TEST_MAIN(TestDesktopApps)
#include "test_desktop_apps.moc"
