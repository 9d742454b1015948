// Thumbnails made from the files themselves and read from the desktop's shared folder.

#include "core/thumbnail_maker.h"
#include "platform/file_system.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>

#include <sys/stat.h>
#include <sys/types.h>

using namespace Core;
using namespace Qt::StringLiterals;

namespace {

QString writePicture(TestSupport::TempTree &tree, const QString &name, QSize size,
                     const QByteArray &format, QColor color = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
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
    const QByteArray uri = sharedThumbnailUri(path);
    QDir().mkpath(cache + u'/' + folder);
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png");
    QImage thumb(128, 96, QImage::Format_RGB32);
    thumb.fill(color);
    thumb.setText(u"Thumb::URI"_s, QString::fromUtf8(uri));
    thumb.setText(u"Thumb::MTime"_s, QString::number(mtime));
    QVERIFY(thumb.save(cache + u'/' + folder + u'/' + name, "png"));
}

qint64 mtimeOf(const QString &path)
{
    struct stat status
    {
    };
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim.tv_sec;
}

Platform::FileSystem *fileSystem()
{
    static const std::unique_ptr<Platform::FileSystem> local = Platform::makeLocalFileSystem();
    return local.get();
}

} // namespace

class TestThumbnailMaker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void picturesAreScaledToFit_data();
    void picturesAreScaledToFit();
    void allocationLimitRefusesHugePictures();
    void firstPdfPageIsRendered();
    void refusesWhatIsNoPicture_data();
    void refusesWhatIsNoPicture();
    void sharedThumbnailIsReadWhenFresh();
    void sharedUriEncodesLikeTheDesktop();
};

void TestThumbnailMaker::picturesAreScaledToFit_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("wide JPEG") << QSize(4000, 3000) << "jpeg"_ba << 128 << QSize(128, 96);
    QTest::newRow("tall PNG") << QSize(300, 600) << "png"_ba << 64 << QSize(32, 64);
    QTest::newRow("small picture keeps its size")
        << QSize(20, 10) << "png"_ba << 64 << QSize(20, 10);
}

void TestThumbnailMaker::picturesAreScaledToFit()
{
    QFETCH(QSize, source);
    QFETCH(QByteArray, format);
    QFETCH(int, edge);
    QFETCH(QSize, expected);
    TestSupport::TempTree tree;
    const QString path = writePicture(tree, u"picture"_s, source, format);
    const auto thumb = makeThumbnail(*fileSystem(), path, edge, {});
    QVERIFY2(thumb, qPrintable(thumb ? QString() : thumb.error().message));
    QCOMPARE(thumb->size(), expected);
    QVERIFY(qRed(thumb->pixel(thumb->width() / 2, thumb->height() / 2)) > 200);
}

void TestThumbnailMaker::allocationLimitRefusesHugePictures()
{
    TestSupport::TempTree tree;
    // 3000 x 3000 pixels take 36 MB once decoded; PNG cannot decode at a smaller size.
    const QString path = writePicture(tree, u"big.png"_s, QSize(3000, 3000), "png");
    ThumbnailOptions options;
    options.allocationLimitMegabytes = 8;
    QVERIFY(!makeThumbnail(*fileSystem(), path, 64, options));
    options.allocationLimitMegabytes = 64;
    QVERIFY(makeThumbnail(*fileSystem(), path, 64, options));
}

void TestThumbnailMaker::firstPdfPageIsRendered()
{
    TestSupport::TempTree tree;
    const QString path = tree.path(u"doc.pdf"_s);
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), Qt::blue);
        writer.newPage();
        painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), Qt::green);
    }
    const auto thumb = makeThumbnail(*fileSystem(), path, 256, {});
    QVERIFY2(thumb, qPrintable(thumb ? QString() : thumb.error().message));
    QCOMPARE(thumb->height(), 256); // A4 is taller than wide
    QVERIFY(qAbs(thumb->width() - 181) <= 1);
    const QRgb middle = thumb->pixel(thumb->width() / 2, thumb->height() / 2);
    QVERIFY(qBlue(middle) > 200 && qGreen(middle) < 60);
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
    QVERIFY(!makeThumbnail(*fileSystem(), path, 64, {}));
}

void TestThumbnailMaker::sharedThumbnailIsReadWhenFresh()
{
    TestSupport::TempTree tree;
    const QString cache = tree.folder(u"cache/thumbnails"_s);
    const QString path = writePicture(tree, u"photo one.png"_s, QSize(400, 300), "png", Qt::red);
    ThumbnailOptions options;
    options.sharedCacheFolder = cache;

    fileSharedThumbnail(cache, u"normal"_s, path, Qt::green, mtimeOf(path));
    auto thumb = makeThumbnail(*fileSystem(), path, 64, options);
    QVERIFY(thumb);
    QCOMPARE(thumb->size(), QSize(64, 48));
    QVERIFY(qGreen(thumb->pixel(10, 10)) > 200); // from the shared folder

    // Too small for the size asked: made from the file itself.
    thumb = makeThumbnail(*fileSystem(), path, 200, options);
    QVERIFY(thumb);
    QVERIFY(qRed(thumb->pixel(10, 10)) > 200);

    // Filed for an older version of the file: stale, so not used.
    fileSharedThumbnail(cache, u"large"_s, path, Qt::green, mtimeOf(path) - 60);
    thumb = makeThumbnail(*fileSystem(), path, 200, options);
    QVERIFY(thumb);
    QVERIFY(qRed(thumb->pixel(10, 10)) > 200);
    // Nothing was written into the shared folder.
    QCOMPARE(QDir(cache + u"/normal"_s).entryList(QDir::Files).size(), 1);
    QVERIFY(!QDir(cache + u"/fail"_s).exists());
}

void TestThumbnailMaker::sharedUriEncodesLikeTheDesktop()
{
    // The form GLib's g_filename_to_uri gives, which the desktop's thumbnailers use.
    QCOMPARE(sharedThumbnailUri(u"/tmp/a b;c?d#e&f=g+h,i@j:k$l!m'n(o)p*q~r_s-t.u%v[w]é"_s),
             "file:///tmp/a%20b%3Bc%3Fd%23e&f=g+h,i@j:k$l!m'n(o)p*q~r_s-t.u%25v%5Bw%5D%C3%A9"_ba);
}

VEL_TEST_MAIN_WITH(QGuiApplication, TestThumbnailMaker)
#include "test_thumbnail_maker.moc"
