/*
 * Tests the readers of media length, image pixel size and EXIF, and the small text formatters
 * built on them. Each reader is given a FakeFileSystem and a path in a temporary tree. Every
 * failure, from a missing file, a pipe, a refused open or a failed read to a damaged or hostile
 * file, must come back as no value or an empty list rather than as a hang or a crash. The helpers
 * build test files byte by byte: a PCM WAV, a JPEG whose EXIF is made with libexif, and the same
 * TIFF EXIF block wrapped as a bare TIFF, a PNG eXIf chunk, a WebP EXIF chunk and a HEIC item, so
 * each format must yield the same three rows.
 */
#include "core/file_metadata.h"

#include "platform/fake_file_system.h"
#include "testsupport/picture_bombs.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <libexif/exif-data.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

using namespace Core;

namespace {

// A PCM WAV file of the given length: 8000 samples a second, one channel, 16 bits.
QByteArray wav(int samples)
{
    // Writes v as four little-endian bytes, the order RIFF sizes and fields use.
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // Two bytes a sample: 16000 samples give 32000 data bytes and, at 8000 samples a second, two
    // seconds.
    const quint32 dataSize = quint32(samples) * 2;
    // The RIFF size counts everything after its own field, the 36 header bytes plus the data;
    // after "fmt " come PCM format 1, one channel, 8000 Hz, 16000 bytes a second, 2-byte frames
    // and 16 bits.
    return QByteArray("RIFF") + le32(36 + dataSize) + "WAVE" + "fmt " + le32(16) + le16(1) +
           le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(dataSize) +
           QByteArray(int(dataSize), '\0');
}

ExifEntry *addEntry(ExifData *data, ExifIfd ifd, ExifTag tag, ExifFormat format,
                    unsigned components)
{
    ExifMem *mem = exif_mem_new_default();
    ExifEntry *entry = exif_entry_new_mem(mem);
    // Room for components values of the format's size; one RATIONAL, for example, is 8 bytes.
    entry->size = exif_format_get_size(format) * components;
    entry->data = static_cast<unsigned char *>(exif_mem_alloc(mem, entry->size));
    entry->tag = tag;
    entry->format = format;
    entry->components = components;
    exif_content_add_entry(data->ifd[ifd], entry);
    // The IFD now holds the entry, so dropping this reference and the allocator's leaves the entry
    // owned by data, and the returned pointer lives as long as data.
    exif_entry_unref(entry);
    exif_mem_unref(mem);
    return entry;
}

void setText(ExifData *data, ExifIfd ifd, ExifTag tag, const QByteArray &text)
{
    // One extra component holds the terminating NUL of an ASCII entry; constData supplies that
    // NUL, so the memcpy copies size + 1 bytes.
    ExifEntry *entry = addEntry(data, ifd, tag, EXIF_FORMAT_ASCII, unsigned(text.size() + 1));
    memcpy(entry->data, text.constData(), size_t(text.size() + 1));
}

void setRational(ExifData *data, ExifTag tag, ExifRational value)
{
    // Written in the byte order set on data, which is Intel in jpegWithExif.
    exif_set_rational(addEntry(data, EXIF_IFD_EXIF, tag, EXIF_FORMAT_RATIONAL, 1)->data,
                      exif_data_get_byte_order(data), value);
}

// A small JPEG carrying an EXIF segment with the given camera and exposure values.
QByteArray jpegWithExif(const QByteArray &make, const QByteArray &model, ExifRational fNumber)
{
    ExifData *data = exif_data_new();
    // The byte order must be set before any value is written, because setRational reads it back
    // from data.
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    setText(data, EXIF_IFD_0, EXIF_TAG_MAKE, make);
    setText(data, EXIF_IFD_0, EXIF_TAG_MODEL, model);
    setText(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2024:05:01 10:20:30");
    setRational(data, EXIF_TAG_FNUMBER, fNumber);
    setRational(data, EXIF_TAG_EXPOSURE_TIME, {1, 250});
    setRational(data, EXIF_TAG_FOCAL_LENGTH, {50, 1});
    ExifEntry *iso =
        addEntry(data, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, EXIF_FORMAT_SHORT, 1);
    exif_set_short(iso->data, EXIF_BYTE_ORDER_INTEL, 100);
    unsigned char *bytes = nullptr;
    unsigned length = 0;
    exif_data_save_data(data, &bytes, &length);
    const QByteArray segment(reinterpret_cast<const char *>(bytes), int(length));
    // exif_data_save_data hands back malloc'ed bytes, and segment has already copied them, so they
    // are freed here.
    free(bytes);
    exif_data_unref(data);

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // An 8 × 6 picture is enough for a valid JPEG to host the segment.
    QImage(8, 6, QImage::Format_RGB32).save(&buffer, "JPEG");
    QByteArray app1("\xFF\xE1");
    // The APP1 length is big-endian and counts its own two bytes as well as the segment.
    app1 += char((segment.size() + 2) >> 8);
    app1 += char((segment.size() + 2) & 0xFF);
    // APP1 goes right after the two-byte SOI marker, ahead of the encoder's own segments.
    return jpeg.left(2) + app1 + segment + jpeg.mid(2);
}

// The TIFF block of the EXIF segment above: what TIFF files are made of, and what PNG
// and WebP files carry in a chunk of their own.
QByteArray exifTiffBlock()
{
    const QByteArray jpeg = jpegWithExif("Canon", "Canon EOS R5", {28, 10});
    // The saved segment begins with the six-byte Exif header, and the TIFF block follows it.
    const qsizetype start = jpeg.indexOf(QByteArray("Exif\0\0", 6)) + 6;
    // Bytes 4 and 5 are the APP1 length placed by jpegWithExif; taking off its own two bytes and
    // the six-byte header leaves the TIFF length, so a length field of 300 gives 292.
    const qsizetype length = ((uchar(jpeg[4]) << 8) | uchar(jpeg[5])) - 2 - 6;
    return jpeg.mid(start, length);
}

quint32 pngCrc(const QByteArray &bytes)
{
    // A bit-by-bit CRC-32 as PNG chunks use it: start from all ones, shift right and fold in the
    // polynomial when the low bit is set, then invert at the end.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray out;
    // Most significant byte first, as PNG stores chunk lengths and CRCs.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(value >> shift);
    return out;
}

// bytes lets the 24-bit canvas fields of WebP take three bytes.
QByteArray littleEndian(quint32 value, int bytes = 4)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char(value >> (8 * i));
    return out;
}

QByteArray encoded(const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage image(8, 6, QImage::Format_RGB32);
    // Filling gives fixed pixel content, since a new QImage holds uninitialised data.
    image.fill(Qt::gray);
    image.save(&buffer, format);
    return bytes;
}

// A PNG with an eXIf chunk right after its header chunk.
QByteArray pngWithExif()
{
    const QByteArray png = encoded("PNG");
    const QByteArray tiff = exifTiffBlock();
    const QByteArray typed = "eXIf" + tiff;
    // The length field counts only the data, while the CRC covers the type and the data but not
    // the length.
    const QByteArray chunk = bigEndian(quint32(tiff.size())) + typed + bigEndian(pngCrc(typed));
    // An 8-byte signature, then IHDR with a 4-byte length, 4-byte type, 13 data bytes and 4-byte
    // CRC: 33 bytes, after which the new chunk is spliced in.
    const qsizetype afterHeader = 8 + 8 + 13 + 4;
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}

// An extended WebP: the encoded picture behind a VP8X chunk that announces EXIF, and
// the EXIF chunk after it.
QByteArray webpWithExif()
{
    const QByteArray simple = encoded("WEBP");
    // Without WebP support there is no RIFF file, and the empty result fails the test's non-empty
    // check.
    if (!simple.startsWith("RIFF"))
        return {};
    // Skips the 12-byte RIFF header ("RIFF", size, "WEBP") and keeps the picture chunk.
    const QByteArray picture = simple.mid(12);
    // VP8X carries 10 payload bytes: the flags, three reserved bytes, then the canvas width and
    // height minus one in 24 bits each, 7 and 5 for the 8 × 6 picture.
    QByteArray vp8x = "VP8X" + littleEndian(10) + char(0x08) + QByteArray(3, 0) +
                      littleEndian(8 - 1, 3) + littleEndian(6 - 1, 3);
    QByteArray exif = "EXIF" + littleEndian(quint32(exifTiffBlock().size())) + exifTiffBlock();
    // RIFF chunks are padded to an even length, while the size field keeps the unpadded count.
    if (exif.size() % 2)
        exif += char(0);
    const QByteArray body = "WEBP" + vp8x + picture + exif;
    // The RIFF size counts everything after its own field, starting with "WEBP".
    return "RIFF" + littleEndian(quint32(body.size())) + body;
}

// A small HEIC photo, encoded with libheif, carrying the EXIF block above; empty where
// libheif has no HEVC encoder.
QByteArray heicWithExif()
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    heif_image_handle *handle = nullptr;
    QByteArray file;
    // A single release path for every handle taken so far, used both on the early return and at
    // the normal end.
    const auto cleanUp = [&] {
        heif_image_handle_release(handle);
        heif_image_release(image);
        heif_encoder_release(encoder);
        heif_context_free(context);
    };
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code !=
            heif_error_Ok ||
        heif_image_create(64, 64, heif_colorspace_YCbCr, heif_chroma_420, &image).code !=
            heif_error_Ok) {
        cleanUp();
        return {};
    }
    for (const heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr}) {
        // 4:2:0 chroma planes are half the luma size each way, 32 for 64.
        const int side = channel == heif_channel_Y ? 64 : 32;
        heif_image_add_plane(image, channel, side, side, 8);
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, channel, &stride);
        for (int y = 0; y < side; ++y)
            std::fill_n(plane + y * stride, side, uint8_t(channel == heif_channel_Y ? 2 * y : 128));
    }
    heif_encoder_set_logging_level(encoder, 0);
    const QByteArray exif = exifTiffBlock();
    // EXIF is attached to the encoded image's handle, so the encoding must succeed first.
    if (heif_context_encode_image(context, image, encoder, nullptr, &handle).code ==
            heif_error_Ok &&
        heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size())).code ==
            heif_error_Ok) {
        heif_writer writer{};
        writer.writer_api_version = 1;
        // The writer appends each piece to the QByteArray passed as its user data.
        writer.write = [](heif_context *, const void *data, size_t size, void *into) {
            static_cast<QByteArray *>(into)->append(static_cast<const char *>(data),
                                                    qsizetype(size));
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
        };
        // A failed write leaves no partial file, so the empty result is caught by the test's
        // non-empty check.
        if (heif_context_write(context, &writer, &file).code != heif_error_Ok)
            file.clear();
    }
    cleanUp();
    return file;
}

} // namespace

class TestFileMetadata : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void durationTexts_data();
    void durationTexts();
    void mediaDurationOfRegularFilesOnly();
    void pixelSizeFromTheHeader();
    void exifRowsFromAPhotograph();
    void exifOfOtherImageFormats_data();
    void exifOfOtherImageFormats();
    void aFileThatCannotBeOpenedTellsNothing();
    void exposureLines_data();
    void exposureLines();
    void displayNamesCacheEmptiesWhenFull();
};

void TestFileMetadata::durationTexts_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // Seconds round to the nearest whole one before formatting: 59.6 becomes 60, shown as 1:00,
    // and 3599.4 stays below the hour at 59:59.
    QTest::newRow("59.6 s") << 59.6 << QStringLiteral("1:00");
    QTest::newRow("3 min 5 s") << 185.0 << QStringLiteral("3:05");
    QTest::newRow("3599.4 s") << 3599.4 << QStringLiteral("59:59");
    // From 3600 seconds on, hours are shown and the minutes take two digits.
    QTest::newRow("one hour") << 3600.0 << QStringLiteral("1:00:00");
    QTest::newRow("1:02:03") << 3723.0 << QStringLiteral("1:02:03");
    QTest::newRow("half rounds up") << 0.5 << QStringLiteral("0:01");
}

void TestFileMetadata::durationTexts()
{
    QFETCH(double, seconds);
    QTEST(durationText(seconds), "text");
}

void TestFileMetadata::mediaDurationOfRegularFilesOnly()
{
    TestSupport::TempTree tree;
    Platform::FakeFileSystem files;
    const std::optional<double> twoSeconds =
        mediaDuration(files, tree.file(QStringLiteral("tone.wav"), wav(16000)));
    QVERIFY(twoSeconds.has_value());
    QVERIFY(qAbs(*twoSeconds - 2.0) < 0.01);
    QVERIFY(!mediaDuration(files, tree.file(QStringLiteral("notes.txt"), "just some text\n")));
    // A header with no samples gives no duration rather than zero.
    QVERIFY(!mediaDuration(files, tree.file(QStringLiteral("empty.wav"), wav(0))));
    QVERIFY(!mediaDuration(files, tree.path(QStringLiteral("missing.mp3"))));
    const QString fifo = tree.path(QStringLiteral("pipe.wav"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(!mediaDuration(files, fifo)); // returns at once instead of waiting for a writer
    QVERIFY(!imagePixelSize(files, fifo));
    // The module reads through the file system: a disk that fails is no duration.
    const QString failing = tree.file(QStringLiteral("failing.wav"), wav(16000));
    // The fake file system makes reads of this path fail with EIO, although the file itself is
    // sound.
    files.failCall(Platform::FileSystemCall::ReadFile, failing, EIO);
    QVERIFY(!mediaDuration(files, failing));
}

void TestFileMetadata::pixelSizeFromTheHeader()
{
    TestSupport::TempTree tree;
    Platform::FakeFileSystem files;
    const QString png = tree.path(QStringLiteral("image.png"));
    QVERIFY(QImage(30, 20, QImage::Format_ARGB32).save(png));
    QCOMPARE(imagePixelSize(files, png), std::optional(QSize(30, 20)));
    // The text form puts a multiplication sign between width and height.
    QCOMPARE(imagePixelSizeText(files, png), std::optional(QStringLiteral("30 × 20 px")));
    // A PNG without EXIF gives an empty summary.
    QVERIFY(exifSummary(files, png).isEmpty());
    // A .png name with no picture inside gives no size.
    QVERIFY(!imagePixelSizeText(files, tree.file(QStringLiteral("fake.png"), "not an image")));
    // The toolkit would inflate and copy every text entry to tell the size: 158 MB here.
    const QByteArray bomb = TestSupport::withPngChunks(
        TestSupport::blankPng(QSize(30, 20), TestSupport::PngColour::Rgb, false),
        TestSupport::compressedTextBomb(20, 7'900'000));
    // The reader must refuse this file rather than decode it, so no size comes back.
    QVERIFY(!imagePixelSize(files, tree.file(QStringLiteral("planted.png"), bomb)));
}

void TestFileMetadata::exifRowsFromAPhotograph()
{
    TestSupport::TempTree tree;
    Platform::FakeFileSystem files;
    const QString photo =
        tree.file(QStringLiteral("a.jpg"), jpegWithExif("Canon", "Canon EOS R5", {28, 10}));
    QCOMPARE(exifSummary(files, photo),
             (QList<ExifRow>{
                 {QStringLiteral("Camera"), QStringLiteral("Canon EOS R5")},
                 {QStringLiteral("Date Taken"), QStringLiteral("2024:05:01 10:20:30")},
                 {QStringLiteral("Exposure"), QStringLiteral("f/2.8  1/250s  ISO 100  50mm")}}));
    const QString other =
        tree.file(QStringLiteral("b.jpg"), jpegWithExif("FUJIFILM", "X-T5 ", {8, 0}));
    const QList<ExifRow> rows = exifSummary(files, other);
    QCOMPARE(rows.first().value, QStringLiteral("FUJIFILM X-T5"));
    // f-number with a zero denominator is no number: left out, not "inf".
    QCOMPARE(rows.last().value, QStringLiteral("1/250s  ISO 100  50mm"));
}

void TestFileMetadata::exifOfOtherImageFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // A TIFF file is the bare TIFF block itself.
    QTest::newRow("TIFF") << QStringLiteral("a.tif") << exifTiffBlock();
    QTest::newRow("PNG") << QStringLiteral("a.png") << pngWithExif();
    QTest::newRow("WebP") << QStringLiteral("a.webp") << webpWithExif();
    QTest::newRow("HEIC") << QStringLiteral("a.heic") << heicWithExif();
}

void TestFileMetadata::exifOfOtherImageFormats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // An empty row means the helper could not build that format here, and the test then fails
    // rather than passing on nothing.
    QVERIFY(!bytes.isEmpty());
    TestSupport::TempTree tree;
    Platform::FakeFileSystem files;
    QCOMPARE(exifSummary(files, tree.file(name, bytes)),
             (QList<ExifRow>{
                 {QStringLiteral("Camera"), QStringLiteral("Canon EOS R5")},
                 {QStringLiteral("Date Taken"), QStringLiteral("2024:05:01 10:20:30")},
                 {QStringLiteral("Exposure"), QStringLiteral("f/2.8  1/250s  ISO 100  50mm")}}));
    // A damaged file of the same kind gives no rows and no crash.
    QVERIFY(exifSummary(files, tree.file(QStringLiteral("cut-") + name, bytes.left(40))).isEmpty());
}

void TestFileMetadata::aFileThatCannotBeOpenedTellsNothing()
{
    TestSupport::TempTree tree;
    Platform::FakeFileSystem files;
    const QString tone = tree.file(QStringLiteral("tone.wav"), wav(16000));
    const QString png = tree.path(QStringLiteral("image.png"));
    QVERIFY(QImage(30, 20, QImage::Format_ARGB32).save(png));
    const QString photo =
        tree.file(QStringLiteral("a.jpg"), jpegWithExif("Canon", "Canon EOS R5", {28, 10}));
    // Opening is refused for all three files, so each reader has to fail at the open.
    for (const QString &path : {tone, png, photo})
        files.failCall(Platform::FileSystemCall::OpenFile, path, EACCES);
    QVERIFY(!mediaDuration(files, tone));
    QVERIFY(!imagePixelSize(files, png));
    // readExif gives no value when the file cannot be opened, and the summary built on it is
    // empty.
    QVERIFY(!readExif(files, photo));
    QVERIFY(exifSummary(files, photo).isEmpty());
}

void TestFileMetadata::exposureLines_data()
{
    QTest::addColumn<double>("exposure");
    QTest::addColumn<QList<qint64>>("iso");
    QTest::addColumn<QString>("line");
    QTest::newRow("fast shutter") << 0.004 << QList<qint64>{100}
                                  << QStringLiteral("f/2.8  1/250s  ISO 100  50mm");
    // A long time stays in decimal seconds, and with no ISO values the ISO part is dropped.
    QTest::newRow("long exposure") << 2.5 << QList<qint64>{} << QStringLiteral("f/2.8  2.5s  50mm");
    QTest::newRow("zero time left out")
        << 0.0 << QList<qint64>{400, 800} << QStringLiteral("f/2.8  ISO 400  50mm");
}

void TestFileMetadata::exposureLines()
{
    QFETCH(double, exposure);
    QFETCH(QList<qint64>, iso);
    ExifFacts facts;
    facts.fNumber = 2.8;
    facts.exposureTime = exposure;
    facts.isoSpeedRatings = iso;
    facts.focalLength = 50;
    QTEST(exposureSummary(facts), "line");
    // No facts at all give an empty string.
    QCOMPARE(exposureSummary(std::nullopt), QString());
}

void TestFileMetadata::displayNamesCacheEmptiesWhenFull()
{
    DisplayNames names;
    // The root keeps "/" as its name, while other paths ignore a trailing slash.
    QCOMPARE(names.name(QStringLiteral("/")), QStringLiteral("/"));
    QCOMPARE(names.name(QStringLiteral("/home/user/Documents/")), QStringLiteral("Documents"));
    // Starts at the two names already held and fills the cache up to limit + 1 names.
    for (qsizetype i = names.count(); i < DisplayNames::limit + 1; ++i)
        names.name(QStringLiteral("/p/%1").arg(i));
    QCOMPARE(names.count(), DisplayNames::limit + 1);
    // One more new name empties the cache before storing itself, which leaves a count of 1.
    QCOMPARE(names.name(QStringLiteral("/p/new")), QStringLiteral("new"));
    QCOMPARE(names.count(), 1);
}

VEL_TEST_MAIN_CORE(TestFileMetadata)
#include "test_file_metadata.moc"
