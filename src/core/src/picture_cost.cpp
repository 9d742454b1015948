#include "picture_cost.h"

#include "png_chunks.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Core::Detail {

namespace {

// Sizes are computed in floating point: a header may claim 2^31 by 2^31 pixels, which
// overflows any integer product of bytes.
double pixels(double width, double height)
{
    return std::max(width, 0.0) * std::max(height, 0.0);
}

// Restores the device's position however the header reading ends.
class PositionKeeper
{
public:
    explicit PositionKeeper(QIODevice &device) : m_device(device), m_pos(device.pos()) {}
    ~PositionKeeper() { m_device.seek(m_pos); }
    PositionKeeper(const PositionKeeper &) = delete;
    PositionKeeper &operator=(const PositionKeeper &) = delete;

private:
    QIODevice &m_device;
    qint64 m_pos;
};

struct JpegFrame
{
    double width = 0;
    double height = 0;
    bool progressive = false;
    // Bytes of coefficients a progressive decode keeps for the whole picture.
    double coefficientBytes = 0;
};

// The frame header (SOFn) of a JPEG stream: each component's sampling factors give the
// blocks of 64 two-byte coefficients it is made of.
JpegFrame readJpegFrame(quint8 marker, const QByteArray &segment)
{
    JpegFrame frame;
    frame.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    if (segment.size() < 6)
        return frame;
    const auto *d = reinterpret_cast<const uchar *>(segment.constData());
    frame.height = qFromBigEndian<quint16>(d + 1);
    frame.width = qFromBigEndian<quint16>(d + 3);
    const int components = d[5];
    if (segment.size() < 6 + 3 * components || components == 0)
        return frame;
    int hMax = 1, vMax = 1;
    for (int i = 0; i < components; ++i) {
        hMax = std::max(hMax, d[7 + 3 * i] >> 4);
        vMax = std::max(vMax, d[7 + 3 * i] & 15);
    }
    for (int i = 0; i < components; ++i) {
        const int h = std::max(1, d[7 + 3 * i] >> 4);
        const int v = std::max(1, d[7 + 3 * i] & 15);
        const double columns = std::ceil(std::ceil(frame.width * h / hMax) / 8);
        const double rows = std::ceil(std::ceil(frame.height * v / vMax) / 8);
        frame.coefficientBytes += columns * rows * 64 * 2;
    }
    return frame;
}

// Walks the marker segments up to the frame header; nothing when there is none before
// the picture data starts or the stream is damaged.
std::optional<JpegFrame> jpegFrame(QIODevice &device)
{
    // Markers before the frame are application data (EXIF, colour profiles), each at
    // most 64 KiB; a stream that has not reached its frame after this many is no
    // picture to spend time on.
    constexpr int segmentLimit = 256;
    if (device.read(2) != QByteArrayLiteral("\xFF\xD8"))
        return std::nullopt;
    for (int i = 0; i < segmentLimit; ++i) {
        char c = 0;
        if (!device.getChar(&c) || quint8(c) != 0xFF)
            return std::nullopt;
        while (quint8(c) == 0xFF) { // fill bytes
            if (!device.getChar(&c))
                return std::nullopt;
        }
        const auto marker = quint8(c);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // the end, or the picture data, before any frame
        const QByteArray lengthBytes = device.read(2);
        if (lengthBytes.size() != 2)
            return std::nullopt;
        const int length = qFromBigEndian<quint16>(lengthBytes.constData());
        if (length < 2)
            return std::nullopt;
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame)
            return readJpegFrame(marker, device.read(length - 2));
        if (!device.skip(length - 2))
            return std::nullopt;
    }
    return std::nullopt;
}

double jpegCost(QIODevice &device, QSize declared, QSize scaled)
{
    double width = declared.width(), height = declared.height();
    double coefficients = 0;
    if (const auto frame = jpegFrame(device); frame && frame->width > 0 && frame->height > 0) {
        width = frame->width;
        height = frame->height;
        if (frame->progressive)
            coefficients = frame->coefficientBytes;
    }
    // The decoder picks the largest reduction of 1/2, 1/4 or 1/8 that still covers the
    // size asked for.
    const double fits = std::min(width / scaled.width(), height / scaled.height());
    int reduction = 1;
    while (reduction < 8 && reduction * 2 <= fits)
        reduction *= 2;
    return pixels(std::ceil(width / reduction), std::ceil(height / reduction)) * 4 + coefficients;
}

double pngCost(QIODevice &device, QSize declared)
{
    const QByteArray header = device.read(29);
    const double full = pixels(declared.width(), declared.height());
    if (header.size() < 29 || header.mid(12, 4) != "IHDR")
        return full * 16;
    const auto depth = quint8(header[24]);
    const auto colourType = quint8(header[25]);
    const bool interlaced = header[28] != 0;
    // Eight-bit colour, with or without alpha and grey with alpha, is read row by row
    // into the smaller picture; grey, palette and 16-bit pictures are read whole and
    // converted, which takes about 6 bytes a pixel (16 for 16-bit ones).
    const bool rowByRow =
        !interlaced && depth == 8 && (colourType == 2 || colourType == 4 || colourType == 6);
    if (rowByRow)
        return double(declared.width()) * 8 * 2;
    return full * (depth == 16 ? 16 : 6);
}

// Icon files keep their larger pictures as whole PNG streams, which the toolkit reads with
// its PNG reader; an icon file is small, and one larger than this is no icon to read.
constexpr qint64 largestIconFile = qint64(16) << 20;
const QByteArray pngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

// libpng refuses a chunk, and an inflated text entry, longer than its limit of 8,000,000
// bytes for one allocation; no entry holds more.
constexpr qint64 longestPngEntry = 8'000'000;
// The toolkit keeps each entry as libpng hands it over, as a copy in UTF-16, a simplified
// copy of that and a part of a description of all entries: about six bytes a byte of
// text (measured with entries of a megabyte and more).
constexpr qint64 bytesPerTextByte = 6;

// The bytes of text a text chunk gives the reader, counted up to a little past `limit`.
qint64 pngTextLength(PngChunkWalk &walk, const PngChunk &chunk, qint64 limit)
{
    if (chunk.type == "tEXt")
        return chunk.length;
    const std::optional<QByteArray> data = walk.data(quint32(longestPngEntry));
    const qsizetype keyEnd = data ? data->indexOf('\0') : -1;
    if (keyEnd < 0)
        return 0;                     // refused by libpng before anything is inflated
    qsizetype textStart = keyEnd + 2; // zTXt: the key, its end and the compression method
    if (chunk.type == "iTXt") {
        // The key, a compression flag and method, a language tag, a translated key.
        const bool compressed = keyEnd + 1 < data->size() && data->at(keyEnd + 1) != 0;
        const qsizetype language = data->indexOf('\0', keyEnd + 3);
        const qsizetype translated = language < 0 ? -1 : data->indexOf('\0', language + 1);
        if (translated < 0)
            return 0;
        if (!compressed)
            return data->size() - translated - 1;
        textStart = translated + 1;
    }
    if (textStart > data->size())
        return 0;
    return inflatedLength(QByteArrayView(*data).sliced(textStart), limit);
}

// The bytes of text the chunks of a PNG stream from the device's position on give the
// reader, counted up to a little past `limit`.
qint64 pngText(QIODevice &device, qint64 limit)
{
    PngChunkWalk walk(device);
    qint64 text = 0;
    while (text <= limit) {
        const std::optional<PngChunk> chunk = walk.next();
        if (!chunk)
            break;
        if (chunk->type == "tEXt" || chunk->type == "zTXt" || chunk->type == "iTXt")
            text += std::min(pngTextLength(walk, *chunk, limit - text), longestPngEntry);
    }
    return text;
}

} // namespace

qint64 pictureTextCost(QIODevice &device, const QByteArray &format, qint64 limit)
{
    const PositionKeeper keeper(device);
    if (!device.seek(0))
        return std::numeric_limits<qint64>::max();
    const qint64 textLimit = limit / bytesPerTextByte;
    qint64 text = 0;
    if (format == "png") {
        text = pngText(device, textLimit);
    } else if (format == "ico" || format == "cur" || format == "icns") {
        if (device.size() > largestIconFile)
            return std::numeric_limits<qint64>::max();
        QBuffer icons;
        icons.setData(device.read(largestIconFile));
        icons.open(QIODevice::ReadOnly);
        const QByteArray &bytes = icons.data();
        for (qsizetype at = bytes.indexOf(pngSignature); at >= 0 && text <= textLimit;
             at = bytes.indexOf(pngSignature, at + 1)) {
            icons.seek(at);
            text += pngText(icons, textLimit - text);
        }
    }
    return text > textLimit ? std::numeric_limits<qint64>::max() : text * bytesPerTextByte;
}

qint64 decodingCost(QIODevice &device, const QByteArray &format, QSize declared, QSize scaled)
{
    if (declared.isEmpty() || scaled.isEmpty())
        return 0;
    const PositionKeeper keeper(device);
    if (!device.seek(0))
        return std::numeric_limits<qint64>::max();
    const double result = pixels(scaled.width(), scaled.height()) * 4;
    double decoding = 0;
    if (format == "jpeg")
        decoding = jpegCost(device, declared, scaled);
    else if (format == "png")
        decoding = pngCost(device, declared);
    else if (format.startsWith("svg"))
        decoding = 0; // drawn straight at the smaller size
    else if (format == "gif")
        decoding = pixels(declared.width(), declared.height()) * 8; // the frame and the canvas
    else
        decoding = pixels(declared.width(), declared.height()) * 4;
    const double total = result + decoding;
    return total >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                               : qint64(total);
}

} // namespace Core::Detail
