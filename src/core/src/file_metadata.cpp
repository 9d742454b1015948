/*
 * Turns file facts into shown text: play durations, a picture's pixel size, a line of exposure
 * settings, EXIF rows, and a folder-free name for a path. DisplayNames keeps those names in a
 * bounded cache. Numbers go through numberText, and most results are wrapped by isolatedText.
 */
#include "core/file_metadata.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "core/picture_reader.h"
#include "core/url_path.h"

#include "platform/file_system.h"

#include <QFile>
#include <QImageReader>

#include <cmath>

namespace Core {

namespace {

// The size is shown beside the picture's facts, and is not worth more than a thumbnail.
constexpr qint64 pictureTextBudget = qint64(64) << 20;

} // namespace

QString durationText(double seconds)
{
    // Rounds to whole seconds. For example, 59.6 gives "1:00" and 3725 gives "1:02:05". The
    // leading field is not padded; the later fields get a zero digit before single digits.
    const long long total = std::llround(seconds);
    const auto pad = [](long long v) -> QString {
        return v < 10 ? numberText(0) + numberText(v) : numberText(v);
    };
    if (total < 3600)
        return isolatedText(numberText(total / 60) + QLatin1Char(':') + pad(total % 60));
    return isolatedText(numberText(total / 3600) + QLatin1Char(':') + pad((total % 3600) / 60) +
                        QLatin1Char(':') + pad(total % 60));
}

std::optional<QSize> imagePixelSize(Platform::FileSystem &fileSystem, const QString &path)
{
    const auto file = Platform::openRegularQFile(fileSystem, path);
    // No size is given when the path cannot be opened as a regular file or fails checkPictureText
    // under the 64 MiB budget.
    if (!file || !checkPictureText(*file, pictureTextBudget))
        return std::nullopt;
    QImageReader reader(file.get());
    // An invalid size means the reader could not tell the dimensions.
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    return size;
}

std::optional<QString> imagePixelSizeText(Platform::FileSystem &fileSystem, const QString &path)
{
    const std::optional<QSize> size = imagePixelSize(fileSystem, path);
    if (!size)
        return std::nullopt;
    return isolatedText(numberText(size->width()) + QStringLiteral(" × ") +
                        numberText(size->height()) + QStringLiteral(" px"));
}

QString compactNumberText(double value)
{
    // Whole values under 1e15 print with no decimals, and everything else gets one decimal. For
    // example, 2.0 gives "2" and 2.8 gives "2.8".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::asprintf("%.1f", value);
}

QString exposureSummary(const std::optional<ExifFacts> &facts)
{
    if (!facts)
        return {};
    QStringList parts;
    if (facts->fNumber)
        parts << QStringLiteral("f/") + compactNumberText(*facts->fNumber);
    if (facts->exposureTime && *facts->exposureTime > 0) {
        const double time = *facts->exposureTime;
        // Times under a second are shown as one over the rounded reciprocal: 0.004 gives "1/250s",
        // while 2.5 gives "2.5s". Times of zero or below are left out.
        parts << (time < 1 ? QStringLiteral("1/") + QString::number(std::llround(1.0 / time))
                           : compactNumberText(time)) +
                     QLatin1Char('s');
    }
    if (!facts->isoSpeedRatings.isEmpty())
        parts << QStringLiteral("ISO ") + QString::number(facts->isoSpeedRatings.first());
    if (facts->focalLength)
        parts << compactNumberText(*facts->focalLength) + QStringLiteral("mm");
    // Parts are separated by two spaces; the result is empty when no fact is known.
    return parts.join(QStringLiteral("  "));
}

QList<ExifRow> exifRows(const ExifFacts &facts)
{
    QList<ExifRow> rows;
    if (!facts.model.isNull()) {
        // The make is put in front unless it is empty or the model already starts with it. "Canon"
        // with "Canon EOS" stays "Canon EOS", and "NIKON" with "D750" gives "NIKON D750". A null
        // model gives no camera row, even when a make is known.
        QString camera = facts.make.isEmpty() || facts.model.startsWith(facts.make)
                             ? facts.model
                             : facts.make + QLatin1Char(' ') + facts.model;
        // Spaces and tabs only: a line break inside a camera name stays.
        qsizetype start = 0, end = camera.size();
        while (start < end &&
               (camera[start] == QLatin1Char(' ') || camera[start] == QLatin1Char('\t')))
            ++start;
        while (end > start &&
               (camera[end - 1] == QLatin1Char(' ') || camera[end - 1] == QLatin1Char('\t')))
            --end;
        rows.append({localizedText(QStringLiteral("カメラ"), QStringLiteral("Camera")),
                     camera.mid(start, end - start)});
    }
    if (!facts.dateTimeOriginal.isNull())
        rows.append({localizedText(QStringLiteral("撮影日時"), QStringLiteral("Date Taken")),
                     facts.dateTimeOriginal});
    const QString exposure = exposureSummary(facts);
    if (!exposure.isEmpty())
        rows.append({localizedText(QStringLiteral("撮影設定"), QStringLiteral("Exposure")),
                     isolatedText(exposure)});
    return rows;
}

QList<ExifRow> exifSummary(Platform::FileSystem &fileSystem, const QString &path)
{
    const std::optional<ExifFacts> facts = readExif(fileSystem, path);
    return facts ? exifRows(*facts) : QList<ExifRow>{};
}

QString DisplayNames::name(const QString &path)
{
    const auto found = m_names.constFind(path);
    if (found != m_names.cend())
        return *found;
    // Once the cache holds more than limit names, all of them are dropped at once before the new
    // name goes in.
    if (m_names.size() > limit)
        m_names.clear();
    QString name = displayName(path);
    m_names.insert(path, name);
    return name;
}

QString displayName(const QString &path)
{
    const QString clean = UrlPath::standardized(path);
    // The root stays "/"; any other path gives its last segment, passed through shownName.
    return clean == QStringLiteral("/")
               ? clean
               : shownName(clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1));
}

} // namespace Core
