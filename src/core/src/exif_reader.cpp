#include "core/file_metadata.h"

#include "platform/loaded_library.h"

#include "exif_container.h"

#include "platform/file_system.h"

#include <QFile>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <cmath>
#include <memory>

namespace Core {
namespace {

// EXIF sits in the first segments of a JPEG image; this much is read, never more.
constexpr qint64 headerBytes = qint64(512) * 1024;
// Other image files are read this far for their EXIF, and no further.
constexpr qint64 containerBytes = qint64(16) * 1024 * 1024;

// The EXIF library, loaded with the first JPEG read: linked to the program, it was
// loaded and relocated at every start.
struct ExifFunctions
{
    decltype(&exif_data_new) dataNew = nullptr;
    decltype(&exif_data_unref) dataUnref = nullptr;
    decltype(&exif_data_unset_option) unsetOption = nullptr;
    decltype(&exif_data_load_data) loadData = nullptr;
    decltype(&exif_data_get_byte_order) byteOrder = nullptr;
    decltype(&exif_content_get_entry) contentEntry = nullptr;
    decltype(&exif_get_rational) getRational = nullptr;
    decltype(&exif_get_srational) getSRational = nullptr;
    decltype(&exif_get_short) getShort = nullptr;

    // Null when the library or one of the functions is missing.
    static const ExifFunctions *load()
    {
        static const ExifFunctions loaded = [] {
            QLibrary library(QStringLiteral("exif"), 12);
            ExifFunctions f;
            const bool complete =
                Platform::resolveFunction(library, f.dataNew, "exif_data_new") &&
                Platform::resolveFunction(library, f.dataUnref, "exif_data_unref") &&
                Platform::resolveFunction(library, f.unsetOption, "exif_data_unset_option") &&
                Platform::resolveFunction(library, f.loadData, "exif_data_load_data") &&
                Platform::resolveFunction(library, f.byteOrder, "exif_data_get_byte_order") &&
                Platform::resolveFunction(library, f.contentEntry, "exif_content_get_entry") &&
                Platform::resolveFunction(library, f.getRational, "exif_get_rational") &&
                Platform::resolveFunction(library, f.getSRational, "exif_get_srational") &&
                Platform::resolveFunction(library, f.getShort, "exif_get_short");
            if (!complete)
                f.dataNew = nullptr;
            return f;
        }();
        return loaded.dataNew ? &loaded : nullptr;
    }
};

ExifEntry *entry(const ExifFunctions &exif, ExifData *data, ExifIfd ifd, ExifTag tag)
{
    return data->ifd[ifd] ? exif.contentEntry(data->ifd[ifd], tag) : nullptr;
}

// Text values: ASCII entries up to their first NUL; null when absent.
QString text(ExifEntry *e)
{
    if (!e || e->format != EXIF_FORMAT_ASCII || !e->data)
        return {};
    const auto *chars = reinterpret_cast<const char *>(e->data);
    qsizetype length = 0;
    while (length < qsizetype(e->size) && chars[length] != '\0')
        ++length;
    return QString::fromUtf8(chars, length);
}

std::optional<double> rational(const ExifFunctions &exif, ExifEntry *e, ExifByteOrder order)
{
    if (!e || !e->data || e->components < 1)
        return std::nullopt;
    double value = NAN;
    if (e->format == EXIF_FORMAT_RATIONAL && e->size >= 8) {
        const ExifRational r = exif.getRational(e->data, order);
        if (r.denominator != 0)
            value = double(r.numerator) / double(r.denominator);
    } else if (e->format == EXIF_FORMAT_SRATIONAL && e->size >= 8) {
        const ExifSRational r = exif.getSRational(e->data, order);
        if (r.denominator != 0)
            value = double(r.numerator) / double(r.denominator);
    }
    // A zero denominator would make an infinite or undefined number: no value at all.
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

QList<qint64> shorts(const ExifFunctions &exif, ExifEntry *e, ExifByteOrder order)
{
    QList<qint64> values;
    if (!e || !e->data || e->format != EXIF_FORMAT_SHORT)
        return values;
    for (unsigned i = 0; i < e->components && (i + 1) * 2 <= e->size; ++i)
        values.append(exif.getShort(e->data + size_t(i) * 2, order));
    return values;
}

// JPEG files carry EXIF in their first segments, which libexif reads.
std::optional<ExifFacts> readJpegExif(const QByteArray &head)
{
    const ExifFunctions *exif = ExifFunctions::load();
    if (!exif)
        return std::nullopt;
    std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(exif->dataNew(), exif->dataUnref);
    if (!data)
        return std::nullopt;
    // Read the data as it is: libexif's fix-up option would add entries the file lacks.
    exif->unsetOption(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif->loadData(data.get(), reinterpret_cast<const unsigned char *>(head.constData()),
                   unsigned(head.size()));
    const ExifByteOrder order = exif->byteOrder(data.get());
    const auto at = [&](ExifIfd ifd, ExifTag tag) { return entry(*exif, data.get(), ifd, tag); };

    ExifFacts facts;
    facts.make = text(at(EXIF_IFD_0, EXIF_TAG_MAKE));
    facts.model = text(at(EXIF_IFD_0, EXIF_TAG_MODEL));
    facts.dateTimeOriginal = text(at(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL));
    facts.fNumber = rational(*exif, at(EXIF_IFD_EXIF, EXIF_TAG_FNUMBER), order);
    facts.exposureTime = rational(*exif, at(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME), order);
    facts.isoSpeedRatings = shorts(*exif, at(EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS), order);
    facts.focalLength = rational(*exif, at(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH), order);
    return facts;
}

bool hasAny(const ExifFacts &facts)
{
    return !facts.make.isNull() || !facts.model.isNull() || !facts.dateTimeOriginal.isNull() ||
           facts.fNumber || facts.exposureTime || !facts.isoSpeedRatings.isEmpty() ||
           facts.focalLength;
}

bool isJpeg(const QByteArray &head)
{
    return head.startsWith("\xFF\xD8");
}

} // namespace

std::optional<ExifFacts> readExif(Platform::FileSystem &fileSystem, const QString &path)
{
    const auto file = Platform::openRegularQFile(fileSystem, path);
    if (!file)
        return std::nullopt;
    QByteArray head = file->read(headerBytes);
    if (head.isEmpty())
        return std::nullopt;
    std::optional<ExifFacts> facts;
    if (isJpeg(head)) {
        facts = readJpegExif(head);
    } else {
        // TIFF, PNG, WebP and HEIC keep EXIF wherever their layout puts it; only the
        // start of the file is read, so a file that keeps it further on shows none.
        head += file->read(containerBytes - head.size());
        facts = readContainerExif(head);
    }
    return facts && hasAny(*facts) ? facts : std::nullopt;
}

} // namespace Core
