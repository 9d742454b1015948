// What the contents helper does with a file's bytes: which pages of a PDF it reads, when
// a PDF counts as a scan, and that every page and picture reaches the recogniser within
// the budget of pixels and memory. The recogniser is a fake here.

#include "contents_extraction.h"

#include "content_fake_recognizer.h"
#include "content_fixture_files.h"

#include "testsupport/picture_bombs.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QBuffer>
#include <QFile>
#include <QSize>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using TestSupport::PngColour;
namespace Contents = Tools::Contents;

namespace {

const QList<Contents::RecognizedLine> recognisedLines = {{u"recognised"_s, 10}};

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    QByteArray bytes = bytesOf(path);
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

class TestContentsExtraction : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Only the first two pages are read, each followed by one line feed (no blank line
    // between them).
    void pdfTextLayerOfTheFirstTwoPages()
    {
        TestSupport::TempTree tree;
        QStringList pages;
        for (int i = 1; i <= 30; ++i)
            pages << u"Chapter number %1\nof the long document"_s.arg(i);
        const QString path = tree.path(u"long.pdf"_s);
        ContentFixture::writeTextPdf(path, pages);
        FakeRecognizer recognizer(recognisedLines);
        const QString text = Contents::extractText(bytesOf(path), u"pdf"_s, recognizer);
        QCOMPARE(text, u"Chapter number 1\nof the long document\n"
                       u"Chapter number 2\nof the long document\n"_s);
        QVERIFY(recognizer.images().isEmpty());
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
        FakeRecognizer recognizer(recognisedLines);
        const QString text = Contents::extractText(bytesOf(path), u"pdf"_s, recognizer);
        if (recognised) {
            QCOMPARE(text, u"recognised"_s);
            QCOMPARE(recognizer.images(), (QList<QSize>{QSize(1600, 2000)}));
            recognizer.setLines({});
            QCOMPARE(Contents::extractText(bytesOf(path), u"pdf"_s, recognizer), QString());
        } else {
            QVERIFY(text.contains(layer));
            QVERIFY(recognizer.images().isEmpty());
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
        QCOMPARE(Contents::renderScale(page), scale);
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
        const double scale = Contents::renderScale(page);
        // The renderer rounds each side to the nearest pixel.
        const QSize pixels(qRound(page.width() * scale), qRound(page.height() * scale));
        QVERIFY2(pixelsOf(pixels) <= Contents::recognitionPixels,
                 qPrintable(QString::number(pixelsOf(pixels))));
        QVERIFY(std::max(pixels.width(), pixels.height()) <= Contents::recognitionEdge);
        QVERIFY(pixelsOf(pixels) > Contents::recognitionPixels * 0.99 ||
                std::max(pixels.width(), pixels.height()) > Contents::recognitionEdge * 0.99);
    }

    // A scanned page far larger than paper reaches the recogniser within its pixels, in
    // the page's shape.
    void hugeScannedPageIsDrawnWithinTheBudget()
    {
        TestSupport::TempTree tree;
        const QString path = tree.path(u"poster.pdf"_s);
        ContentFixture::writeTextPdf(path, {u"Page 1"_s},
                                     QPageSize(QSizeF(4000, 4000), QPageSize::Point));
        FakeRecognizer recognizer(recognisedLines);
        QCOMPARE(Contents::extractText(bytesOf(path), u"pdf"_s, recognizer), u"recognised"_s);
        QCOMPARE(recognizer.images().size(), 1);
        const QSize drawn = recognizer.images().first();
        QVERIFY2(pixelsOf(drawn) <= Contents::recognitionPixels,
                 qPrintable(u"%1 x %2"_s.arg(drawn.width()).arg(drawn.height())));
        QVERIFY(pixelsOf(drawn) > Contents::recognitionPixels * 0.99);
        QCOMPARE(drawn.width(), drawn.height());
    }

    // Every way a picture is decoded for recognition keeps to the budget: a picture
    // larger than the recognition's pixels or edge is decoded at a size within them, in
    // its shape, and one whose decoding would take more than the picture memory (judged
    // from what the file declares) is not decoded at all.
    void hugePicturesAreDecodedWithinTheBudget_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<bool>("decoded");
        const QSize square(7000, 7000), wide(65500, 300);
        QTest::newRow("PNG 7,000 x 7,000, read row by row")
            << u"png"_s << TestSupport::blankPng(square, PngColour::Rgb, false) << square << true;
        QTest::newRow("PNG 65,500 wide")
            << u"png"_s << TestSupport::blankPng(wide, PngColour::Rgb, false) << wide << true;
        QTest::newRow("grey PNG 7,000 x 7,000, read whole")
            << u"png"_s << TestSupport::blankPng(square, PngColour::Grey, false) << square << false;
        QTest::newRow("JPEG declaring 65,500 x 65,500")
            << u"jpg"_s << TestSupport::jpegDeclaring(QSize(65500, 65500), false)
            << QSize(65500, 65500) << false;
        QTest::newRow("picture that is no picture")
            << u"png"_s << "not a picture"_ba << QSize() << false;
        TestSupport::TempTree scratch;
        const QByteArray heic = heicDeclaring(scratch, QSize(20000, 20000));
        if (!heic.isEmpty())
            QTest::newRow("HEIC declaring 20,000 x 20,000")
                << u"heic"_s << heic << QSize(20000, 20000) << false;
    }
    void hugePicturesAreDecodedWithinTheBudget()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, declared);
        QFETCH(bool, decoded);
        FakeRecognizer recognizer(recognisedLines);
        QCOMPARE(Contents::extractText(bytes, extension, recognizer),
                 decoded ? u"recognised"_s : QString());
        const QList<QSize> images = recognizer.images();
        QCOMPARE(images.size(), decoded ? 1 : 0);
        if (!decoded)
            return;
        const QSize size = images.first();
        QVERIFY(pixelsOf(size) <= Contents::recognitionPixels);
        QVERIFY(std::max(size.width(), size.height()) <= Contents::recognitionEdge);
        QVERIFY(qAbs(double(size.width()) / size.height() -
                     double(declared.width()) / declared.height()) <
                0.01 * double(declared.width()) / declared.height());
    }

    // Characters are counted as a reader sees them: a kana with its voicing mark written
    // apart, or an emoji of two UTF-16 units, is one character.
    void textLayerCountsCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("layer");
        const QString decomposedGa = u"\u304B\u3099"_s;
        QTest::newRow("19 letters and spaces") << u"abcdefghi jklmnopqrs\n"_s << false;
        QTest::newRow("20 letters") << u"abcdefghij\nklmnopqrst"_s << true;
        QTest::newRow("ten decomposed ga") << decomposedGa.repeated(10) << false;
        QTest::newRow("twenty decomposed ga") << decomposedGa.repeated(20) << true;
        QTest::newRow("ten emoji") << u"\U0001F4C4"_s.repeated(10) << false;
        QTest::newRow("ideographic spaces") << u"\u3000"_s.repeated(30) << false;
    }
    void textLayerCountsCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, layer);
        QCOMPARE(Contents::hasEnoughText(text), layer);
    }

    // Japanese spaced out letter by letter is joined up; the spaces between words stay,
    // in Japanese as beside Latin text and numbers.
    void spacesBetweenWordsStay_data()
    {
        QTest::addColumn<QString>("recognised");
        QTest::addColumn<QString>("text");
        QTest::newRow("spaced out") << u"請 求 書"_s << u"請求書"_s;
        QTest::newRow("between words")
            << u"有限会社テスト商会 御中"_s << u"有限会社テスト商会 御中"_s;
        QTest::newRow("a word of one character") << u"山田 太郎 様"_s << u"山田 太郎 様"_s;
        QTest::newRow("beside a number") << u"第 1 回"_s << u"第 1 回"_s;
        QTest::newRow("Latin") << u"Invoice for March"_s << u"Invoice for March"_s;
    }
    void spacesBetweenWordsStay()
    {
        QFETCH(QString, recognised);
        QFETCH(QString, text);
        QCOMPARE(Contents::joinedLines({{recognised, 0}}), text);
    }

    void linesTopToBottomKeepingOrderAtOneHeight()
    {
        QCOMPARE(
            Contents::joinedLines({{u"c"_s, 30}, {u"a"_s, 10}, {u"right"_s, 20}, {u"left"_s, 20}}),
            u"a\nright\nleft\nc"_s);
        QCOMPARE(Contents::joinedLines({}), QString());
    }

    void pictureWithoutText()
    {
        QImage photo(300, 200, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && photo.save(&buffer, "png"));
        FakeRecognizer recognizer;
        QCOMPARE(Contents::extractText(png, u"png"_s, recognizer), QString());
        QCOMPARE(recognizer.images(), (QList<QSize>{QSize(300, 200)}));
    }

    // A HEIC photo is decoded through libheif and recognised like any picture.
    void heicPhoto()
    {
        TestSupport::TempTree tree;
        const QString path = tree.path(u"photo.heic"_s);
        if (!writeHeic(path, QSize(320, 240)))
            QSKIP("libheif has no HEVC encoder here to make the photo with");
        FakeRecognizer recognizer(recognisedLines);
        QCOMPARE(Contents::extractText(bytesOf(path), u"heic"_s, recognizer), u"recognised"_s);
        QCOMPARE(recognizer.images(), (QList<QSize>{QSize(320, 240)}));
    }
};

VEL_TEST_MAIN(TestContentsExtraction)
#include "test_contents_extraction.moc"
