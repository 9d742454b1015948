// The desktop's applications through GIO: content types without reading special files,
// the applications of a type, the default written to the user's mimeapps.list, and
// launches through the desktop entry that hand over paths unchanged.

#include "platform/applications.h"

#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// Where the test application writes the arguments it was started with.
QString argumentsFile()
{
    return dataFolder() + u"/velmora-viewer-arguments"_s;
}

} // namespace

class TestApplications : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Written before the first question to GIO, which indexes the entries once.
        const QString script = dataFolder() + u"/velmora-viewer.sh"_s;
        QVERIFY(
            writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                  QFile::encodeName(argumentsFile()) + ".tmp\"\nmv \"" +
                                  QFile::encodeName(argumentsFile()) + ".tmp\" \"" +
                                  QFile::encodeName(argumentsFile()) + "\"\n"));
        QVERIFY(
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        for (const char *name : {"velmora-viewer", "velmora-other"})
            QVERIFY(writeFile(
                dataFolder() + u"/applications/"_s + QLatin1String(name) + u".desktop"_s,
                "[Desktop Entry]\nType=Application\nName=" + QByteArray(name) + "\nExec=" +
                    QFile::encodeName(script) + " %F\nMimeType=text/x-velmora-note;\n"));
        // GIO finds the applications of a type through the desktop's cache of them.
        QVERIFY(writeFile(dataFolder() + u"/applications/mimeinfo.cache"_s,
                          "[MIME Cache]\ntext/x-velmora-note=velmora-viewer.desktop;"
                          "velmora-other.desktop;\n"));
    }

    // Special files are named by their kind without being opened; a FIFO would make a
    // read wait for a writer forever.
    void contentTypesNeverReadSpecialFiles()
    {
        QTemporaryDir dir;
        const QString pipe = dir.path() + u"/notes.txt"_s;
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        auto apps = Platform::makeDesktopApplications();
        QCOMPARE(apps->contentType(pipe), std::optional(u"inode/fifo"_s));
        QCOMPARE(apps->contentType(dir.path()), std::optional(u"inode/directory"_s));
        QVERIFY(writeFile(dir.path() + u"/a.txt"_s, "plain words\n"));
        QCOMPARE(apps->contentType(dir.path() + u"/a.txt"_s), std::optional(u"text/plain"_s));
        QVERIFY(!apps->contentType(dir.path() + u"/missing"_s));
    }

    // The default goes into the user's mimeapps.list and is read back from there.
    void defaultIsWrittenToMimeappsList()
    {
        auto apps = Platform::makeDesktopApplications();
        const QString type = u"text/x-velmora-note"_s;
        QStringList ids;
        for (const Platform::DesktopApplication &app : apps->applicationsFor(type))
            ids.append(app.id);
        QVERIFY(ids.contains(u"velmora-viewer.desktop"_s));
        QVERIFY(ids.contains(u"velmora-other.desktop"_s));
        QCOMPARE(apps->setDefault(u"velmora-other.desktop"_s, type), std::nullopt);
        QCOMPARE(apps->defaultFor(type)->id, u"velmora-other.desktop"_s);
        QFile list(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   u"/mimeapps.list"_s);
        QVERIFY(list.open(QIODevice::ReadOnly));
        QVERIFY(list.readAll().contains("text/x-velmora-note=velmora-other.desktop"));
        QVERIFY(apps->setDefault(u"velmora-missing.desktop"_s, type).has_value());
    }

    // The entry's program gets each path as one argument, as it is: no shell reads it.
    void launchHandsPathsOverUnchanged()
    {
        QFile::remove(argumentsFile());
        auto apps = Platform::makeDesktopApplications();
        const QStringList paths{u"/tmp/a b/it's $(touch x) `id`.txt"_s, u"/tmp/;rm -rf x"_s};
        QVERIFY(apps->launch(u"velmora-viewer.desktop"_s, paths));
        VEL_TRY_VERIFY(QFile::exists(argumentsFile()));
        QFile written(argumentsFile());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), paths.join(u'\n') + u'\n');
        QVERIFY(!apps->launch(u"velmora-missing.desktop"_s, paths));
        QVERIFY(!apps->launch(u"../velmora-viewer.desktop"_s, paths));
    }
};

VEL_TEST_MAIN_CORE(TestApplications)
#include "test_applications.moc"
