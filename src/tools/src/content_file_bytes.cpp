#include "content_file_bytes.h"

#include "platform/file_system.h"

#include <libheif/heif.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <memory>

namespace Tools {
namespace {

QImage decodeHeif(const QByteArray &bytes)
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        heif_context_free);
    if (!context || heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                               size_t(bytes.size()), nullptr)
                            .code != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, heif_image_handle_release);
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          nullptr)
            .code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t *pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        return {};
    // The decoded planes belong to the heif image: the copy outlives it.
    return QImage(pixels, width, height, stride, QImage::Format_RGB888).copy();
}

} // namespace

std::optional<QByteArray> readContentsFile(Platform::FileSystem &fileSystem, const QString &path)
{
    const std::unique_ptr<QFile> file = Platform::openRegularQFile(fileSystem, path);
    if (!file || file->size() > contentsSizeCap)
        return std::nullopt;
    // The size is read once more while reading: a file that grew meanwhile stays capped.
    QByteArray bytes = file->read(contentsSizeCap + 1);
    if (bytes.size() > contentsSizeCap || file->error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QImage decodeContentsImage(const QByteArray &bytes, const QString &extension)
{
    if (extension == QStringLiteral("heic") || extension == QStringLiteral("heif"))
        if (QImage image = decodeHeif(bytes); !image.isNull())
            return image;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace Tools
