#pragma once

#include <QHash>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace Platform {
class FileSystem;
}

namespace Core {

// Short facts about a file for the information panel, the gallery and the path bar:
// media duration, image pixel size, photographic EXIF facts and display names. Nothing
// here changes the disk. Files are opened through the file system they are given,
// probed only when they are regular files (never a FIFO or a device), and only their
// headers are read.

// The playing time in seconds of an audio or video file; nothing for other files, a
// zero or unknown duration, or a probe that takes too long. Blocking: call it off the
// main thread.
std::optional<double> mediaDuration(Platform::FileSystem &fileSystem, const QString &path);
// "3:05" below an hour, "1:02:03" from an hour on; rounded to whole seconds.
QString durationText(double seconds);

std::optional<QSize> imagePixelSize(Platform::FileSystem &fileSystem, const QString &path);
// "1920 × 1080 px".
std::optional<QString> imagePixelSizeText(Platform::FileSystem &fileSystem, const QString &path);

// The EXIF values the panel shows; a value that is missing, of the wrong type or not a
// finite number is absent.
struct ExifFacts
{
    QString make;
    QString model;
    QString dateTimeOriginal;
    std::optional<double> fNumber;
    std::optional<double> exposureTime;
    QList<qint64> isoSpeedRatings;
    std::optional<double> focalLength;
};

struct ExifRow
{
    QString label;
    QString value;

    bool operator==(const ExifRow &) const = default;
};

std::optional<ExifFacts> readExif(Platform::FileSystem &fileSystem, const QString &path);
// Camera, date taken and exposure rows, in that order, each only when known.
QList<ExifRow> exifSummary(Platform::FileSystem &fileSystem, const QString &path);
QList<ExifRow> exifRows(const ExifFacts &facts);
// "f/2.8  1/250s  ISO 100  50mm"; empty without facts.
QString exposureSummary(const std::optional<ExifFacts> &facts);
// 8 for whole numbers, 2.8 (one decimal) otherwise.
QString compactNumberText(double value);

// Display names of paths, cached for a view that asks on every redraw (the window's
// tab titles); the view owns its cache. The cache is emptied whole once it holds more
// than 4000 names. Main thread only.
class DisplayNames
{
public:
    static constexpr qsizetype limit = 4000;

    QString name(const QString &path);
    qsizetype count() const { return m_names.size(); }

private:
    QHash<QString, QString> m_names;
};

// The name the interface shows for a path: its last component ("/" for the root), as
// shownName() shows it.
QString displayName(const QString &path);

} // namespace Core
