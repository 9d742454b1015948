/*
 * Tests for the quick file actions, run on real files in a temporary tree through a fake file
 * system: converting and resizing images, combining PDFs, and the asynchronous action wrappers
 * that report what they wrote and post a files-changed notification. Helpers build pictures whose
 * left half is red, encode them, insert an EXIF orientation segment into a JPEG, and write PDFs
 * with chosen page sizes. Each case checks the names the actions choose, including numbered names
 * when a name is taken, and that the actions skip input they cannot read.
 */
#include "core/quick_file_actions.h"

#include "core/notification_center.h"
#include "core/notification_names.h"

#include "platform/fake_file_system.h"

#include "testsupport/picture_bombs.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <poppler/qt6/poppler-qt6.h>

#include <cerrno>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Core;
using namespace Core::QuickFileActions;
using TestSupport::TempTree;

namespace {

// A picture whose left half is red and right half blue, `width` by `height` pixels.
QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 95 applies to lossy formats such as JPEG, so the colour halves survive well enough
    // for the isReddish checks.
    image.save(&buffer, format, 95);
    return bytes;
}

// A JPEG as a camera held sideways writes it: the stored pixels plus an EXIF
// orientation of 6 (turn 90 degrees clockwise to view).
QByteArray sidewaysJpeg(const QImage &stored)
{
    QByteArray jpeg = encoded(stored, "jpeg");
    const QByteArray tiff = QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray("\0\x01", 2) +
                            QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) +
                            QByteArray(4, '\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes, so two is added to the payload size.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    // The length is written big-endian, high byte first, ahead of the payload.
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    // Offset 2 is just after the two-byte start-of-image marker, where a reader looks for the APP1
    // segment.
    jpeg.insert(2, segment);
    return jpeg;
}

QByteArray pdfOfPages(const QList<QPageSize::PageSizeId> &sizes)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // The first page's size must be set before the painter begins, because beginning opens
        // that page; each later size is set before newPage so that it applies to the new page.
        writer.setPageSize(QPageSize(sizes.first()));
        QPainter painter(&writer);
        for (qsizetype i = 1; i < sizes.size(); ++i) {
            writer.setPageSize(QPageSize(sizes.at(i)));
            writer.newPage();
        }
    }
    // The inner scope has already ended the painter and the writer, which finishes the PDF in the
    // buffer before the bytes are returned.
    return bytes;
}

// The width of each page's media box, in points.
QList<int> pageWidths(const QString &path)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    QList<int> widths;
    // When Poppler cannot load the file, document is null, the loop does not run and the list is
    // empty. For A4 then A5 pages the result is {595, 420}.
    for (int i = 0; document && i < document->numPages(); ++i)
        widths.append(qRound(document->page(i)->pageSizeF().width()));
    return widths;
}

QColor colourAt(const QString &path, int x, int y)
{
    return QImage(path).pixelColor(x, y);
}

bool isReddish(const QColor &c)
{
    // The thresholds allow for JPEG blur at the edge between the halves.
    return c.red() > 180 && c.blue() < 80;
}

} // namespace

class TestQuickFileActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void convertingWritesBesideEachReadableImage();
    void convertedAndResizedImagesStayUpright();
    void resizingKeepsTheFormatAndNeverEnlarges();
    void combiningJoinsThePagesInItemOrder();
    void combiningNeedsTwoReadableDocuments();
    void actionsReloadTheBrowsersWhenDone();
};

// A text file, an image whose name is taken, a FIFO dressed as an image (never opened, or
// the action would wait for a writer forever) and a small picture whose text would cost
// the toolkit's reader gigabytes.
void TestQuickFileActions::convertingWritesBesideEachReadableImage()
{
    TempTree tree;
    const QString text = tree.file(QStringLiteral("notes.txt"), "words");
    const QString png = tree.file(QStringLiteral("photo.png"), encoded(halves(8, 4), "png"));
    const QString fifo = tree.path(QStringLiteral("pipe.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString planted =
        tree.file(QStringLiteral("planted.png"),
                  TestSupport::withPngChunks(encoded(halves(8, 4), "png"),
                                             TestSupport::compressedTextBomb(60, 7'900'000)));
    Platform::FakeFileSystem fileSystem;
    // Only photo.png is converted. The text file is not an image, the FIFO is passed over without
    // being opened, and the planted chunk is rejected. Because photo.png already exists, the PNG
    // copy becomes "photo 2.png".
    QCOMPARE(convertImage(fileSystem, {text, png, fifo, planted}, ImageFormat::Png),
             QStringList{tree.path(u"photo 2.png"_s)});
    // Converting to JPEG changes the extension, and photo.jpg is free.
    QCOMPARE(convertImage(fileSystem, {png}, ImageFormat::Jpeg),
             QStringList{tree.path(u"photo.jpg"_s)});
    QCOMPARE(QImageReader::imageFormat(tree.path(QStringLiteral("photo.jpg"))), QByteArray("jpeg"));
    QCOMPARE(QImage(tree.path(QStringLiteral("photo 2.png"))).size(), QSize(8, 4));
    // Input that is not converted is left as it was.
    QCOMPARE(tree.read(QStringLiteral("notes.txt")), QByteArray("words"));
}

void TestQuickFileActions::convertedAndResizedImagesStayUpright()
{
    TempTree tree;
    // Stored 40 wide and 20 high, red on the left; shown turned: 20 wide, 40 high, red
    // at the top.
    const QString photo = tree.file(QStringLiteral("IMG_1.JPG"), sidewaysJpeg(halves(40, 20)));
    Platform::FakeFileSystem fileSystem;
    const QStringList converted = convertImage(fileSystem, {photo}, ImageFormat::Png);
    QCOMPARE(converted.size(), 1);
    // The orientation is applied, so the stored 40×20 picture is written as 20×40, and the pixel
    // at (10, 5) near the top is red.
    QCOMPARE(QImage(converted.first()).size(), QSize(20, 40));
    QVERIFY(isReddish(colourAt(converted.first(), 10, 5)));
    // The longer side, 40, is scaled to 10, which gives 5×10. The name gets " 10px" before the
    // extension, and the extension keeps its case.
    const QStringList resized = resizeImage(fileSystem, {photo}, 10);
    QCOMPARE(resized, QStringList{tree.path(u"IMG_1 10px.JPG"_s)});
    QCOMPARE(QImage(resized.first()).size(), QSize(5, 10));
    QVERIFY(isReddish(colourAt(resized.first(), 2, 1)));
}

void TestQuickFileActions::resizingKeepsTheFormatAndNeverEnlarges()
{
    TempTree tree;
    const QString big = tree.file(QStringLiteral("big.png"), encoded(halves(64, 32), "png"));
    const QString bare = tree.file(QStringLiteral("bare"), encoded(halves(64, 32), "png"));
    const QString small = tree.file(QStringLiteral("small.png"), encoded(halves(8, 4), "png"));
    Platform::FakeFileSystem fileSystem;
    // The output names keep each input's extension; bare has none and gets ".jpg". small is still
    // written even though it is already under 16.
    QCOMPARE(resizeImage(fileSystem, {big, bare, small}, 16),
             (QStringList{tree.path(u"big 16px.png"_s), tree.path(u"bare 16px.jpg"_s),
                          tree.path(u"small 16px.png"_s)}));
    // 64×32 scaled so the longer side is 16 gives 16×8.
    QCOMPARE(QImage(tree.path(u"big 16px.png"_s)).size(), QSize(16, 8));
    // The content of the file without an extension stays PNG despite its ".jpg" name.
    QCOMPARE(QImageReader::imageFormat(tree.path(u"bare 16px.jpg"_s)), QByteArray("png"));
    // No enlarging: the 8×4 picture keeps its size.
    QCOMPARE(QImage(tree.path(u"small 16px.png"_s)).size(), QSize(8, 4));
    // The previous result holds the name, so the next free one is numbered " 2".
    QCOMPARE(resizeImage(fileSystem, {big}, 16), QStringList{tree.path(u"big 16px 2.png"_s)});

    // A name as long as a name may be leaves room for the size by cutting its base.
    const QString longest =
        tree.file(QString(251, u'a') + u".png"_s, encoded(halves(64, 32), "png"));
    const QStringList written = resizeImage(fileSystem, {longest}, 16);
    // The input name is 251 + 4 = 255 characters. The base is cut to 246 so that 246 plus "
    // 16px.png" (9) is again 255.
    QCOMPARE(written, QStringList{tree.path(QString(246, u'a') + u" 16px.png"_s)});
    QCOMPARE(QImage(written.first()).size(), QSize(16, 8));
}

void TestQuickFileActions::combiningJoinsThePagesInItemOrder()
{
    TempTree tree;
    const QString b =
        tree.file(QStringLiteral("x/b.pdf"), pdfOfPages({QPageSize::A4, QPageSize::A5}));
    const QString a = tree.file(QStringLiteral("y/A.PDF"), pdfOfPages({QPageSize::Letter}));
    const QString damaged = tree.file(QStringLiteral("y/bad.pdf"), "%PDF-1.4 nothing else");
    const QString image = tree.file(QStringLiteral("y/c.png"), encoded(halves(4, 4), "png"));
    Platform::FakeFileSystem fileSystem;
    const auto combined =
        combinePDFs(fileSystem, {b, image, damaged, a}, QStringLiteral("Combined.pdf"));
    // The output goes into the folder of the first item used, x, not y.
    QCOMPARE(combined, std::optional<QString>(tree.path(QStringLiteral("x/Combined.pdf"))));
    QCOMPARE(pageWidths(*combined), (QList<int>{595, 420, 612}));
    // The name "Combined.pdf" is now taken in x, so the numbered name is chosen.
    QCOMPARE(combinePDFs(fileSystem, {b, a}, QStringLiteral("Combined.pdf")),
             std::optional<QString>(tree.path(QStringLiteral("x/Combined 2.pdf"))));
}

void TestQuickFileActions::combiningNeedsTwoReadableDocuments()
{
    TempTree tree;
    const QString one = tree.file(QStringLiteral("one.pdf"), pdfOfPages({QPageSize::A4}));
    const QString image = tree.file(QStringLiteral("c.png"), encoded(halves(4, 4), "png"));
    const QString damaged = tree.file(QStringLiteral("bad.pdf"), "not a document");
    const QString worse = tree.file(QStringLiteral("worse.pdf"), "%PDF-1.7\n%%EOF");
    Platform::FakeFileSystem fileSystem;
    // A single readable PDF is not enough to combine.
    QCOMPARE(combinePDFs(fileSystem, {one, image}, QStringLiteral("Combined.pdf")), std::nullopt);
    QCOMPARE(combinePDFs(fileSystem, {damaged, worse}, QStringLiteral("Combined.pdf")),
             std::nullopt);
    // Documents whose reads fail on the disk count as unreadable too.
    const QString two = tree.file(QStringLiteral("two.pdf"), pdfOfPages({QPageSize::A4}));
    // Both files exist and are valid, but every read of them through the fake file system fails
    // with EIO.
    fileSystem.failCall(Platform::FileSystemCall::ReadFile, one, EIO);
    fileSystem.failCall(Platform::FileSystemCall::ReadFile, two, EIO);
    QCOMPARE(combinePDFs(fileSystem, {one, two}, QStringLiteral("Combined.pdf")), std::nullopt);
    // The five input files are the only files, so no failed combine left an output or partial file
    // behind.
    QCOMPARE(QDir(tree.root()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

void TestQuickFileActions::actionsReloadTheBrowsersWhenDone()
{
    TempTree tree;
    const QString png = tree.file(QStringLiteral("p.png"), encoded(halves(8, 4), "png"));
    Platform::FakeFileSystem fileSystem;
    NotificationCenter center;
    QObject context;
    int reloads = 0;
    center.observe(Names::tessalineFilesChanged, &context,
                   [&](const Notification &) { ++reloads; });
    QList<QStringList> results;
    const QuickActionServices services{
        &fileSystem, &center, [&](const QStringList &written) { results.append(written); }};
    convertImagesAction({png}, ImageFormat::Jpeg, services);
    VEL_TRY_COMPARE(results.size(), 1);
    combinePDFsAction({png}, services);
    VEL_TRY_COMPARE(results.size(), 2);
    // Combining a lone PNG writes nothing and reports an empty list.
    QCOMPARE(results, (QList<QStringList>{{tree.path(u"p.jpg"_s)}, {}}));
    // Each action posts the files-changed notification, even the one that wrote nothing.
    QCOMPARE(reloads, 2);
}

VEL_TEST_MAIN(TestQuickFileActions)
#include "test_quick_file_actions.moc"
