#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

class QIODevice;

namespace Core::Detail {

// One chunk of a PNG stream: its four-letter type and the length of its data.
struct PngChunk
{
    QByteArray type;
    quint32 length = 0;

    bool isPictureData() const { return type == "IDAT"; }
};

// Walks the chunks of a PNG stream on a device from its signature on, reading their
// headers only: a chunk's data is read when asked for and skipped otherwise, so that a
// walk costs no more than the file's length whatever the chunks claim. The walk ends at
// the end chunk, at the end of the device and at a length no chunk may have.
class PngChunkWalk
{
public:
    // Reads the signature; a device that does not start with it has no chunks.
    explicit PngChunkWalk(QIODevice &device);

    bool isPng() const { return m_isPng; }
    // The next chunk, or none at the end of the stream or where it is damaged.
    std::optional<PngChunk> next();
    // The data of the chunk `next` gave last, when it is at most `limit` bytes long and
    // the device holds all of it; read once.
    std::optional<QByteArray> data(quint32 limit);

private:
    QIODevice &m_device;
    bool m_isPng = false;
    // Where the chunk `next` gave last ends, checksum included.
    qint64 m_chunkEnd = 0;
    bool m_dataRead = false;
};

// What a zlib stream (the compressed data of PNG chunks) inflates to, when it is whole
// and inflates to at most `limit` bytes; none otherwise.
std::optional<QByteArray> inflateAtMost(QByteArrayView stream, qsizetype limit);

// How many bytes a zlib stream inflates to, counted without keeping them; stops
// counting past `limit` (a result above `limit` only says that the stream is longer).
// A damaged stream counts what came out before the damage.
qint64 inflatedLength(QByteArrayView stream, qint64 limit);

// A chunk as it is written: length, type, data and checksum.
QByteArray pngChunk(QByteArrayView type, QByteArrayView data);

} // namespace Core::Detail
