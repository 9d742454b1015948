#pragma once

// Small files that claim huge pictures, for tests of decoders that must judge the cost
// of a picture before decoding it.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QtEndian>

namespace TestSupport {

// A tiny JPEG whose frame header claims `declared` pixels; the data that follows is
// that of 16 x 16 pixels.
inline QByteArray jpegDeclaring(QSize declared, bool progressive)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(10);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    const qsizetype frame = bytes.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");
    Q_ASSERT(frame > 0);
    qToBigEndian<quint16>(quint16(declared.height()), bytes.data() + frame + 5);
    qToBigEndian<quint16>(quint16(declared.width()), bytes.data() + frame + 7);
    return bytes;
}

// Writes bits the way deflate packs them: each value from its lowest bit, Huffman codes
// from their highest.
class BitWriter
{
public:
    void bits(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    void code(quint32 value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    QByteArray finish() { return m_filled ? m_bytes + char(m_current) : m_bytes; }

private:
    void bit(quint32 b)
    {
        m_current |= quint8(b << m_filled);
        if (++m_filled == 8) {
            m_bytes += char(m_current);
            m_current = 0;
            m_filled = 0;
        }
    }
    QByteArray m_bytes;
    quint8 m_current = 0;
    int m_filled = 0;
};

// A zlib stream of `count` zero bytes in deflate's fixed codes: one literal zero, then
// copies of 258 bytes from one byte back; a few hundred kilobytes for 150 MB.
inline QByteArray zlibZeros(qint64 count)
{
    BitWriter out;
    out.bits(1, 1); // the last block
    out.bits(1, 2); // fixed codes
    qint64 left = count;
    if (left > 0) {
        out.code(0x30, 8); // literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        out.code(0xC5, 8); // length 258
        out.code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        out.code(0x30, 8);
    out.code(0, 7); // end of block
    QByteArray stream = QByteArray("\x78\x01", 2) + out.finish();
    // Adler-32 of zeros: the first sum stays 1, the second grows by 1 a byte.
    const quint32 adler = (quint32(count % 65521) << 16) | 1;
    char tail[4];
    qToBigEndian(adler, tail);
    return stream + QByteArray(tail, 4);
}

inline quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    char length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    const QByteArray typed = QByteArray(type) + data;
    char crc[4];
    qToBigEndian<quint32>(crc32Of(typed), crc);
    return QByteArray(length, 4) + typed + QByteArray(crc, 4);
}

enum class PngColour
{
    Grey = 0,
    Rgb = 2
};

// A black 8-bit PNG of `size` pixels, its rows in Adam7's seven passes when interlaced.
inline QByteArray blankPng(QSize size, PngColour colour, bool interlaced)
{
    const int channels = colour == PngColour::Rgb ? 3 : 1;
    const auto rowsBytes = [&](qint64 w, qint64 h) { return w > 0 ? h * (1 + w * channels) : 0; };
    qint64 raw = 0;
    if (!interlaced) {
        raw = rowsBytes(size.width(), size.height());
    } else {
        static constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto &[x0, y0, dx, dy] : passes)
            raw += rowsBytes((size.width() - x0 + dx - 1) / dx, (size.height() - y0 + dy - 1) / dy);
    }
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = 8;
    header[9] = char(colour);
    header[12] = interlaced ? 1 : 0;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", zlibZeros(raw)) + pngChunk("IEND", {});
}

// A text chunk of a PNG: plain (tEXt), compressed (zTXt) or international (iTXt, its
// text compressed or not).
enum class PngText
{
    Plain,
    Compressed,
    International,
    InternationalCompressed
};

inline QByteArray pngTextChunk(const QByteArray &key, const QByteArray &value, PngText kind)
{
    // The toolkit's compression, without the length it puts in front.
    const auto compressed = [&] { return qCompress(value, 9).mid(4); };
    switch (kind) {
    case PngText::Plain:
        return pngChunk("tEXt", key + '\0' + value);
    case PngText::Compressed:
        return pngChunk("zTXt", key + QByteArray(2, '\0') + compressed());
    case PngText::International:
        return pngChunk("iTXt", key + QByteArray(5, '\0') + value);
    case PngText::InternationalCompressed:
        return pngChunk("iTXt", key + QByteArray("\0\1\0\0\0", 5) + compressed());
    }
    return {};
}

// `count` compressed text chunks that each inflate to `inflated` bytes, a few kilobytes
// apiece: what a planted file uses to cost a reader gigabytes.
inline QByteArray compressedTextBomb(int count, qsizetype inflated)
{
    const QByteArray stream = qCompress(QByteArray(inflated, 'x'), 9).mid(4);
    QByteArray chunks;
    for (int i = 0; i < count; ++i)
        chunks +=
            pngChunk("zTXt", "Comment " + QByteArray::number(i) + QByteArray(2, '\0') + stream);
    return chunks;
}

// `png` with `chunks` right after its header chunk, or right before its end chunk.
enum class ChunkPlace
{
    BeforePicture,
    AfterPicture
};

inline QByteArray withPngChunks(const QByteArray &png, const QByteArray &chunks,
                                ChunkPlace place = ChunkPlace::BeforePicture)
{
    const qsizetype at = place == ChunkPlace::BeforePicture ? 8 + 25 : png.size() - 12;
    return png.left(at) + chunks + png.mid(at);
}

// An icon file (ICO) of one picture kept as a PNG stream, as icons keep their larger
// pictures.
inline QByteArray icoHolding(const QByteArray &png)
{
    QByteArray ico(6 + 16, '\0');
    qToLittleEndian<quint16>(1, ico.data() + 2);  // an icon, not a cursor
    qToLittleEndian<quint16>(1, ico.data() + 4);  // of one picture
    qToLittleEndian<quint16>(1, ico.data() + 10); // one plane
    qToLittleEndian<quint16>(32, ico.data() + 12);
    qToLittleEndian<quint32>(quint32(png.size()), ico.data() + 14);
    qToLittleEndian<quint32>(quint32(ico.size()), ico.data() + 18);
    return ico + png;
}

// An icon file of macOS (ICNS) of one 128-pixel picture kept as a PNG stream.
inline QByteArray icnsHolding(const QByteArray &png)
{
    QByteArray entry = "ic07" + QByteArray(4, '\0') + png;
    qToBigEndian<quint32>(quint32(entry.size()), entry.data() + 4);
    QByteArray icns = "icns" + QByteArray(4, '\0') + entry;
    qToBigEndian<quint32>(quint32(icns.size()), icns.data() + 4);
    return icns;
}

} // namespace TestSupport
