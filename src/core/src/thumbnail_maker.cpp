#include "core/thumbnail_maker.h"

#include "core/loaded_module.h"
#include "core/picture_reader.h"

#include "pdf_first_page.h"
#include "platform/file_system.h"

#include <QFile>

#include <cerrno>
#include <limits>
#include <memory>
#include <optional>

namespace Core {

namespace {

// A regular file opened for reading; anything else (a folder, a FIFO, a device) is
// refused before a read could block or wander.
Result<std::unique_ptr<QFile>> openRegularFile(Platform::FileSystem &fileSystem,
                                               const QString &path)
{
    auto file = Platform::openRegularQFile(fileSystem, path);
    if (!file)
        return fail(QStringLiteral("not a readable regular file"), errno);
    return file;
}

// The module that draws PDF pages, loaded on the first call; null when it cannot be
// found, and PDFs then get no thumbnail.
Detail::RenderFirstPdfPage pdfPageRenderer()
{
    static const auto renderer = reinterpret_cast<Detail::RenderFirstPdfPage>(
        loadedModuleEntry("velmora-pdf.so", VELMORA_PDF_MODULE, Detail::renderFirstPdfPageSymbol));
    return renderer;
}

// What became of an attempt: a picture, or a failure that either says the file is
// damaged (worth recording, so it is not decoded again) or says nothing of the file (not
// a picture, over the budget, given up in time).
struct Attempt
{
    Result<QImage> image;
    bool damaged = false;
};

Attempt renderFirstPage(QIODevice &device, int edge, const ThumbnailOptions &options)
{
    const Detail::RenderFirstPdfPage render = pdfPageRenderer();
    if (!render)
        return {
            fail(QStringLiteral("PDF pages cannot be drawn: the velmora-pdf module is missing"))};
    QImage image;
    QString error;
    const auto started = std::chrono::steady_clock::now();
    if (!render(&device, edge, options.pageBudget.count(), &options.stop, &image, &error)) {
        // A page given up for its time may draw another time; one that failed sooner
        // is damaged.
        const bool inTime = std::chrono::steady_clock::now() - started < options.pageBudget;
        return {fail(error), inTime && !options.stop.stop_requested()};
    }
    return {fitPicture(std::move(image), {edge})};
}

bool looksLikePdf(QIODevice &device)
{
    // Readers accept the header anywhere in the first kilobyte.
    return device.peek(1024).contains("%PDF-");
}

Attempt makeFromFile(Platform::FileSystem &fileSystem, const QString &path, int edge,
                     const ThumbnailOptions &options)
{
    auto opened = openRegularFile(fileSystem, path);
    if (!opened)
        return {Unexpected{opened.error()}};
    if (looksLikePdf(**opened))
        return renderFirstPage(**opened, edge, options);
    Result<QImage> image =
        readPicture(**opened, {edge, std::numeric_limits<qint64>::max(), options.memoryBudget});
    const bool damaged = !image && image.error().code == damagedPictureCode;
    return {std::move(image), damaged};
}

// The shared size a thumbnail of `edge` pixels is made at and filed under; none above
// the large size, which is made at its own size and not filed.
std::optional<SharedSize> sharedSizeFor(int edge)
{
    if (edge <= normalSharedSize.edge)
        return normalSharedSize;
    if (edge <= largeSharedSize.edge)
        return largeSharedSize;
    return std::nullopt;
}

} // namespace

Result<QImage> makeThumbnail(Platform::FileSystem &fileSystem, const QString &path, int edge,
                             const ThumbnailOptions &options)
{
    if (edge < 1)
        return fail(QStringLiteral("no size"));
    const QString &cache = options.shared.cacheFolder;
    if (cache.isEmpty())
        return makeFromFile(fileSystem, path, edge, options).image;
    if (auto shared = readSharedThumbnail(fileSystem, cache, path, edge))
        return shared;
    const Platform::Result<Platform::EntryStatus> status =
        fileSystem.status(path, Platform::Links::Follow);
    const bool files =
        status && status->isRegularFile() && mayShareThumbnail(fileSystem, options.shared, path);
    if (!files)
        return makeFromFile(fileSystem, path, edge, options).image;
    const SharedVersion version = SharedVersion::of(*status);
    if (hasSharedFailure(fileSystem, cache, path, version))
        return fail(QStringLiteral("no thumbnail could be made of this version of the file"));
    const std::optional<SharedSize> size = sharedSizeFor(edge);
    Attempt made = makeFromFile(fileSystem, path, size ? size->edge : edge, options);
    if (!made.image) {
        if (made.damaged)
            writeSharedFailure(cache, path, version);
        return made.image;
    }
    if (size)
        writeSharedThumbnail(cache, *size, path, version, *made.image);
    return fitPicture(std::move(*made.image), {edge});
}

} // namespace Core
