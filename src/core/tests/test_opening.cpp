#include "core/opening.h"

#include "platform/path_codec.h"
#include "platform/workspace.h"

#include "platform/fake_workspace.h"
#include "testsupport/temp_tree.h"

#include "testsupport/test_main.h"

#include <QFile>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Core;

class TestOpening : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void obsidianLinks_data();
    void obsidianLinks();
    void openingHandsTheLinkToTheDesktop();
    void fileIconsAreFetchedOncePerPath();
    void specialFilesGetTheGenericIcon();
    void symbolsFitTheBoxInOneColour_data();
    void symbolsFitTheBoxInOneColour();
    void unknownSymbolGivesNothing();
};

void TestOpening::obsidianLinks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("link");
    QTest::newRow("plain") << QStringLiteral("/Volumes/Data/Notes")
                           << QStringLiteral("obsidian://open?path=/Volumes/Data/Notes");
    QTest::newRow("space and trailing slash")
        << QStringLiteral("/home/u/My Notes/")
        << QStringLiteral("obsidian://open?path=/home/u/My%20Notes");
    QTest::newRow("query characters are encoded")
        << QStringLiteral("/n/a&b=c#d+e")
        << QStringLiteral("obsidian://open?path=/n/a%26b%3Dc%23d%2Be");
    QTest::newRow("dot dot resolved")
        << QStringLiteral("/a/b/../c") << QStringLiteral("obsidian://open?path=/a/c");
}

void TestOpening::obsidianLinks()
{
    QFETCH(QString, path);
    QFETCH(QString, link);
    QCOMPARE(obsidianURL(path)->toString(QUrl::FullyEncoded), link);
}

void TestOpening::openingHandsTheLinkToTheDesktop()
{
    Platform::FakeWorkspace workspace;
    QVERIFY(openInObsidian(workspace, QStringLiteral("/notes")));
    QCOMPARE(workspace.opened(), QList<QUrl>{*obsidianURL(QStringLiteral("/notes"))});
    QVERIFY(!openInObsidian(workspace, QString()));
    QCOMPARE(workspace.opened().size(), 1);
}

void TestOpening::fileIconsAreFetchedOncePerPath()
{
    Platform::FakeWorkspace workspace;
    FileIconCache icons(workspace);
    const QPixmap first = icons.pixmap(QStringLiteral("/no/such/file.txt"));
    const QPixmap second = icons.pixmap(QStringLiteral("/no/such/file.txt"));
    QCOMPARE(workspace.iconRequests(), 1);
    QCOMPARE(first.size(), QSize(16, 16));
    QCOMPARE(second.size(), QSize(16, 16));
    icons.pixmap(QStringLiteral("/other"));
    QCOMPARE(workspace.iconRequests(), 2);
}

// The desktop's icon lookup gives a FIFO, a socket or a name that is not UTF-8 the
// generic icon, never an empty picture.
void TestOpening::specialFilesGetTheGenericIcon()
{
    TestSupport::TempTree tree;
    const QString fifo = tree.path(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = tree.path(QStringLiteral("socket"));
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    QVERIFY(size_t(encoded.size()) < sizeof(address.sun_path));
    std::copy(encoded.cbegin(), encoded.cend(), address.sun_path);
    QCOMPARE(::bind(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    const QString notUtf8 = tree.root() + QLatin1Char('/') + Platform::PathCodec::decode("caf\xe9");
    const std::unique_ptr<Platform::Workspace> workspace = Platform::makeDesktopWorkspace();
    FileIconCache icons(*workspace);
    for (const QString &path : {fifo, socketPath, QStringLiteral("/dev/null"), notUtf8})
        QCOMPARE(icons.pixmap(path, 2.0).size(), QSize(32, 32));
    ::close(socketFd);
}

void TestOpening::symbolsFitTheBoxInOneColour_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide: limited by the width") << QStringLiteral("internaldrive") << QSize(20, 13);
    QTest::newRow("tall: limited by the height")
        << QStringLiteral("bookmark.fill") << QSize(10, 15);
    QTest::newRow("square") << QStringLiteral("star.fill") << QSize(15, 15);
}

void TestOpening::symbolsFitTheBoxInOneColour()
{
    QFETCH(QString, name);
    const QColor red(220, 30, 40);
    const std::optional<QImage> image = tintedSymbolImage(name, red, SymbolWeight::Semibold);
    QVERIFY(image.has_value());
    QTEST(image->size(), "size");
    int painted = 0;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            const QColor pixel = image->pixelColor(x, y);
            if (pixel.alpha() == 255) {
                ++painted;
                QCOMPARE(pixel.rgb(), red.rgb());
            }
        }
    }
    QVERIFY(painted > 10);
}

void TestOpening::unknownSymbolGivesNothing()
{
    QVERIFY(!tintedSymbolImage(QStringLiteral("no.such.symbol"), Qt::black));
    QVERIFY(!tintedSymbolImage(QStringLiteral("../symbols/folder"), Qt::black));
    QVERIFY(tintedSymbolImage(QStringLiteral("folder.fill"), Qt::black));
}

VEL_TEST_MAIN(TestOpening)
#include "test_opening.moc"
