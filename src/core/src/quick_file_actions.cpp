/*
 * Runs the quick image and PDF actions on the shared CPU work queue. Each action captures its
 * inputs and runs through runWritingAction. When the work ends, the main thread posts the
 * files-changed notification and passes the paths written to the done callback. Images are read
 * through readUpright, which opens only regular files and applies their stored orientation.
 * writeBeside then writes each one into the source's folder through a PartialItem that is
 * published only after its data is flushed. An item that fails at any step is skipped, so the
 * returned lists hold only the paths written.
 */
#include "core/quick_file_actions.h"

#include "core/file_ops.h"
#include "core/localized_text.h"
#include "core/main_thread.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/picture_reader.h"
#include "core/url_path.h"
#include "core/work.h"

#include "partial_item.h"
#include "platform/file_names.h"
#include "platform/file_system.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>

#include <memory>

namespace Core {

// The QPointer follows the center's lifetime. If the center is gone when the action finishes, the
// work has still run, but nothing is posted and `then` is never called.
void runQuickAction(NotificationCenter &center, std::function<void()> action,
                    std::function<void()> then)
{
    (void)Core::Work::shared().run(Core::WorkShare::cpu(),
                                   [center = QPointer<NotificationCenter>(&center),
                                    action = std::move(action), then = std::move(then)] {
                                       action();
                                       if (!center)
                                           return;
                                       postToMainThread(center, [center, then] {
                                           center->post(Names::tessalineFilesChanged);
                                           if (then)
                                               then();
                                       });
                                   });
}

namespace QuickFileActions {

namespace {

// Quality given to the JPEG writer. The PNG path passes -1, which leaves the writer's default.
constexpr int jpegQuality = 90;
// The toolkit's own limit for one decoded picture; the picture's text may cost no more.
constexpr qint64 largestPictureBytes = qint64(256) << 20;

// Gives the last path component: "a/b/c.png" gives "c.png", and a path ending in '/' gives an
// empty string.
QString nameOf(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

QString folderOf(const QString &path)
{
    // A path with no parent folder falls back to the root.
    return UrlPath::parentFolder(UrlPath::standardized(path)).value_or(QStringLiteral("/"));
}

QString extensionOf(const QString &name)
{
    // Gives the extension without its dot, or empty when nameWithoutExtension removed nothing. For
    // "photo.jpeg" with base "photo", the result is "jpeg".
    const QString base = nameWithoutExtension(name);
    return base.size() < name.size() ? name.mid(base.size() + 1) : QString();
}

// The image's first frame turned upright, and the format it is stored in. Only a
// regular file is read.
std::optional<std::pair<QImage, QByteArray>> readUpright(Platform::FileSystem &fileSystem,
                                                         const QString &path)
{
    std::unique_ptr<QFile> file = Platform::openRegularQFile(fileSystem, path);
    if (!file || !checkPictureText(*file, largestPictureBytes))
        return std::nullopt;
    QImageReader reader(file.get());
    // Cameras store pixels as the sensor saw them and say in the metadata how to turn
    // them; the new file keeps no metadata, so the turn is made in its pixels.
    reader.setAutoTransform(true);
    // Known only before the read: the reader forgets its handler's format afterwards.
    QByteArray format = reader.format();
    // A null image means the decode failed, and the caller then skips the item.
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return std::pair{std::move(image), std::move(format)};
}

// Writes the image as a new file named `name` beside `source`; the path written, or none.
std::optional<QString> writeBeside(Platform::FileSystem &fileSystem, const QString &source,
                                   const QString &name, const QImage &image,
                                   const QByteArray &format, int quality)
{
    Result<PartialItem> partial =
        PartialItem::create(fileSystem, folderOf(source), name, PartialItem::Kind::File);
    // Any failure before publish returns none, and the partial item is not published.
    if (!partial)
        return std::nullopt;
    {
        QFile out;
        // DontCloseHandle leaves the descriptor with the partial item. The inner block destroys
        // the writer and the QFile before publish runs.
        if (!out.open(partial->fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return std::nullopt;
        QImageWriter writer(&out, format);
        writer.setQuality(quality);
        // The flush pushes QFile's own buffer to the descriptor, so that no bytes are still held
        // in QFile when the item is published.
        if (!writer.write(image) || !out.flush())
            return std::nullopt;
    }
    Result<QString> published = partial->publish();
    // A publish error is dropped; the caller learns only that no path was written.
    return published ? std::optional<QString>(*published) : std::nullopt;
}

// JPEG keeps no transparency: what was see-through shows on white, not black.
QImage onWhite(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    // An opaque white canvas of the same size and pixel ratio. Painting the image over it blends
    // each partly transparent pixel with white.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.setDevicePixelRatio(image.devicePixelRatio());
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

} // namespace

QStringList convertImage(Platform::FileSystem &fileSystem, const QStringList &items,
                         ImageFormat format)
{
    const bool jpeg = format == ImageFormat::Jpeg;
    QStringList written;
    for (const QString &item : items) {
        const auto read = readUpright(fileSystem, item);
        if (!read)
            continue;
        // The old extension is replaced, so "scan.PNG" becomes "scan.jpg" or "scan.png".
        const QString name = nameWithoutExtension(nameOf(item)) +
                             (jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png"));
        // Only JPEG output is flattened; PNG keeps the alpha channel.
        const QImage image = jpeg ? onWhite(read->first) : read->first;
        if (const auto path =
                writeBeside(fileSystem, item, name, image,
                            jpeg ? QByteArray("jpeg") : QByteArray("png"), jpeg ? jpegQuality : -1))
            written.append(*path);
    }
    return written;
}

QStringList resizeImage(Platform::FileSystem &fileSystem, const QStringList &items, int maxPixels)
{
    QStringList written;
    // A limit below one pixel would scale to nothing, so no item is tried.
    if (maxPixels < 1)
        return written;
    for (const QString &item : items) {
        auto read = readUpright(fileSystem, item);
        if (!read)
            continue;
        auto &[image, format] = *read;
        // A source whose format the reader did not report is written as JPEG. Any format the
        // writer cannot produce skips the item.
        if (format.isEmpty())
            format = "jpeg";
        if (!QImageWriter::supportedImageFormats().contains(format))
            continue;
        // Never larger than it was: the long edge is a limit.
        if (qMax(image.width(), image.height()) > maxPixels)
            image =
                image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The copy keeps the source's extension and format, and a name with none gets "jpg".
        QString extension = extensionOf(nameOf(item));
        if (extension.isEmpty())
            extension = QStringLiteral("jpg");
        // Cut to fit when the source's name is near the longest a name may be.
        const QString name = Platform::FileNames::decorated(
            Platform::FileNames::withExtension(nameWithoutExtension(nameOf(item)), extension),
            [maxPixels](const QString &base) -> QString {
                // The base "photo" with a limit of 1200 becomes "photo 1200px".
                return base + QLatin1Char(' ') + QString::number(maxPixels) + QStringLiteral("px");
            });
        if (const auto path = writeBeside(fileSystem, item, name, image, format, -1))
            written.append(*path);
    }
    return written;
}

QString combinedPdfName()
{
    // The combined file's name in one of two languages, as localizedText chooses.
    return localizedText(QStringLiteral("結合.pdf"), QStringLiteral("Combined.pdf"));
}

} // namespace QuickFileActions

namespace {

void runWritingAction(const QuickActionServices &services, std::function<QStringList()> work)
{
    // Both are dereferenced later on the worker thread and on the main thread, so both must be
    // set.
    Q_ASSERT(services.fileSystem && services.center);
    // Shared between the worker, which fills it, and the main-thread follow-up, which reads it
    // afterwards. The shared pointer keeps it alive across both lambdas.
    auto written = std::make_shared<QStringList>();
    runQuickAction(
        *services.center, [written, work = std::move(work)] { *written = work(); },
        [written, done = services.done] {
            if (done)
                done(*written);
        });
}

} // namespace

void combinePDFsAction(const QStringList &items, const QuickActionServices &services)
{
    const QString name = QuickFileActions::combinedPdfName();
    runWritingAction(services, [fileSystem = services.fileSystem, items, name] {
        const auto combined = QuickFileActions::combinePDFs(*fileSystem, items, name);
        // A failed combine gives an empty list to done.
        return combined ? QStringList{*combined} : QStringList();
    });
}

void convertImagesAction(const QStringList &items, QuickFileActions::ImageFormat format,
                         const QuickActionServices &services)
{
    runWritingAction(services, [fileSystem = services.fileSystem, items, format] {
        return QuickFileActions::convertImage(*fileSystem, items, format);
    });
}

void resizeImagesAction(const QStringList &items, int maxPixels,
                        const QuickActionServices &services)
{
    runWritingAction(services, [fileSystem = services.fileSystem, items, maxPixels] {
        return QuickFileActions::resizeImage(*fileSystem, items, maxPixels);
    });
}

} // namespace Core
