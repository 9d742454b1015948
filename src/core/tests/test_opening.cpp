#include "core/opening.h"

#include "platform/fake_sound.h"
#include "platform/fake_workspace.h"

#include "testsupport/test_main.h"

using namespace Core;

class TestOpening : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void obsidianLinks_data();
    void obsidianLinks();
    void openingHandsTheLinkToTheDesktop();
    void fileIconsAreFetchedOncePerPath();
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
    Platform::FakeSound sound;
    openInObsidian(QStringLiteral("/notes"));
    QCOMPARE(workspace.opened(), QList<QUrl>{*obsidianURL(QStringLiteral("/notes"))});
    openInObsidian(QString());
    QCOMPARE(sound.count(), 1);
    QCOMPARE(workspace.opened().size(), 1);
}

void TestOpening::fileIconsAreFetchedOncePerPath()
{
    Platform::FakeWorkspace workspace;
    const QPixmap first = fileIcon(QStringLiteral("/no/such/file.txt"));
    const QPixmap second = fileIcon(QStringLiteral("/no/such/file.txt"));
    QCOMPARE(workspace.iconRequests(), 1);
    QCOMPARE(first.size(), QSize(16, 16));
    QCOMPARE(second.size(), QSize(16, 16));
    fileIcon(QStringLiteral("/other"));
    QCOMPARE(workspace.iconRequests(), 2);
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
