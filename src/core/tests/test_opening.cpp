/*
 * Tests of the link made for a folder and handed to the desktop, of per-path file icons, and of
 * the bundled symbol pictures tinted in one colour. Links are compared in their fully encoded text
 * and opened through a fake workspace that records them; icons come through a FileIconCache whose
 * workspace counts its requests, or from the real desktop workspace for special files. Symbols are
 * compared pixel for pixel with drawnDirectly, which draws each one afresh, so whatever
 * symbolImage keeps between calls, colours and threads must change nothing in the result.
 */
#include "core/opening.h"

#include "core/background_pool.h"
#include "platform/path_codec.h"
#include "platform/workspace.h"

#include "platform/fake_workspace.h"
#include "testsupport/background_work.h"
#include "testsupport/temp_tree.h"

#include "testsupport/test_main.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Core;

namespace {

// The symbol parsed, drawn and filled in one go, nothing kept between calls.
QImage drawnDirectly(const QString &name, const QColor &color, QSize box, SymbolWeight weight)
{
    // Symbols are read from the Qt resource folder; a name with no such resource gives a null
    // image.
    QFile file(QStringLiteral(":/symbols/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The weight is applied by rewriting the exact text of the regular stroke width in the SVG
    // source, so Regular leaves the bytes as they are.
    const char *width = weight == SymbolWeight::Bold       ? "stroke-width=\"3\""
                        : weight == SymbolWeight::Semibold ? "stroke-width=\"2.5\""
                                                           : "stroke-width=\"2\"";
    QSvgRenderer renderer(file.readAll().replace("stroke-width=\"2\"", width));
    // Fits the drawing's own size into the box without distortion: a 30x20 drawing in a 20x20 box
    // becomes 20x13.33, rounded below to 20x13.
    const QSizeF fitted = QSizeF(renderer.defaultSize()).scaled(QSizeF(box), Qt::KeepAspectRatio);
    // At least one pixel each way, so a very thin fit still gives a usable, non-null image.
    QImage image(QSize(std::max(1, int(std::lround(fitted.width()))),
                       std::max(1, int(std::lround(fitted.height())))),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are not initialised, so it is cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(image.rect()));
    // SourceIn keeps the drawing's coverage and replaces its colour, so every drawn pixel takes
    // the requested colour and antialiased edges keep their partial alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

} // namespace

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
    void keptSymbolsMatchFreshDrawings_data();
    void keptSymbolsMatchFreshDrawings();
    void symbolsAreSharedAcrossThreads();
};

// A trailing slash is dropped, a space becomes %20, the query characters & = # + are escaped so
// they stay inside the path value, and .. is resolved before encoding.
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
    // obsidianURL gives an optional-like result that is dereferenced; each row here expects a
    // link.
    QCOMPARE(obsidianURL(path)->toString(QUrl::FullyEncoded), link);
}

void TestOpening::openingHandsTheLinkToTheDesktop()
{
    Platform::FakeWorkspace workspace;
    // Opening sends exactly the link obsidianURL builds; an empty path fails and opens nothing, so
    // the list stays at one.
    QVERIFY(openInObsidian(workspace, QStringLiteral("/notes")));
    QCOMPARE(workspace.opened(), QList<QUrl>{*obsidianURL(QStringLiteral("/notes"))});
    QVERIFY(!openInObsidian(workspace, QString()));
    QCOMPARE(workspace.opened().size(), 1);
}

void TestOpening::fileIconsAreFetchedOncePerPath()
{
    Platform::FakeWorkspace workspace;
    FileIconCache icons(workspace);
    // The path does not exist, yet an icon of 16x16 still comes back, and the second call for it
    // is answered without asking the workspace again.
    const QPixmap first = icons.pixmap(QStringLiteral("/no/such/file.txt"), false);
    const QPixmap second = icons.pixmap(QStringLiteral("/no/such/file.txt"), false);
    QCOMPARE(workspace.iconRequests(), 1);
    QCOMPARE(first.size(), QSize(16, 16));
    QCOMPARE(second.size(), QSize(16, 16));
    // A different path is a new request, counting two.
    icons.pixmap(QStringLiteral("/other"), false);
    QCOMPARE(workspace.iconRequests(), 2);
    // A path that was a file and is a folder now gets the folder's icon.
    QVERIFY(icons.pixmap(QStringLiteral("/other"), true).toImage() !=
            icons.pixmap(QStringLiteral("/other"), false).toImage());
}

// The desktop's icon goes by the name alone: a FIFO, a socket, a device or a name that
// is not UTF-8 gets an icon, never an empty picture, and nothing is opened (a FIFO
// opened for reading would wait for a writer).
void TestOpening::specialFilesGetTheGenericIcon()
{
    TestSupport::TempTree tree;
    const QString fifo = tree.path(QStringLiteral("pipe"));
    // A FIFO is made with owner-only read and write.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = tree.path(QStringLiteral("socket"));
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    // sun_path is fixed in size; the address was zeroed, so a shorter path copied in stays
    // terminated.
    QVERIFY(size_t(encoded.size()) < sizeof(address.sun_path));
    std::copy(encoded.cbegin(), encoded.cend(), address.sun_path);
    // Binding creates the socket's file at that path.
    QCOMPARE(::bind(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    // The name's last byte is not valid UTF-8, so it only reaches a QString through PathCodec.
    const QString notUtf8 = tree.root() + QLatin1Char('/') + Platform::PathCodec::decode("caf\xe9");
    // The real desktop workspace, not the fake, so the icon truly comes from the name alone.
    const std::unique_ptr<Platform::Workspace> workspace = Platform::makeDesktopWorkspace();
    FileIconCache icons(*workspace);
    // A FIFO with a text file's name: its icon must come from the name, since opening it would
    // block.
    const QString namedLikeText = tree.path(QStringLiteral("notes.txt"));
    QCOMPARE(::mkfifo(QFile::encodeName(namedLikeText).constData(), 0600), 0);
    // At a device ratio of 2.0 each 16x16 icon is 32x32 pixels.
    for (const QString &path :
         {fifo, socketPath, QStringLiteral("/dev/null"), notUtf8, namedLikeText})
        QCOMPARE(icons.pixmap(path, false, 2.0).size(), QSize(32, 32));
    QCOMPARE(icons.pixmap(tree.root(), true, 2.0).size(), QSize(32, 32));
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
    // Semibold changes the stroke width, not the size the box is fitted to.
    const QColor red(220, 30, 40);
    const std::optional<QImage> image = tintedSymbolImage(name, red, SymbolWeight::Semibold);
    QVERIFY(image.has_value());
    QTEST(image->size(), "size");
    int painted = 0;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            const QColor pixel = image->pixelColor(x, y);
            // Only fully opaque pixels are checked: antialiased edges blend the colour with
            // partial alpha.
            if (pixel.alpha() == 255) {
                ++painted;
                QCOMPARE(pixel.rgb(), red.rgb());
            }
        }
    }
    // More than ten solid pixels shows the shape was actually drawn, not left transparent.
    QVERIFY(painted > 10);
}

void TestOpening::unknownSymbolGivesNothing()
{
    // Neither an unknown name nor a name climbing out of the symbols folder with .. yields an
    // image.
    QVERIFY(!tintedSymbolImage(QStringLiteral("no.such.symbol"), Qt::black));
    QVERIFY(!tintedSymbolImage(QStringLiteral("../symbols/folder"), Qt::black));
    QVERIFY(tintedSymbolImage(QStringLiteral("folder.fill"), Qt::black));
}

// Each shape is drawn once and tinted per call: a second call in another colour must
// not come back in the first one's colour, nor differ from a drawing made afresh.
void TestOpening::keptSymbolsMatchFreshDrawings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<SymbolWeight>("weight");
    QTest::newRow("toolbar") << QStringLiteral("chevron.backward") << QSize(17, 17)
                             << SymbolWeight::Regular;
    QTest::newRow("semibold, small")
        << QStringLiteral("xmark") << QSize(9, 9) << SymbolWeight::Semibold;
    QTest::newRow("bold, wide box")
        << QStringLiteral("internaldrive") << QSize(41, 23) << SymbolWeight::Bold;
}

void TestOpening::keptSymbolsMatchFreshDrawings()
{
    QFETCH(QString, name);
    QFETCH(QSize, box);
    QFETCH(SymbolWeight, weight);
    const QColor red(220, 30, 40);
    const QColor faintBlue(20, 40, 230, 90);
    // Asked first in red, so any tint kept on the shape would show in the next colour.
    const QImage first = symbolImage(name, red, box, weight);
    QVERIFY(!first.isNull());
    QCOMPARE(first, drawnDirectly(name, red, box, weight));
    // A faint, half-transparent blue after red must match a fresh drawing: the kept shape is not
    // tinted in place.
    QCOMPARE(symbolImage(name, faintBlue, box, weight),
             drawnDirectly(name, faintBlue, box, weight));
    // Red again gives back the very first picture.
    QCOMPARE(symbolImage(name, red, box, weight), first);
    const QSize larger = box + QSize(3, 3);
    // A box three pixels larger each way must be drawn anew, not scaled from the kept one.
    QCOMPARE(symbolImage(name, red, larger, weight), drawnDirectly(name, red, larger, weight));
}

// Symbols prepared on a worker while other threads ask for the same ones: every thread
// gets the symbol it asked for, whoever drew it.
void TestOpening::symbolsAreSharedAcrossThreads()
{
    // The last name is unknown: drawnDirectly gives a null image for it, and every thread must get
    // that null too.
    const QList<SymbolRequest> requests{
        {QStringLiteral("eye"), QSize(19, 19)},
        {QStringLiteral("pin.fill"), QSize(13, 13), SymbolWeight::Semibold},
        {QStringLiteral("chevron.down"), QSize(21, 16)},
        {QStringLiteral("square.grid.2x2"), QSize(19, 19)},
        {QStringLiteral("terminal"), QSize(14, 14), SymbolWeight::Bold},
        {QStringLiteral("no.such.symbol"), QSize(19, 19)},
    };
    const QColor colours[] = {QColor(0, 0, 0), QColor(200, 10, 10, 128), QColor(10, 90, 200)};
    QList<QImage> expected;
    for (const SymbolRequest &request : requests)
        for (const QColor &colour : colours)
            expected.append(drawnDirectly(request.name, colour, request.box, request.weight));

    // Preparation starts before the threads ask, so they may race it for the same symbols.
    prepareSymbolImages(requests);
    constexpr int threads = 6;
    // One result list per thread, so no two threads append to the same list.
    std::vector<QList<QImage>> got(threads);
    std::vector<std::thread> askers;
    for (int t = 0; t < threads; ++t) {
        askers.emplace_back([&, t] {
            for (const SymbolRequest &request : requests)
                for (const QColor &colour : colours)
                    got[t].append(symbolImage(request.name, colour, request.box, request.weight));
        });
    }
    for (std::thread &asker : askers)
        asker.join();
    for (int t = 0; t < threads; ++t)
        QCOMPARE(got[t], expected);
    // Waits for the preparation work to end before the test returns.
    TestSupport::waitForBackgroundWork();
}

VEL_TEST_MAIN(TestOpening)
#include "test_opening.moc"
