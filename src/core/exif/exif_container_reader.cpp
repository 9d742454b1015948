/*
 * Reads a few EXIF fields (make, model, original date, f-number, exposure, ISO, focal length) from
 * an image held in memory, through the exported velmoraReadContainerExif, whose signature is
 * checked against Core::Detail::ReadContainerExif. Exiv2 is set up once per process, then opens
 * the bytes, and factsOf reads each field through typed helpers. Each helper gives an empty value
 * when the key is absent, holds no values or has another type. Any exception ends in false, with
 * facts left as they were.
 */
#include "exif_container.h"
#include "exif_container_module.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <exception>
#include <mutex>
#include <type_traits>

namespace Core {
namespace {

// Exiv2 reports every oddity of a file on the standard error; a damaged photo is no
// news for the log. HEIC sits in a container Exiv2 reads only when asked to.
void setUpOnce()
{
    static std::once_flag once;
    // call_once keeps concurrent first calls from changing Exiv2's global settings twice.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

const Exiv2::Exifdatum *find(const Exiv2::ExifData &data, const char *key)
{
    const auto it = data.findKey(Exiv2::ExifKey(key));
    // An entry with no values counts as absent, so the callers' toString, toRational(0) and toLong
    // never read an empty datum.
    return it == data.end() || it->count() == 0 ? nullptr : &*it;
}

// Text values up to their first NUL; null when absent.
QString text(const Exiv2::ExifData &data, const char *key)
{
    const Exiv2::Exifdatum *datum = find(data, key);
    if (!datum || datum->typeId() != Exiv2::asciiString)
        return {};
    const std::string value = datum->toString();
    // Building from c_str() stops at the first NUL, dropping any padding after it.
    return QString::fromUtf8(value.c_str());
}

std::optional<double> rational(const Exiv2::ExifData &data, const char *key)
{
    const Exiv2::Exifdatum *datum = find(data, key);
    if (!datum ||
        (datum->typeId() != Exiv2::unsignedRational && datum->typeId() != Exiv2::signedRational))
        return std::nullopt;
    const Exiv2::Rational r = datum->toRational(0);
    // A zero denominator gives none rather than infinity or NaN; 28/10 gives 2.8.
    if (r.second == 0)
        return std::nullopt;
    const double value = double(r.first) / double(r.second);
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

QList<qint64> shorts(const Exiv2::ExifData &data, const char *key)
{
    QList<qint64> values;
    const Exiv2::Exifdatum *datum = find(data, key);
    if (!datum || datum->typeId() != Exiv2::unsignedShort)
        return values;
    // Every value is kept, so a tag holding two speeds gives a list of two.
    for (long i = 0; i < datum->count(); ++i)
        values.append(qint64(datum->toLong(i)));
    return values;
}

ExifFacts factsOf(const Exiv2::ExifData &data)
{
    ExifFacts facts;
    facts.make = text(data, "Exif.Image.Make");
    facts.model = text(data, "Exif.Image.Model");
    facts.dateTimeOriginal = text(data, "Exif.Photo.DateTimeOriginal");
    facts.fNumber = rational(data, "Exif.Photo.FNumber");
    facts.exposureTime = rational(data, "Exif.Photo.ExposureTime");
    facts.isoSpeedRatings = shorts(data, "Exif.Photo.ISOSpeedRatings");
    facts.focalLength = rational(data, "Exif.Photo.FocalLength");
    return facts;
}

} // namespace
} // namespace Core

extern "C" Q_DECL_EXPORT bool velmoraReadContainerExif(const QByteArray *bytes,
                                                       Core::ExifFacts *facts)
{
    static_assert(
        std::is_same_v<decltype(&velmoraReadContainerExif), Core::Detail::ReadContainerExif>);
    // Empty input returns false before Exiv2 is set up or called.
    if (bytes->isEmpty())
        return false;
    Core::setUpOnce();
    // Exiv2 throws on anything it cannot read; none of that may leave this module.
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes->data()),
                                               long(bytes->size()));
        // A null image is a failure too, not only a throw.
        if (!image.get())
            return false;
        image->readMetadata();
        *facts = Core::factsOf(image->exifData());
        return true;
    } catch (const std::exception &) {
        return false;
    } catch (...) {
        // Also catches throws that are not std::exception, so none leaves the module.
        return false;
    }
}
