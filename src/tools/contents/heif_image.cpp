#include "contents_module.h"

#include <libheif/heif.h>

#include <QByteArray>
#include <QImage>

#include <memory>
#include <type_traits>

extern "C" Q_DECL_EXPORT bool velmoraDecodeHeif(const QByteArray *bytes, QImage *decoded)
{
    static_assert(std::is_same_v<decltype(&velmoraDecodeHeif), Tools::Detail::DecodeHeif>);
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        heif_context_free);
    if (!context || heif_context_read_from_memory_without_copy(context.get(), bytes->constData(),
                                                               size_t(bytes->size()), nullptr)
                            .code != heif_error_Ok)
        return false;
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, heif_image_handle_release);
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          nullptr)
            .code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t *pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        return false;
    // The decoded planes belong to the heif image: the copy outlives it.
    *decoded = QImage(pixels, width, height, stride, QImage::Format_RGB888).copy();
    return !decoded->isNull();
}
