// The contents reader: which files it reads and how, when a PDF counts as a scan, and
// that it never reads what is not a regular file of a sane size.

#include "tools/content_text_reader.h"
#include "tools/content_text_recognizer.h"

#include "content_fake_recognizer.h"
#include "content_fixture_files.h"

#include "platform/file_system.h"
#include "testsupport/fake_clock.h"
#include "testsupport/picture_bombs.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFile>
#include <QSize>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using TestSupport::PngColour;
using Tools::ContentsTextReader;
using Tools::RecognizedLine;

namespace {

struct Reader
{
    std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    FakeRecognizer recognizer{{{u"recognised"_s, 10}}};
    ContentsTextReader reader{{*fileSystem, recognizer}};
};

// A grey HEIC picture of the given size, when this libheif can encode one.
bool writeHeic(const QString &path, QSize size)
{
    QImage grey(size, QImage::Format_RGB888);
    grey.fill(QColor(128, 128, 128));
    return ContentFixture::writeHeic(path, grey);
}

// A small HEIC picture whose declared size (its "ispe" property) is patched to claim
// `declared` pixels.
QByteArray heicDeclaring(const TestSupport::TempTree &tree, QSize declared)
{
    const QString path = tree.path(u"small.heic"_s);
    if (!writeHeic(path, QSize(64, 64)))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    const qsizetype property = bytes.indexOf("ispe");
    if (property < 0)
        return {};
    // The box's type, then its version and flags, then width and height.
    qToBigEndian<quint32>(quint32(declared.width()), bytes.data() + property + 8);
    qToBigEndian<quint32>(quint32(declared.height()), bytes.data() + property + 12);
    return bytes;
}

qint64 pixelsOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

} // namespace

class TestContentTextReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void extensionsChooseTheReader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text as UTF-8")
            << u"a.txt"_s << "請求書\n2024/1/5"_ba << u"請求書\n2024/1/5"_s;
        QTest::newRow("extension in upper case") << u"notes.MD"_s << "# Title"_ba << u"# Title"_s;
        QTest::newRow("Shift-JIS log is not UTF-8")
            << u"x.log"_s << "\x90\xbf\x8b\x81\x8f\x91"_ba << QString();
        QTest::newRow("word processor file") << u"x.docx"_s << "PK\x03\x04"_ba << QString();
        QTest::newRow("no extension") << u"README"_s << "text"_ba << QString();
        QTest::newRow("image that is no image") << u"x.png"_s << "not a picture"_ba << QString();
    }
    void extensionsChooseTheReader()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        TestSupport::TempTree tree;
        Reader r;
        QCOMPARE(r.reader.text(tree.file(name, content)), expected);
        QVERIFY(r.recognizer.images().isEmpty());
    }

    void readableFiles()
    {
        for (const QString &name : {u"Scan.PDF"_s, u"a.heic"_s, u"b.yaml"_s, u"c.JPEG"_s})
            QVERIFY2(ContentsTextReader::isReadable(u"/x/"_s + name), qPrintable(name));
        for (const QString &name : {u"a.docx"_s, u"pdf"_s, u"b.webp"_s, u".pdf.zip"_s})
            QVERIFY2(!ContentsTextReader::isReadable(u"/x/"_s + name), qPrintable(name));
    }

    // Only the first two pages are read, each followed by a line feed, whatever the
    // extension's case.
    void pdfTextLayerOfTheFirstTwoPages()
    {
        TestSupport::TempTree tree;
        QStringList pages;
        for (int i = 1; i <= 30; ++i)
            pages << u"Chapter number %1 of the long document"_s.arg(i);
        const QString path = tree.path(u"Scan.PDF"_s);
        ContentFixture::writeTextPdf(path, pages);
        Reader r;
        const QString text = r.reader.text(path);
        QVERIFY2(text.contains(u"Chapter number 1 of"_s), qPrintable(text));
        QVERIFY(text.contains(u"Chapter number 2 of"_s));
        QVERIFY(!text.contains(u"Chapter number 3 of"_s));
        QVERIFY(text.endsWith(u'\n'));
        QVERIFY(r.recognizer.images().isEmpty());
    }

    // Fewer than 20 visible characters make a scan: its first page is rendered about
    // 1,600 points wide and recognised instead, even when recognition finds nothing.
    void scanThreshold_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<bool>("recognised");
        QTest::newRow("Page 1") << u"Page 1"_s << true;
        QTest::newRow("19 visible characters") << u"abcdefghi jklmnopqrs"_s << true;
        QTest::newRow("20 visible characters") << u"abcdefghij klmnopqrst"_s << false;
    }
    void scanThreshold()
    {
        QFETCH(QString, layer);
        QFETCH(bool, recognised);
        TestSupport::TempTree tree;
        const QString path = tree.path(u"s.pdf"_s);
        ContentFixture::writeTextPdf(path, {layer}, QPageSize(QSizeF(800, 1000), QPageSize::Point));
        Reader r;
        const QString text = r.reader.text(path);
        if (recognised) {
            QCOMPARE(text, u"recognised"_s);
            QCOMPARE(r.recognizer.images(), (QList<QSize>{QSize(1600, 2000)}));
            r.recognizer.setLines({});
            QCOMPARE(r.reader.text(path), QString());
        } else {
            QVERIFY(text.contains(layer));
            QVERIFY(r.recognizer.images().isEmpty());
        }
    }

    void renderScale_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<double>("scale");
        QTest::newRow("500 lowered to 3") << QSizeF(500, 700) << 3.0;
        QTest::newRow("1200 raised to 1.5") << QSizeF(1200, 1700) << 1.5;
        QTest::newRow("800") << QSizeF(800, 1100) << 2.0;
        QTest::newRow("1 point") << QSizeF(1, 1000) << 3.0;
        QTest::newRow("no width") << QSizeF(0, 0) << 3.0;
    }
    void renderScale()
    {
        QFETCH(QSizeF, page);
        QFETCH(double, scale);
        QCOMPARE(ContentsTextReader::renderScale(page), scale);
    }

    // However large a page claims to be, it is drawn within the recognition's pixels and
    // edge, as large as they allow.
    void renderScaleKeepsToTheBudget_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::newRow("14,400 points square") << QSizeF(14400, 14400);
        QTest::newRow("A0 poster") << QSizeF(2384, 3370);
        QTest::newRow("tall strip") << QSizeF(200, 14400);
        QTest::newRow("1 point by 14,400") << QSizeF(1, 14400);
    }
    void renderScaleKeepsToTheBudget()
    {
        QFETCH(QSizeF, page);
        const double scale = ContentsTextReader::renderScale(page);
        // The renderer rounds each side to the nearest pixel.
        const QSize pixels(qRound(page.width() * scale), qRound(page.height() * scale));
        QVERIFY2(pixelsOf(pixels) <= ContentsTextReader::recognitionPixels,
                 qPrintable(QString::number(pixelsOf(pixels))));
        QVERIFY(std::max(pixels.width(), pixels.height()) <= ContentsTextReader::recognitionEdge);
        QVERIFY(pixelsOf(pixels) > ContentsTextReader::recognitionPixels * 0.99 ||
                std::max(pixels.width(), pixels.height()) >
                    ContentsTextReader::recognitionEdge * 0.99);
    }

    // A scanned page far larger than paper reaches the recogniser within its pixels, in
    // the page's shape.
    void hugeScannedPageIsDrawnWithinTheBudget()
    {
        TestSupport::TempTree tree;
        const QString path = tree.path(u"poster.pdf"_s);
        ContentFixture::writeTextPdf(path, {u"Page 1"_s},
                                     QPageSize(QSizeF(4000, 4000), QPageSize::Point));
        Reader r;
        QCOMPARE(r.reader.text(path), u"recognised"_s);
        QCOMPARE(r.recognizer.images().size(), 1);
        const QSize drawn = r.recognizer.images().first();
        QVERIFY2(pixelsOf(drawn) <= ContentsTextReader::recognitionPixels,
                 qPrintable(u"%1 x %2"_s.arg(drawn.width()).arg(drawn.height())));
        QVERIFY(pixelsOf(drawn) > ContentsTextReader::recognitionPixels * 0.99);
        QCOMPARE(drawn.width(), drawn.height());
    }

    // Every way a picture is decoded for recognition keeps to the budget: a picture
    // larger than the recognition's pixels or edge is decoded at a size within them, in
    // its shape, and one whose decoding would take more than the picture memory (judged
    // from what the file declares) is not decoded at all.
    void hugePicturesAreDecodedWithinTheBudget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<bool>("decoded");
        const QSize square(7000, 7000), wide(65500, 300);
        QTest::newRow("PNG 7,000 x 7,000, read row by row")
            << u"a.png"_s << TestSupport::blankPng(square, PngColour::Rgb, false) << square << true;
        QTest::newRow("PNG 65,500 wide")
            << u"a.png"_s << TestSupport::blankPng(wide, PngColour::Rgb, false) << wide << true;
        QTest::newRow("grey PNG 7,000 x 7,000, read whole")
            << u"a.png"_s << TestSupport::blankPng(square, PngColour::Grey, false) << square
            << false;
        QTest::newRow("JPEG declaring 65,500 x 65,500")
            << u"a.jpg"_s << TestSupport::jpegDeclaring(QSize(65500, 65500), false)
            << QSize(65500, 65500) << false;
        TestSupport::TempTree scratch;
        const QByteArray heic = heicDeclaring(scratch, QSize(20000, 20000));
        if (!heic.isEmpty())
            QTest::newRow("HEIC declaring 20,000 x 20,000")
                << u"a.heic"_s << heic << QSize(20000, 20000) << false;
    }
    void hugePicturesAreDecodedWithinTheBudget()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, declared);
        QFETCH(bool, decoded);
        TestSupport::TempTree tree;
        Reader r;
        QCOMPARE(r.reader.text(tree.file(name, bytes)), decoded ? u"recognised"_s : QString());
        const QList<QSize> images = r.recognizer.images();
        QCOMPARE(images.size(), decoded ? 1 : 0);
        if (!decoded)
            return;
        const QSize size = images.first();
        QVERIFY(pixelsOf(size) <= ContentsTextReader::recognitionPixels);
        QVERIFY(std::max(size.width(), size.height()) <= ContentsTextReader::recognitionEdge);
        QVERIFY(qAbs(double(size.width()) / size.height() -
                     double(declared.width()) / declared.height()) <
                0.01 * double(declared.width()) / declared.height());
    }

    // A file whose reading passes the time limit gives nothing, whatever it had given by
    // then: it is taken for unreadable.
    void fileReadPastTheLimitGivesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("text") << u"a.txt"_s;
        QTest::newRow("picture") << u"a.png"_s;
        QTest::newRow("PDF with a text layer") << u"a.pdf"_s;
        QTest::newRow("scanned PDF") << u"scan.pdf"_s;
    }
    void fileReadPastTheLimitGivesNothing()
    {
        QFETCH(QString, name);
        TestSupport::TempTree tree;
        const QString path = tree.path(name);
        if (name == u"a.txt"_s)
            tree.file(name, "Invoice\n2024/1/5");
        else if (name == u"a.png"_s)
            QVERIFY(ContentFixture::printedText({u"Invoice"_s}).save(path));
        else
            ContentFixture::writeTextPdf(
                path, {name == u"a.pdf"_s ? u"Invoice of the fifth of January"_s : u"Page 1"_s});
        TestSupport::FakeClock clock;
        auto fileSystem = Platform::makeLocalFileSystem();
        FakeRecognizer recognizer{{{u"recognised"_s, 10}}};
        const ContentsTextReader reader({*fileSystem, recognizer, [&] { return clock.now(); }});
        QVERIFY(!reader.text(path).isEmpty());
        // Time passes the limit with the first look at the clock after the start.
        int looks = 0;
        const ContentsTextReader late({*fileSystem, recognizer, [&] {
                                           if (looks++ == 1)
                                               clock.advance(ContentsTextReader::readingTimeLimit);
                                           return clock.now();
                                       }});
        QCOMPARE(late.text(path), QString());
    }

    // The engine is stopped when the file's time is up, not left to read the page to
    // its end: here every look at the clock takes a tenth of the limit, and the engine
    // (which looks once a line) has far more lines to read than ten.
    void recognitionStopsAtTheDeadline()
    {
        TestSupport::TempTree tree;
        const QString path = tree.path(u"page.png"_s);
        QStringList lines;
        for (int i = 0; i < 24; ++i)
            lines << u"Invoice for March number %1"_s.arg(i);
        QVERIFY(ContentFixture::printedText(lines, 1000, 24).save(path));
        auto fileSystem = Platform::makeLocalFileSystem();
        auto recognizer = Tools::makeTesseractRecognizer();
        TestSupport::FakeClock clock;
        int looks = 0;
        const ContentsTextReader reader({*fileSystem, *recognizer, [&] {
                                             ++looks;
                                             clock.advance(ContentsTextReader::readingTimeLimit /
                                                           10);
                                             return clock.now();
                                         }});
        QCOMPARE(reader.text(path), QString());
        // The start, ten lines, and the look that finds the time up.
        QVERIFY2(looks <= 13, qPrintable(QString::number(looks)));
    }

    void linesTopToBottomKeepingOrderAtOneHeight()
    {
        QCOMPARE(ContentsTextReader::joinedLines(
                     {{u"c"_s, 30}, {u"a"_s, 10}, {u"right"_s, 20}, {u"left"_s, 20}}),
                 u"a\nright\nleft\nc"_s);
        QCOMPARE(ContentsTextReader::joinedLines({}), QString());
    }

    void pictureWithoutText()
    {
        TestSupport::TempTree tree;
        const QString path = tree.path(u"photo.png"_s);
        QImage photo(300, 200, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QVERIFY(photo.save(path));
        Reader r;
        r.recognizer.setLines({});
        QCOMPARE(r.reader.text(path), QString());
        QCOMPARE(r.recognizer.images(), (QList<QSize>{QSize(300, 200)}));
    }

    // A HEIC photo is decoded through libheif and recognised like any picture.
    void heicPhoto()
    {
        TestSupport::TempTree tree;
        const QString path = tree.path(u"photo.heic"_s);
        if (!writeHeic(path, QSize(320, 240)))
            QSKIP("libheif has no HEVC encoder here to make the photo with");
        Reader r;
        QCOMPARE(r.reader.text(path), u"recognised"_s);
        QCOMPARE(r.recognizer.images(), (QList<QSize>{QSize(320, 240)}));
    }

    // A FIFO named like a text file is never opened (opening it would wait for a
    // writer for ever), and a file above 64 MiB reads as empty.
    void onlyRegularFilesOfSaneSize()
    {
        TestSupport::TempTree tree;
        const QString fifo = tree.path(u"pipe.txt"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString big = tree.file(u"big.txt"_s, "x");
        QVERIFY(QFile::resize(big, 64 * 1024 * 1024 + 1));
        const QString bigPdf = tree.file(u"big.pdf"_s, "%PDF-1.4\n");
        QVERIFY(QFile::resize(bigPdf, 64 * 1024 * 1024 + 1));
        const QString fine = tree.file(u"fine.txt"_s, "fine");
        Reader r;
        QCOMPARE(r.reader.text(fifo), QString());
        QCOMPARE(r.reader.text(big), QString());
        QCOMPARE(r.reader.text(bigPdf), QString());
        QCOMPARE(r.reader.text(tree.symlink(u"link.txt"_s, fine)), u"fine"_s);
        QCOMPARE(r.reader.text(tree.path(u"missing.txt"_s)), QString());
    }

    // A long text gives only its beginning, where the date and the title are looked for:
    // a text file of tens of megabytes must not become gigabytes of search. The cut falls
    // between characters, even when the read stops inside one's bytes.
    void longTextGivesItsBeginning_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("ASCII") << u"2024/1/5 Invoice\n"_s;
        QTest::newRow("Japanese, three bytes a character") << u"令和6年 請求書\n"_s;
        QTest::newRow("four bytes a character") << u"\U0001F4C4 文書\n"_s;
    }
    void longTextGivesItsBeginning()
    {
        QFETCH(QString, unit);
        TestSupport::TempTree tree;
        const QString whole = unit.repeated(2 * ContentsTextReader::longestText / unit.size() + 7);
        Reader r;
        const QString text = r.reader.text(tree.file(u"long.log"_s, whole.toUtf8()));
        QVERIFY(text.size() <= ContentsTextReader::longestText);
        QVERIFY(text.size() > ContentsTextReader::longestText - 2);
        QVERIFY(whole.startsWith(text));
        QVERIFY(!text.back().isHighSurrogate());
    }

    // The real engine reads a photographed page of Japanese and English.
    void realRecognitionOfAGeneratedPage()
    {
        TestSupport::TempTree tree;
        const QString path = tree.path(u"page.png"_s);
        QVERIFY(
            ContentFixture::printedText({u"請求書"_s, u"2024年4月1日"_s, u"Invoice for March"_s})
                .save(path));
        auto fileSystem = Platform::makeLocalFileSystem();
        auto recognizer = Tools::makeTesseractRecognizer();
        const ContentsTextReader reader({*fileSystem, *recognizer});
        const QString text = reader.text(path);
        QVERIFY2(text.contains(u"Invoice for March"_s), qPrintable(text));
        QVERIFY2(text.contains(u"2024"_s), qPrintable(text));
        QVERIFY2(text.indexOf(u"2024"_s) < text.indexOf(u"Invoice"_s), qPrintable(text));
    }
};

VEL_TEST_MAIN(TestContentTextReader)
#include "test_content_text_reader.moc"
