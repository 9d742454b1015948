#include "contents_module.h"

#include <libheif/heif.h>

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

// What decoding takes besides the picture given: the decoder's frame and libheif's
// planes of brightness and colour (4:2:0, a byte and a half a pixel) each.
constexpr double decodingBytesPerPixel = 3;

// The brightness plane of a decoded picture, 8 bits a sample or more (in two bytes).
struct Plane
{
    const uchar *data = nullptr;
    int stride = 0;
    int bits = 8;
    QSize size;

    unsigned sample(int x, int y) const
    {
        const uchar *row = data + qint64(y) * stride;
        return bits <= 8 ? row[x] : reinterpret_cast<const quint16 *>(row)[x] >> (bits - 8);
    }
};

// A grey picture of `to` pixels, each the mean of the plane's samples under it. The
// toolkit's smooth scaling would first copy the whole picture at four bytes a pixel.
QImage shrunk(const Plane &plane, QSize to)
{
    const QSize from = plane.size;
    QImage image(to, QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    for (int y = 0; y < to.height(); ++y) {
        const int top = int(qint64(y) * from.height() / to.height());
        const int bottom = std::max(top + 1, int(qint64(y + 1) * from.height() / to.height()));
        uchar *row = image.scanLine(y);
        for (int x = 0; x < to.width(); ++x) {
            const int left = int(qint64(x) * from.width() / to.width());
            const int right = std::max(left + 1, int(qint64(x + 1) * from.width() / to.width()));
            quint64 sum = 0;
            for (int sy = top; sy < bottom; ++sy)
                for (int sx = left; sx < right; ++sx)
                    sum += plane.sample(sx, sy);
            row[x] = uchar(sum / quint64((bottom - top) * (right - left)));
        }
    }
    return image;
}

} // namespace

// Text is recognised in grey, so the picture is decoded to brightness and colour and
// only the brightness is kept: no conversion to red, green and blue at three bytes a
// pixel, and no copy of the whole picture.
extern "C" Q_DECL_EXPORT bool velmoraDecodeHeif(const QByteArray *bytes, qint64 memoryBudget,
                                                QSize (*fittedSize)(QSize), QImage *decoded)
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
    // The size the file declares decides before anything is decoded.
    const QSize declared(heif_image_handle_get_width(handle.get()),
                         heif_image_handle_get_height(handle.get()));
    if (declared.isEmpty())
        return false;
    const QSize fitted = fittedSize(declared);
    const double cost = double(declared.width()) * declared.height() * decodingBytesPerPixel +
                        double(fitted.width()) * fitted.height();
    if (cost > double(memoryBudget))
        return false;
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_YCbCr, heif_chroma_420, nullptr)
            .code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    Plane plane;
    plane.data = heif_image_get_plane_readonly(image.get(), heif_channel_Y, &plane.stride);
    plane.bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_Y);
    plane.size = QSize(heif_image_get_width(image.get(), heif_channel_Y),
                       heif_image_get_height(image.get(), heif_channel_Y));
    if (!plane.data || plane.size.isEmpty() || plane.bits < 8 || plane.bits > 16)
        return false;
    // The plane belongs to the heif image: what is kept is a grey copy at the fitted size.
    *decoded = shrunk(plane, fittedSize(plane.size));
    return !decoded->isNull();
}
