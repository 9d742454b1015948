#include "core/file_metadata.h"

#include "platform/loaded_library.h"

#include "exif_container.h"

#include "platform/file_system.h"

#include <QFile>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <cmath>
#include <memory>
#include <optional>

namespace Core {
namespace {

// EXIF sits in the first segments of a JPEG image; this much is read, never more.
constexpr qint64 headerBytes = qint64(512) * 1024;
// Other image files are read this far for their EXIF, and no further.
constexpr qint64 containerBytes = qint64(16) * 1024 * 1024;

// The EXIF library, loaded with the first JPEG read: linked to the program, it was
// loaded and relocated at every start.
#define VEL_EXIF_FUNCTIONS(X)                                                                      \
    X(exif_data_new)                                                                               \
    X(exif_data_unref)                                                                             \
    X(exif_data_unset_option)                                                                      \
    X(exif_data_load_data)                                                                         \
    X(exif_data_get_byte_order)                                                                    \
    X(exif_content_get_entry)                                                                      \
    X(exif_get_rational)                                                                           \
    X(exif_get_srational)                                                                          \
    X(exif_get_short)

struct ExifFunctions
{
    VEL_EXIF_FUNCTIONS(VEL_FUNCTION_MEMBER)

    // Null when the library or one of the functions is missing.
    static const ExifFunctions *load()
    {
        static const std::optional<ExifFunctions> loaded = []() -> std::optional<ExifFunctions> {
            QLibrary library(QStringLiteral("exif"), 12);
            ExifFunctions functions;
            if (!VEL_RESOLVE_FUNCTIONS(VEL_EXIF_FUNCTIONS, library, functions))
                return std::nullopt;
            return functions;
        }();
        return loaded ? &*loaded : nullptr;
    }
};

ExifEntry *entry(const ExifFunctions &exif, ExifData *data, ExifIfd ifd, ExifTag tag)
{
    return data->ifd[ifd] ? exif.exif_content_get_entry(data->ifd[ifd], tag) : nullptr;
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
        const ExifRational r = exif.exif_get_rational(e->data, order);
        if (r.denominator != 0)
            value = double(r.numerator) / double(r.denominator);
    } else if (e->format == EXIF_FORMAT_SRATIONAL && e->size >= 8) {
        const ExifSRational r = exif.exif_get_srational(e->data, order);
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
        values.append(exif.exif_get_short(e->data + size_t(i) * 2, order));
    return values;
}

// JPEG files carry EXIF in their first segments, which libexif reads.
std::optional<ExifFacts> readJpegExif(const QByteArray &head)
{
    const ExifFunctions *exif = ExifFunctions::load();
    if (!exif)
        return std::nullopt;
    std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(exif->exif_data_new(),
                                                               exif->exif_data_unref);
    if (!data)
        return std::nullopt;
    // Read the data as it is: libexif's fix-up option would add entries the file lacks.
    exif->exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif->exif_data_load_data(data.get(), reinterpret_cast<const unsigned char *>(head.constData()),
                              unsigned(head.size()));
    const ExifByteOrder order = exif->exif_data_get_byte_order(data.get());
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
