// Thumbnails made from the files themselves and read from the desktop's shared folder.

#include "core/thumbnail_maker.h"
#include "platform/fake_file_system.h"
#include "platform/file_system.h"

#include "testsupport/picture_bombs.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLibrary>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QtEndian>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>

using namespace Core;
using namespace Qt::StringLiterals;
using TestSupport::blankPng;
using TestSupport::ChunkPlace;
using TestSupport::compressedTextBomb;
using TestSupport::jpegDeclaring;
using TestSupport::PngColour;
using TestSupport::PngText;
using TestSupport::pngTextChunk;
using TestSupport::withPngChunks;

namespace {

// Writes a picture filled with one colour into the tree and returns its path. A failed write only
// warns, so the test fails later, when the picture is read.
QString writePicture(TestSupport::TempTree &tree, const QString &name, QSize size,
                     const QByteArray &format, QColor color = Qt::red,
                     QImage::Format pixels = QImage::Format_RGB32)
{
    QImage image(size, pixels);
    // Index 0 is the colour and index 1 is white; fill(0) paints every pixel with index 0, so the
    // picture is all the given colour.
    if (pixels == QImage::Format_Mono) {
        // Written as a two-colour palette PNG.
        image.setColorTable({color.rgb(), qRgb(255, 255, 255)});
        image.fill(0);
    } else {
        image.fill(color);
    }
    const QString path = tree.path(name);
    QImageWriter writer(path, format);
    if (!writer.write(image))
        qWarning() << writer.errorString();
    return path;
}

// A shared thumbnail as other programs file it: named by the MD5 of the file's link,
// carrying the link and the file's modification time.
void fileSharedThumbnail(const QString &cache, const QString &folder, const QString &path,
                         QColor color, qint64 mtime)
{
    // The MD5 of this link in hex, plus ".png", is the entry's file name, the same name sharedName
    // computes.
    const QByteArray uri = sharedThumbnailUri(path);
    // The subfolder is the size folder, such as "normal" or "large", created when missing.
    QDir().mkpath(cache + u'/' + folder);
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png");
    // 128 x 96 is the 400 x 300 test photo scaled to the normal size of 128.
    QImage thumb(128, 96, QImage::Format_RGB32);
    thumb.fill(color);
    thumb.setText(u"Thumb::URI"_s, QString::fromUtf8(uri));
    // Readers compare this against the file's modification time; any other value makes the entry
    // stale.
    thumb.setText(u"Thumb::MTime"_s, QString::number(mtime));
    QVERIFY(thumb.save(cache + u'/' + folder + u'/' + name, "png"));
}

// Whether GIO takes the file's shared thumbnail for a valid one, as file choosers and other
// file managers ask it; none without GIO. Loaded as the program loads it.
std::optional<bool> gioFindsThumbnailValid(const QString &path)
{
    // With version 0, QLibrary looks for the library's .so.0 file on Unix.
    QLibrary gio(u"gio-2.0"_s, 0);
    using NewForPath = void *(*)(const char *);
    using QueryInfo = void *(*)(void *, const char *, int, void *, void **);
    using HasAttribute = int (*)(void *, const char *);
    using Unref = void (*)(void *);
    const auto newForPath = reinterpret_cast<NewForPath>(gio.resolve("g_file_new_for_path"));
    const auto queryInfo = reinterpret_cast<QueryInfo>(gio.resolve("g_file_query_info"));
    const auto has = reinterpret_cast<HasAttribute>(gio.resolve("g_file_info_has_attribute"));
    const auto isTrue =
        reinterpret_cast<HasAttribute>(gio.resolve("g_file_info_get_attribute_boolean"));
    const auto unref = reinterpret_cast<Unref>(gio.resolve("g_object_unref"));
    // If any symbol is missing the function returns nullopt, and the caller skips the test.
    if (!newForPath || !queryInfo || !has || !isTrue || !unref)
        return std::nullopt;
    constexpr const char *attribute = "thumbnail::is-valid";
    void *file = newForPath(QFile::encodeName(path).constData());
    // No flags, no cancellable, no error out. A null result is treated as not valid.
    void *info = queryInfo(file, attribute, 0, nullptr, nullptr);
    // The attribute has to be present and true; when it is absent, GIO found no thumbnail to
    // judge.
    const bool valid = info && has(info, attribute) && isTrue(info, attribute);
    if (info)
        unref(info);
    // The file object is released in every case, the info object only when it was created.
    unref(file);
    return valid;
}

qint64 mtimeOf(const QString &path)
{
    // Zero-initialised, so a failed stat (its result is not checked) gives 0 seconds.
    struct stat status
    {
    };
    ::stat(QFile::encodeName(path).constData(), &status);
    // Whole seconds only, matching the integer stored in Thumb::MTime.
    return status.st_mtim.tv_sec;
}

// A one-page PDF (US Letter) whose page draws `content`, compressed as writers do.
QByteArray pdfWithPage(const QByteArray &content)
{
    // qCompress puts a 4-byte length before the zlib stream; dropping it leaves the bare zlib
    // stream that FlateDecode expects.
    const QByteArray stream = qCompress(content, 9).mid(4); // without Qt's length prefix
    // Objects 1 to 4: the catalog, the page tree, a 612 x 792 point page, and its content stream.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Filter /FlateDecode /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" +
            stream + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    // Five entries: the free head of object 0, then one entry for each of the four objects.
    QByteArray table = "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Records each object's offset before the object is appended. Each line is 20 bytes: 10
        // zero-padded digits, space, generation, space, "n", space, line feed.
        table += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The offset of the "xref" table, which starts right after the last object.
    const QByteArray start = QByteArray::number(pdf.size());
    return pdf + table + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
}

Platform::FileSystem *thumbnailFileSystem()
{
    // A single local file system, made on first use and shared by every test in the process.
    static const std::unique_ptr<Platform::FileSystem> local = Platform::makeLocalFileSystem();
    return local.get();
}

int modeOf(const QString &path)
{
    struct stat status
    {
    };
    ::stat(QFile::encodeName(path).constData(), &status);
    // 07777 keeps the permission bits, including setuid, setgid and sticky, and drops the file
    // type bits.
    return int(status.st_mode & 07777);
}

QString sharedName(const QString &path)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(sharedThumbnailUri(path), QCryptographicHash::Md5).toHex() +
        ".png");
}

// A home whose pictures may have shared thumbnails: its root stands for the home
// folder, and "Pictures" lets others in, as such folders do. The file system counts how
// often each file is opened: a picture opened is a picture decoded.
struct SharingHome
{
    // Declared first because the cache member below is initialised from it.
    TestSupport::TempTree tree;
    QString cache = tree.path(u"cache/thumbnails"_s);
    ThumbnailOptions options;
    Platform::FakeFileSystem fileSystem;
    QHash<QString, int> opens;

    SharingHome()
    {
        // The cache folder, the tree's root as the home folder, and a Trash folder whose contents
        // the test rows expect never to be filed.
        options.shared = {cache, tree.root(), tree.path(u"Trash"_s)};
        // 0755 opens Pictures to others, so pictures inside it qualify for shared entries.
        folder(u"Pictures"_s, 0755);
        // Runs before every file system call; only file opens are counted, per path.
        fileSystem.setBeforeCall([this](Platform::FileSystemCall call, const QString &path) {
            if (call == Platform::FileSystemCall::OpenFile)
                ++opens[path];
        });
    }
    QString folder(const QString &relative, int mode)
    {
        const QString path = tree.folder(relative);
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
        return path;
    }
    // Goes through fileSystem so that every open of the picture is counted.
    Result<QImage> make(const QString &path, int edge)
    {
        return makeThumbnail(fileSystem, path, edge, options);
    }
    QStringList filed(const QString &size) const
    {
        // Hidden files are included so that any leftover dot file in the folder would show up in
        // the list.
        return QDir(cache + u'/' + size).entryList(QDir::Files | QDir::Hidden);
    }
};

} // namespace

class TestThumbnailMaker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void picturesAreScaledToFit_data();
    void picturesAreScaledToFit();
    void pictureBombsAreRefusedBeforeDecoding_data();
    void pictureBombsAreRefusedBeforeDecoding();
    void memoryBudgetIsTheCallers();
    void firstPdfPageIsRendered();
    void slowPdfPageIsGivenUp();
    void refusesWhatIsNoPicture_data();
    void refusesWhatIsNoPicture();
    void sharedThumbnailIsReadWhenFresh();
    void sharedUriEncodesLikeTheDesktop();
    void madeThumbnailsAreFiledForOthers();
    void onlySharedPlacesGetFiled_data();
    void onlySharedPlacesGetFiled();
    void damagedPictureIsRecordedAsFailedOnce();
    void plantedEntriesAreMadeAfresh_data();
    void plantedEntriesAreMadeAfresh();
    void filedThumbnailsAreValidForOtherPrograms_data();
    void filedThumbnailsAreValidForOtherPrograms();
};

void TestThumbnailMaker::picturesAreScaledToFit_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QImage::Format>("pixels");
    const QImage::Format rgb = QImage::Format_RGB32;
    // 4000 x 3000 at edge 128: the long side becomes 128 and the other 3000 x 128 / 4000 = 96.
    QTest::newRow("wide JPEG") << QSize(4000, 3000) << "jpeg"_ba << 128 << QSize(128, 96) << rgb;
    // Height is the long side: 600 becomes 64 and 300 becomes 32.
    QTest::newRow("tall PNG") << QSize(300, 600) << "png"_ba << 64 << QSize(32, 64) << rgb;
    // Pictures smaller than the edge are never enlarged.
    QTest::newRow("small picture keeps its size")
        << QSize(20, 10) << "png"_ba << 64 << QSize(20, 10) << rgb;
    // The toolkit's scaled read of a one-bit PNG loses its palette (black noise).
    QTest::newRow("two-colour palette PNG, grid size")
        << QSize(300, 200) << "png"_ba << 64 << QSize(64, 42) << QImage::Format_Mono;
    // 200 x 32 / 300 = 21.33 gives 21, and at edge 64 the earlier row's 42.67 gives 42, so the
    // size is truncated, not rounded.
    QTest::newRow("two-colour palette PNG, column size")
        << QSize(300, 200) << "png"_ba << 32 << QSize(32, 21) << QImage::Format_Mono;
}

void TestThumbnailMaker::picturesAreScaledToFit()
{
    QFETCH(QSize, source);
    QFETCH(QByteArray, format);
    QFETCH(int, edge);
    QFETCH(QSize, expected);
    QFETCH(QImage::Format, pixels);
    TestSupport::TempTree tree;
    const QString path = writePicture(tree, u"picture"_s, source, format, Qt::red, pixels);
    // Empty options: no shared cache and the default budgets.
    const auto thumb = makeThumbnail(*thumbnailFileSystem(), path, edge, {});
    QVERIFY2(thumb, qPrintable(thumb ? QString() : thumb.error().message));
    QCOMPARE(thumb->size(), expected);
    // Samples a corner, the centre and the opposite corner; a palette lost in reading would show
    // as black.
    for (const QPoint corner : {QPoint(0, 0), QPoint(thumb->width() / 2, thumb->height() / 2),
                                QPoint(thumb->width() - 1, thumb->height() - 1)}) {
        const QRgb pixel = thumb->pixel(corner);
        // The tolerance allows for JPEG compression shifting the colour a little.
        QVERIFY2(qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60,
                 qPrintable(QString::number(pixel, 16)));
    }
}

void TestThumbnailMaker::pictureBombsAreRefusedBeforeDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("made");
    // Every row is a small file; decoded whole, each would take hundreds of megabytes.
    QTest::newRow("JPEG declaring 65,500 x 65,500")
        << jpegDeclaring(QSize(65500, 65500), false) << false;
    // Progressive JPEG keeps coefficients for the whole picture, so even this size is refused.
    QTest::newRow("progressive JPEG declaring 6,000 x 6,000 keeps every coefficient")
        << jpegDeclaring(QSize(6000, 6000), true) << false;
    // Colour PNG read row by row stays small, so it is made; the grey and interlaced rows below
    // are read whole and are refused.
    QTest::newRow("PNG 7,000 x 7,000 in colour is read row by row")
        << blankPng(QSize(7000, 7000), PngColour::Rgb, false) << true;
    QTest::newRow("PNG 7,000 x 7,000 in grey is read whole")
        << blankPng(QSize(7000, 7000), PngColour::Grey, false) << false;
    QTest::newRow("interlaced PNG 7,000 x 7,000 is read whole")
        << blankPng(QSize(7000, 7000), PngColour::Rgb, true) << false;
    // The toolkit inflates and copies every text entry before the first pixel, and those
    // after the picture data before handing it over.
    const QByteArray picture = blankPng(QSize(300, 300), PngColour::Rgb, false);
    // 20 text chunks of about 7.9 MB each inflate to the 158 MB in the row names.
    const QByteArray bomb = compressedTextBomb(20, 7'900'000);
    QTest::newRow("PNG of 150 KB whose text inflates to 158 MB before its picture")
        << withPngChunks(picture, bomb) << false;
    QTest::newRow("PNG of 150 KB whose text inflates to 158 MB after its picture")
        << withPngChunks(picture, bomb, ChunkPlace::AfterPicture) << false;
    // The same text hidden in a PNG inside an icon container has to be caught as well.
    QTest::newRow("icon whose PNG picture's text inflates to 158 MB")
        << TestSupport::icoHolding(
               withPngChunks(blankPng(QSize(64, 64), PngColour::Rgb, false), bomb))
        << false;
    QTest::newRow("macOS icon whose PNG picture's text inflates to 158 MB")
        << TestSupport::icnsHolding(
               withPngChunks(blankPng(QSize(128, 128), PngColour::Rgb, false), bomb))
        << false;
    // 4000 bytes of plain text and two chunks of 100,000 bytes each: small enough to be made.
    QTest::newRow("PNG with a few kilobytes of text")
        << withPngChunks(picture, pngTextChunk("Comment", QByteArray(4000, 'c'), PngText::Plain) +
                                      compressedTextBomb(2, 100'000))
        << true;
}

void TestThumbnailMaker::pictureBombsAreRefusedBeforeDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, made);
    TestSupport::TempTree tree;
    const QString path = tree.file(u"picture"_s, bytes);
    const auto thumb = makeThumbnail(*thumbnailFileSystem(), path, 256, {});
    QCOMPARE(bool(thumb), made);
    if (made)
        QCOMPARE(thumb->size(), QSize(256, 256));
    else
        QCOMPARE(thumb.error().message, u"the picture is too large to decode"_s);
}

void TestThumbnailMaker::memoryBudgetIsTheCallers()
{
    // 3000 x 3000 grey pixels are read whole: about 54 MB.
    TestSupport::TempTree tree;
    const QString path =
        tree.file(u"grey.png"_s, blankPng(QSize(3000, 3000), PngColour::Grey, false));
    ThumbnailOptions options;
    // 32 MiB is 33,554,432 bytes, below the roughly 54 MB needed, so the picture is refused; 64
    // MiB below is enough, so it is made.
    options.memoryBudget = qint64(32) << 20;
    QVERIFY(!makeThumbnail(*thumbnailFileSystem(), path, 64, options));
    options.memoryBudget = qint64(64) << 20;
    QVERIFY(makeThumbnail(*thumbnailFileSystem(), path, 64, options));
}

void TestThumbnailMaker::firstPdfPageIsRendered()
{
    TestSupport::TempTree tree;
    const QString path = tree.path(u"doc.pdf"_s);
    {
        // An A4 document: page one blue, page two green.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), Qt::blue);
        // A green thumbnail would mean the wrong page was rendered.
        writer.newPage();
        painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), Qt::green);
    }
    const auto thumb = makeThumbnail(*thumbnailFileSystem(), path, 256, {});
    QVERIFY2(thumb, qPrintable(thumb ? QString() : thumb.error().message));
    // A4 is 210 x 297 mm, so 256 x 210 / 297 = 181.0; one pixel of tolerance allows for rounding.
    QCOMPARE(thumb->height(), 256); // A4 is taller than wide
    QVERIFY(qAbs(thumb->width() - 181) <= 1);
    const QRgb middle = thumb->pixel(thumb->width() / 2, thumb->height() / 2);
    QVERIFY(qBlue(middle) > 200 && qGreen(middle) < 60);
}

void TestThumbnailMaker::slowPdfPageIsGivenUp()
{
    // 1.3 KB that take seconds to draw: 20,000 rectangles each covering the page.
    QByteArray content;
    // Each line fills the whole 612 x 792 page, alternating between two fill colours.
    for (int i = 0; i < 20000; ++i)
        content += QByteArray::number(i % 2) + " 0 1 rg 0 0 612 792 re f\n";
    TestSupport::TempTree tree;
    const QString path = tree.file(u"slow.pdf"_s, pdfWithPage(content));
    ThumbnailOptions options;
    // A zero budget, so this page has to be given up with the time-out message.
    options.pageBudget = std::chrono::milliseconds(0);
    const auto thumb = makeThumbnail(*thumbnailFileSystem(), path, 256, options);
    QVERIFY(!thumb);
    QCOMPARE(thumb.error().message, u"the page took too long to draw"_s);

    // Quitting gives the page up however long its budget.
    std::stop_source quitting;
    // The stop is requested before the call. The different message tells a stop apart from a
    // time-out.
    quitting.request_stop();
    options.pageBudget = std::chrono::minutes(1);
    options.stop = quitting.get_token();
    const auto stopped = makeThumbnail(*thumbnailFileSystem(), path, 256, options);
    QVERIFY(!stopped);
    QCOMPARE(stopped.error().message, u"the page's drawing was stopped"_s);

    // A page within its budget is drawn as usual.
    const QString quick = tree.file(u"quick.pdf"_s, pdfWithPage("0 0 1 rg 0 0 612 792 re f\n"));
    // Default options, so the single quick fill is drawn within the default budget.
    QVERIFY(makeThumbnail(*thumbnailFileSystem(), quick, 256, {}));
}

void TestThumbnailMaker::refusesWhatIsNoPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << u"text"_s;
    QTest::newRow("truncated JPEG") << u"truncated"_s;
    QTest::newRow("damaged PDF") << u"pdf"_s;
    QTest::newRow("drawing over 16 MB") << u"drawing"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("missing") << u"missing"_s;
}

void TestThumbnailMaker::refusesWhatIsNoPicture()
{
    QFETCH(QString, kind);
    TestSupport::TempTree tree;
    // For "missing" nothing is created, so the path names nothing.
    QString path = tree.path(kind);
    if (kind == u"text")
        tree.file(kind, "just some words\n");
    else if (kind == u"truncated")
        tree.file(kind, QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10));
    else if (kind == u"pdf")
        tree.file(kind, "%PDF-1.4\n1 0 obj garbage");
    else if (kind == u"drawing")
        tree.file(kind, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">" +
                            QByteArray(17 << 20, ' ') + "</svg>");
    else if (kind == u"folder")
        tree.folder(kind);
    else if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // A FIFO would block a reader forever; it must be refused without a read.
    QVERIFY(!makeThumbnail(*thumbnailFileSystem(), path, 64, {}));
}

void TestThumbnailMaker::sharedThumbnailIsReadWhenFresh()
{
    TestSupport::TempTree tree;
    const QString cache = tree.folder(u"cache/thumbnails"_s);
    const QString path = writePicture(tree, u"photo one.png"_s, QSize(400, 300), "png", Qt::red);
    ThumbnailOptions options;
    // Only the cache folder is set; no home folder is given.
    options.shared.cacheFolder = cache;

    // Filed with the file's current modification time, so it counts as fresh.
    fileSharedThumbnail(cache, u"normal"_s, path, Qt::green, mtimeOf(path));
    auto thumb = makeThumbnail(*thumbnailFileSystem(), path, 64, options);
    QVERIFY(thumb);
    // The 128 x 96 entry scaled down to 64 x 48; green shows it came from the shared folder.
    QCOMPARE(thumb->size(), QSize(64, 48));
    QVERIFY(qGreen(thumb->pixel(10, 10)) > 200); // from the shared folder

    // Too small for the size asked: made from the file itself.
    thumb = makeThumbnail(*thumbnailFileSystem(), path, 200, options);
    QVERIFY(thumb);
    QVERIFY(qRed(thumb->pixel(10, 10)) > 200);

    // Filed for an older version of the file: stale, so not used.
    fileSharedThumbnail(cache, u"large"_s, path, Qt::green, mtimeOf(path) - 60);
    thumb = makeThumbnail(*thumbnailFileSystem(), path, 200, options);
    QVERIFY(thumb);
    QVERIFY(qRed(thumb->pixel(10, 10)) > 200);
    // The tree's folder lets nobody else in: nothing was filed for it.
    QCOMPARE(QDir(cache + u"/normal"_s).entryList(QDir::Files).size(), 1);
    QVERIFY(!QDir(cache + u"/fail"_s).exists());
}

void TestThumbnailMaker::sharedUriEncodesLikeTheDesktop()
{
    // The form GLib's g_filename_to_uri gives, which the desktop's thumbnailers use.
    QCOMPARE(sharedThumbnailUri(u"/tmp/a b;c?d#e&f=g+h,i@j:k$l!m'n(o)p*q~r_s-t.u%v[w]é"_s),
             "file:///tmp/a%20b%3Bc%3Fd%23e&f=g+h,i@j:k$l!m'n(o)p*q~r_s-t.u%25v%5Bw%5D%C3%A9"_ba);
}

// What is made is filed at the shared size, the user's alone, where the next start and
// other programs find it without decoding the picture again.
void TestThumbnailMaker::madeThumbnailsAreFiledForOthers()
{
    // Pictures is 0755 here, so this photo qualifies for a shared entry.
    SharingHome home;
    const QString path =
        writePicture(home.tree, u"Pictures/photo one.jpg"_s, QSize(400, 300), "jpeg", Qt::red);
    const QString name = sharedName(path);
    // 64 fits within the normal size of 128, so the entry is filed in "normal".
    auto thumb = home.make(path, 64);
    QVERIFY(thumb);
    QCOMPARE(thumb->size(), QSize(64, 48));
    // One open serves both the returned thumbnail and the filed entry.
    QCOMPARE(home.opens.value(path), 1);
    // Written beside its place and renamed: nothing else is left in the folder.
    QCOMPARE(home.filed(u"normal"_s), QStringList{name});
    QVERIFY(home.filed(u"large"_s).isEmpty());
    // Filed at the full normal size, 128 x 96, even though 64 was asked for.
    QCOMPARE(QImage(home.cache + u"/normal/"_s + name).size(), QSize(128, 96));
    // The entry is 0600 and the cache folders 0700: readable by the user alone.
    QCOMPARE(modeOf(home.cache + u"/normal/"_s + name), 0600);
    QCOMPARE(modeOf(home.cache), 0700);
    QCOMPARE(modeOf(home.cache + u"/normal"_s), 0700);
    // Filed with the file's link and modification time, as readers check them.
    const auto read = readSharedThumbnail(home.fileSystem, home.cache, path, 128);
    QVERIFY(read);
    QCOMPARE(read->size(), QSize(128, 96));

    thumb = home.make(path, 64);
    QVERIFY(thumb);
    QCOMPARE(thumb->size(), QSize(64, 48));
    // Still one open: the second request is served from the filed entry.
    QCOMPARE(home.opens.value(path), 1);

    // A larger size is made at the large size once.
    thumb = home.make(path, 200);
    QCOMPARE(thumb->size(), QSize(200, 150));
    QCOMPARE(home.filed(u"large"_s), QStringList{name});
    QCOMPARE(QImage(home.cache + u"/large/"_s + name).size(), QSize(256, 192));
    // 256 is served from the large entry, so opens stay at 2.
    QVERIFY(home.make(path, 256));
    QCOMPARE(home.opens.value(path), 2);
}

void TestThumbnailMaker::onlySharedPlacesGetFiled_data()
{
    // Each item is a folder path relative to the tree, a space, then its mode in octal.
    QTest::addColumn<QStringList>("folders"); // made in order, "name mode"
    // Empty keeps the tree's root as home; otherwise that subfolder becomes home.
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("filed");
    QTest::newRow("a folder others may enter")
        << QStringList{u"Pictures 755"_s} << QString() << true;
    // No folders: the picture sits directly in the home folder.
    QTest::newRow("the home folder itself, private as a whole")
        << QStringList{} << QString() << true;
    QTest::newRow("a private folder in the home")
        << QStringList{u"Private 700"_s} << QString() << false;
    QTest::newRow("an open folder inside a private one")
        << QStringList{u"Private 700"_s, u"Private/open 755"_s} << QString() << false;
    // Folders under the configured trash are not filed even when open.
    QTest::newRow("the trash") << QStringList{u"Trash 755"_s, u"Trash/files 755"_s} << QString()
                               << false;
    // A trash folder on another volume is recognised by its layout too.
    QTest::newRow("another volume's trash")
        << QStringList{u"media 755"_s, u"media/.Trash-1000 755"_s, u"media/.Trash-1000/files 755"_s}
        << QString() << false;
    QTest::newRow("the thumbnail folder itself")
        << QStringList{u"cache 700"_s, u"cache/thumbnails 700"_s, u"cache/thumbnails/normal 700"_s}
        << QString() << false;
    // With home moved to a subfolder, the rest of the tree is outside the home.
    QTest::newRow("outside the home, in a private folder")
        << QStringList{u"secret 700"_s} << u"home"_s << false;
    QTest::newRow("outside the home, in an open folder")
        << QStringList{u"srv 755"_s, u"srv/pictures 755"_s} << u"home"_s << true;
}

void TestThumbnailMaker::onlySharedPlacesGetFiled()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, home);
    QFETCH(bool, filed);
    SharingHome sharing;
    if (!home.isEmpty())
        sharing.options.shared.homeFolder = sharing.tree.folder(home);
    QString folder;
    for (const QString &made : folders) {
        // The last folder made holds the picture; the mode after the space is parsed in base 8.
        folder = made.section(u' ', 0, 0);
        sharing.folder(folder, made.section(u' ', 1, 1).toInt(nullptr, 8));
    }
    const QString path = writePicture(sharing.tree, folder + u"/photo.png"_s, QSize(40, 30), "png");
    // Making succeeds in every row; only whether an entry is filed differs.
    QVERIFY(sharing.make(path, 64));
    QCOMPARE(QFile::exists(sharing.cache + u"/normal/"_s + sharedName(path)), filed);
}

void TestThumbnailMaker::damagedPictureIsRecordedAsFailedOnce()
{
    SharingHome home;
    // A PNG whose header is whole and whose picture data is damaged.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(&buffer, "png"));
    }
    // The first byte after the "IDAT" type; inverting six bytes from there damages the compressed
    // data while the header chunk stays whole.
    const qsizetype data = png.indexOf("IDAT") + 4;
    for (qsizetype i = data; i < data + 6; ++i)
        png[i] = char(~png.at(i));
    const QString damaged = home.tree.file(u"Pictures/cut.png"_s, png);
    const QString text = home.tree.file(u"Pictures/notes.txt"_s, "just words\n");
    // It fails after a single open.
    QVERIFY(!home.make(damaged, 64));
    QCOMPARE(home.opens.value(damaged), 1);
    // Failures are recorded in a subfolder of "fail" named by the program.
    const QStringList failures =
        QDir(home.cache + u"/fail"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures.first().startsWith(u"velmora-"_s));
    const QString recorded =
        home.cache + u"/fail/"_s + failures.first() + u'/' + sharedName(damaged);
    // The record uses the same name as the shared entry would.
    QVERIFY(QFile::exists(recorded));
    QCOMPARE(modeOf(recorded), 0600);

    // Not decoded again while it stays as it is; changed, it is tried again.
    QVERIFY(!home.make(damaged, 64));
    QCOMPARE(home.opens.value(damaged), 1);
    // Access and modification times both move 10 seconds later, which no longer matches the
    // record.
    const timeval later[2] = {{mtimeOf(damaged) + 10, 0}, {mtimeOf(damaged) + 10, 0}};
    QCOMPARE(::utimes(QFile::encodeName(damaged).constData(), later), 0);
    QVERIFY(!home.make(damaged, 64));
    // The changed file is opened and decoded again.
    QCOMPARE(home.opens.value(damaged), 2);

    // What is no picture at all is not a failure to record.
    QVERIFY(!home.make(text, 64));
    QVERIFY(!QFile::exists(home.cache + u"/fail/"_s + failures.first() + u'/' + sharedName(text)));
}

// The entry an entry's rows describe: "link", "time" and "size" stand for the file's own
// values, anything else is taken as it is.
struct PlantedText
{
    // The chunk's key, such as "Thumb::URI".
    QByteArray key;
    // Either a literal value or one of "link", "time" and "size", which the test replaces with the
    // file's own values.
    QByteArray value;
    // Which kind of PNG text chunk carries the entry.
    PngText kind = PngText::Plain;
};
using PlantedTexts = QList<PlantedText>;
// Lets the list of these be used as a test data column.
Q_DECLARE_METATYPE(PlantedText)

void TestThumbnailMaker::plantedEntriesAreMadeAfresh_data()
{
    QTest::addColumn<PlantedTexts>("texts");
    // Raw chunks placed before the planted text entries.
    QTest::addColumn<QByteArray>("before"); // more chunks before the picture
    QTest::addColumn<QByteArray>("after");  // chunks after it
    QTest::addColumn<bool>("bomb");         // a picture that claims 7,000 x 7,000 grey pixels
    QTest::addColumn<bool>("fresh");
    // The file's link and time in plain text: an entry that should be accepted as fresh.
    const PlantedTexts version = {{"Thumb::URI", "link"}, {"Thumb::MTime", "time"}};
    QTest::newRow("link and time as plain text") << version << ""_ba
                                                 << ""_ba << false << true;
    // Compressed and international text forms of the link are accepted too.
    QTest::newRow("link compressed, as the toolkit writes long ones")
        << PlantedTexts{{"Thumb::URI", "link", PngText::Compressed}, {"Thumb::MTime", "time"}}
        << ""_ba
        << ""_ba << false << true;
    QTest::newRow("link as international text")
        << PlantedTexts{{"Thumb::URI", "link", PngText::InternationalCompressed},
                        {"Thumb::MTime", "time", PngText::International}}
        << ""_ba
        << ""_ba << false << true;
    // A Thumb::Size matching the file's size keeps the entry fresh.
    QTest::newRow("the file's size") << version + PlantedTexts{{"Thumb::Size", "size"}} << ""_ba
                                     << ""_ba << false << true;
    // Any other size marks the entry as stale.
    QTest::newRow("another size than the file's")
        << version + PlantedTexts{{"Thumb::Size", "1"}} << ""_ba
        << ""_ba << false << false;
    const QByteArray bomb = compressedTextBomb(20, 7'900'000);
    // Inflating text chunks ahead of the link must not be read through in full; the entry is
    // remade.
    QTest::newRow("comments inflating to 158 MB before the link")
        << version << bomb << ""_ba << false << false;
    QTest::newRow("comments inflating to 158 MB after the picture")
        << version << ""_ba << bomb << false << false;
    // The link followed by 8 MB of slashes, compressed. Reading it has to stop, and the entry is
    // remade.
    QTest::newRow("a link inflating past any link")
        << PlantedTexts{{"Thumb::URI", "link" + QByteArray(8'000'000, '/'), PngText::Compressed},
                        {"Thumb::MTime", "time"}}
        << ""_ba
        << ""_ba << false << false;
    // A thousand small text entries named Thumb::X-Note0 and upward.
    QByteArray many;
    for (int i = 0; i < 1000; ++i)
        many += pngTextChunk("Thumb::X-Note" + QByteArray::number(i), "n", PngText::Plain);
    QTest::newRow("a thousand text entries before the picture")
        << version << many << ""_ba << false << false;
    // A second, foreign link placed before the file's own makes the entry unacceptable.
    QTest::newRow("two links, the file's last")
        << PlantedTexts{{"Thumb::URI", "file:///elsewhere"}} + version << ""_ba
        << ""_ba << false << false;
    // Declares a picture too large to decode in place of the green 128 x 96 one.
    QTest::newRow("a picture claiming 7,000 x 7,000 grey pixels") << version << ""_ba
                                                                  << ""_ba << true << false;
}

// Another program's entry at the place of a file's thumbnail is used when it is whole and
// fresh; a damaged or planted one costs no more than a thumbnail, and a new one is made
// from the file and filed in its place.
void TestThumbnailMaker::plantedEntriesAreMadeAfresh()
{
    QFETCH(PlantedTexts, texts);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, bomb);
    QFETCH(bool, fresh);
    SharingHome home;
    const QString path =
        writePicture(home.tree, u"Pictures/photo one.png"_s, QSize(400, 300), "png", Qt::red);
    // Otherwise a green 128 x 96 entry, so using it shows as green in the result.
    QByteArray png = bomb ? blankPng(QSize(7000, 7000), PngColour::Grey, false) : QByteArray();
    if (!bomb) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage green(128, 96, QImage::Format_RGB32);
        green.fill(Qt::green);
        QVERIFY(green.save(&buffer, "png"));
    }
    QByteArray text;
    for (const PlantedText &planted : texts) {
        // "link" is replaced by the file's URI and any suffix after it is kept; "time" and "size"
        // become the file's own values.
        QByteArray value = planted.value;
        if (value.startsWith("link"))
            value.replace(0, 4, sharedThumbnailUri(path));
        else if (value == "time")
            value = QByteArray::number(mtimeOf(path));
        else if (value == "size")
            value = QByteArray::number(QFileInfo(path).size());
        text += pngTextChunk(planted.key, value, planted.kind);
    }
    // The extra chunks go before the text entries, and both sit ahead of the picture data; the
    // "after" chunks follow the picture.
    png = withPngChunks(withPngChunks(png, before + text), after, ChunkPlace::AfterPicture);
    const QString entry = home.cache + u"/normal/"_s + sharedName(path);
    QVERIFY(QDir().mkpath(home.cache + u"/normal"_s));
    // tree.file returns the path it wrote, which has to be the entry's place.
    QCOMPARE(home.tree.file(u"cache/thumbnails/normal/"_s + sharedName(path), png), entry);

    // Edge 64 reads from the normal-size entry.
    const auto thumb = home.make(path, 64);
    QVERIFY(thumb);
    const QRgb middle = thumb->pixel(thumb->width() / 2, thumb->height() / 2);
    // Green in the middle means the planted entry was used; red means the thumbnail was made from
    // the red file.
    QCOMPARE(qGreen(middle) > 200, fresh);
    QCOMPARE(qRed(middle) > 200, !fresh);
    // A fresh entry means the file is never opened.
    QCOMPARE(home.opens.value(path), fresh ? 0 : 1);
    if (!fresh) {
        // A rejected entry is replaced by a new, small one that reads back as valid.
        QVERIFY(QFileInfo(entry).size() < 64 * 1024);
        QVERIFY(readSharedThumbnail(home.fileSystem, home.cache, path, 64));
    }
}

void TestThumbnailMaker::filedThumbnailsAreValidForOtherPrograms_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("edge");
    // Links longer than 40 characters are the ones the toolkit's writer compresses.
    QTest::newRow("a long link, normal size")
        << u"Pictures/Holidays 2024/Kyoto, day three/temple garden.png"_s << 64;
    // Edge 200 files the entry in the large folder.
    QTest::newRow("a long link, large size")
        << u"Pictures/Holidays 2024/Kyoto, day three/temple garden.png"_s << 200;
    // Non-ASCII letters and reserved characters that have to be percent-encoded in the link.
    QTest::newRow("letters encoded in the link")
        << u"Pictures/été; #1 [draft] 100%/写真 (コピー).png"_s << 64;
}

// GIO, like the other readers of the desktop, looks for the link and the time only in
// plain text chunks, and remakes (and overwrites) any thumbnail it finds invalid.
void TestThumbnailMaker::filedThumbnailsAreValidForOtherPrograms()
{
    QFETCH(QString, name);
    QFETCH(int, edge);
    SharingHome home;
    // Where GIO looks: the thumbnail folder of the test's own cache folder.
    home.options.shared.cacheFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/thumbnails"_s;
    // The picture's parent folder, made open so the picture qualifies for filing.
    home.folder(name.section(u'/', 0, -2), 0755);
    const QString path = writePicture(home.tree, name, QSize(400, 300), "png", Qt::red);
    // nullopt means GIO could not be loaded, so the test is skipped.
    if (!gioFindsThumbnailValid(path))
        QSKIP("GIO is not there");
    // Before the program files anything, GIO finds no valid thumbnail.
    QCOMPARE(gioFindsThumbnailValid(path), false);
    QVERIFY(home.make(path, edge));
    // After filing, GIO accepts the entry, so the link and time it reads match the file.
    QCOMPARE(gioFindsThumbnailValid(path), true);
}

// Runs under a QGuiApplication rather than the core-only main used by the other test files here.
VEL_TEST_MAIN_WITH(QGuiApplication, TestThumbnailMaker)
#include "test_thumbnail_maker.moc"
