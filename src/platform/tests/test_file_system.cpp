#include "platform/file_system.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

using namespace Platform;

class TestFileSystem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void renameNeverReplaces();
    void copyIsExclusiveAndKeepsMode();
    void copyRefusesFifosAndLinksWithoutBlocking();
};

void TestFileSystem::renameNeverReplaces()
{
    TestSupport::TempTree tree;
    const QString a = tree.file(QStringLiteral("a"), "a");
    const QString b = tree.file(QStringLiteral("b"), "b");
    QCOMPARE(fileSystem().renameNoReplace(a, b), EEXIST);
    QCOMPARE(tree.read(QStringLiteral("b")), QByteArray("b"));
    QCOMPARE(fileSystem().renameNoReplace(a, tree.path(QStringLiteral("c"))), 0);
    QCOMPARE(tree.read(QStringLiteral("c")), QByteArray("a"));
}

void TestFileSystem::copyIsExclusiveAndKeepsMode()
{
    TestSupport::TempTree tree;
    const QString script = tree.file(QStringLiteral("script"), "#!/bin/sh\n");
    QVERIFY(::chmod(QFile::encodeName(script).constData(), 0750) == 0);
    const QString taken = tree.file(QStringLiteral("taken"), "keep");
    QCOMPARE(fileSystem().copyFile(script, taken), EEXIST);
    QCOMPARE(tree.read(QStringLiteral("taken")), QByteArray("keep"));
    const QString copy = tree.path(QStringLiteral("copy"));
    QCOMPARE(fileSystem().copyFile(script, copy), 0);
    QCOMPARE(tree.read(QStringLiteral("copy")), QByteArray("#!/bin/sh\n"));
    struct stat info
    {
    };
    QVERIFY(::stat(QFile::encodeName(copy).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, 0750u);
}

void TestFileSystem::copyRefusesFifosAndLinksWithoutBlocking()
{
    TestSupport::TempTree tree;
    const QString fifo = tree.path(QStringLiteral("fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(fileSystem().copyFile(fifo, tree.path(QStringLiteral("out"))) != 0);
    const QString link =
        tree.symlink(QStringLiteral("link"), tree.file(QStringLiteral("target"), "t"));
    QVERIFY(fileSystem().copyFile(link, tree.path(QStringLiteral("out"))) != 0);
    QVERIFY(!tree.exists(QStringLiteral("out")));
}

VEL_TEST_MAIN_CORE(TestFileSystem)
#include "test_file_system.moc"
