// The walk behind the index of folder names: folders only, each with its parent, no
// hidden folders, no links entered, names kept byte for byte, and a stop that ends it.
#include "platform/folder_walk.h"
#include "platform/path_codec.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QMap>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

class TestFolderWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsFoldersWithTheirParents();
    void stopEndsTheWalk();
};

namespace {

// Each folder's path made from the numbers the walk gave.
QStringList walkedPaths(const QString &root)
{
    QMap<quint32, QString> paths{{0, QString()}};
    quint32 next = 0;
    Platform::walkFolders(root, {}, [&](quint32 parent, QStringView name) {
        paths.insert(++next, paths.value(parent) + QLatin1Char('/') + name.toString());
    });
    QStringList list = paths.values();
    list.removeFirst();
    list.sort();
    return list;
}

} // namespace

void TestFolderWalk::listsFoldersWithTheirParents()
{
    TestSupport::TempTree tree;
    tree.folder(QStringLiteral("Work/Projects/Velvet"));
    tree.folder(QStringLiteral("Work/Notes"));
    tree.folder(QStringLiteral("Photos"));
    tree.folder(QStringLiteral(".cache/Photos"));
    tree.folder(QStringLiteral("Work/.git/objects"));
    tree.file(QStringLiteral("Work/report.txt"));
    tree.symlink(QStringLiteral("Linked"), tree.path(QStringLiteral("Work")));
    // A name that is not UTF-8 comes back as the same bytes.
    const QByteArray odd = QFile::encodeName(tree.root()) + "/caf\xe9";
    QCOMPARE(::mkdir(odd.constData(), 0700), 0);

    const QStringList expected{QStringLiteral("/Photos"),
                               QStringLiteral("/Work"),
                               QStringLiteral("/Work/Notes"),
                               QStringLiteral("/Work/Projects"),
                               QStringLiteral("/Work/Projects/Velvet"),
                               Platform::PathCodec::decode("/caf\xe9")};
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(walkedPaths(tree.root()), sorted);
    QCOMPARE(Platform::PathCodec::encode(tree.root() + Platform::PathCodec::decode("/caf\xe9")),
             odd);
}

void TestFolderWalk::stopEndsTheWalk()
{
    TestSupport::TempTree tree;
    for (int i = 0; i < 20; ++i)
        tree.folder(QStringLiteral("f%1/g").arg(i));
    std::stop_source stop;
    int seen = 0;
    const bool whole =
        Platform::walkFolders(tree.root(), stop.get_token(), [&](quint32, QStringView) {
            if (++seen == 3)
                stop.request_stop();
        });
    QVERIFY(!whole);
    QCOMPARE(seen, 3);
    QVERIFY(Platform::walkFolders(tree.path(QStringLiteral("missing")), {},
                                  [](quint32, QStringView) {}));
}

VEL_TEST_MAIN_CORE(TestFolderWalk)
#include "test_folder_walk.moc"
