/*
 * Reads the chunk layout of a PNG stream from a device, bounds how far zlib data may inflate, and
 * builds new chunks. PngChunkWalk keeps m_chunkEnd, the device position just past the last chunk's
 * checksum. next() first skips whatever that chunk left unread, then reads an 8-byte header.
 * data() reads that chunk's body at most once before the next call to next(). inflateAtMost and
 * inflatedLength share the Inflater wrapper, and pngChunk writes length, type, data and CRC.
 */
#include "png_chunks.h"

#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>

namespace Core::Detail {

namespace {

// PNG keeps every length below 2^31, and a chunk's type is four ASCII letters.
constexpr quint32 longestChunk = 0x7FFFFFFF;

// Checks letters only; callers pass exactly four bytes sliced from an 8-byte header.
bool isChunkType(QByteArrayView type)
{
    return std::all_of(type.begin(), type.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// An inflater over a whole stream; the stream's chunk lengths fit zlib's counters.
class Inflater
{
public:
    explicit Inflater(QByteArrayView stream)
    {
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data()));
        // Input beyond 0x7FFFFFFF bytes is never handed to zlib, so the cast to uInt cannot wrap.
        m_stream.avail_in = uInt(std::min<qsizetype>(stream.size(), longestChunk));
        // If initialisation fails, inflateInto reports Z_STREAM_ERROR and the destructor skips
        // inflateEnd.
        m_ready = inflateInit(&m_stream) == Z_OK;
    }
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Inflates into `out`; Z_STREAM_END when the stream ended whole.
    int inflateInto(char *out, qsizetype room)
    {
        if (!m_ready)
            return Z_STREAM_ERROR;
        m_stream.next_out = reinterpret_cast<Bytef *>(out);
        m_stream.avail_out = uInt(room);
        return inflate(&m_stream, Z_NO_FLUSH);
    }
    qint64 inflated() const { return qint64(m_stream.total_out); }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

} // namespace

PngChunkWalk::PngChunkWalk(QIODevice &device) : m_device(device)
{
    // A short read or any other eight bytes leaves m_isPng false, so next() yields nothing.
    m_isPng = m_device.read(8) == QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    // Starting just past the signature, the first next() has nothing to skip.
    m_chunkEnd = m_device.pos();
}

std::optional<PngChunk> PngChunkWalk::next()
{
    if (!m_isPng)
        return std::nullopt;
    const qint64 ahead = m_chunkEnd - m_device.pos();
    // `ahead` is the unread rest of the previous chunk, checksum included. For example, a 13-byte
    // chunk whose header ends at 16 gives m_chunkEnd 33, so 17 bytes are skipped when data() was
    // not called. A negative value means the device moved past the chunk.
    if (ahead < 0 || (ahead > 0 && m_device.skip(ahead) != ahead))
        return std::nullopt;
    const QByteArray header = m_device.read(8);
    if (header.size() != 8)
        return std::nullopt;
    // Header bytes 0–3 hold the big-endian data length and bytes 4–7 hold the type.
    PngChunk chunk{header.sliced(4), qFromBigEndian<quint32>(header.constData())};
    if (chunk.length > longestChunk || !isChunkType(chunk.type))
        return std::nullopt;
    // After the end chunk there is nothing to read.
    m_isPng = chunk.type != "IEND";
    // The 4 bytes added are the CRC that follows the data.
    m_chunkEnd = m_device.pos() + chunk.length + 4;
    m_dataRead = false;
    return chunk;
}

std::optional<QByteArray> PngChunkWalk::data(quint32 limit)
{
    // Right after next(), this equals chunk.length; it is negative if the device has moved past
    // the data.
    const qint64 length = m_chunkEnd - 4 - m_device.pos();
    if (m_dataRead || length < 0 || length > limit)
        return std::nullopt;
    // Set before reading, so a failed or short read still blocks a second attempt.
    m_dataRead = true;
    QByteArray bytes = m_device.read(length);
    if (bytes.size() != length)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> inflateAtMost(QByteArrayView stream, qsizetype limit)
{
    Inflater inflater(stream);
    // One byte of room beyond the limit tells a stream of exactly `limit` bytes from a
    // longer one.
    QByteArray out(limit + 1, Qt::Uninitialized);
    // A single inflate call: a stream that does not reach its end within the room given yields
    // none.
    if (inflater.inflateInto(out.data(), out.size()) != Z_STREAM_END)
        return std::nullopt;
    // Shrinks the buffer to the bytes zlib actually produced.
    out.truncate(inflater.inflated());
    return out;
}

qint64 inflatedLength(QByteArrayView stream, qint64 limit)
{
    Inflater inflater(stream);
    std::array<char, 16 * 1024> scratch{};
    // Each pass inflates up to 16 KiB. The loop stops at stream end, on an error or stall, or once
    // the count passes `limit`. With a limit of 20000, for example, the count can go from 16384 to
    // 32768 before it stops.
    while (inflater.inflated() <= limit) {
        if (inflater.inflateInto(scratch.data(), qsizetype(scratch.size())) != Z_OK)
            break;
    }
    return inflater.inflated();
}

QByteArray pngChunk(QByteArrayView type, QByteArrayView data)
{
    QByteArray chunk(4, Qt::Uninitialized);
    // The length field counts the data only, not the type or the CRC.
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk.append(type.data(), type.size()).append(data.data(), data.size());
    // The CRC covers type and data, skipping the four length bytes; crc32(0, nullptr, 0) supplies
    // zlib's initial value.
    const uLong crc =
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(chunk.constData() + 4),
              uInt(chunk.size() - 4));
    char tail[4];
    qToBigEndian<quint32>(quint32(crc), tail);
    return chunk.append(tail, 4);
}

} // namespace Core::Detail
