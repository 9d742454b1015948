#pragma once

#include <QByteArray>
#include <QSize>

class QIODevice;

namespace Core::Detail {

// What the toolkit's decoders hold at their peak while a picture of `declared` pixels
// becomes a thumbnail of `scaled` pixels, in bytes, judged from the file's header alone
// so that a small file claiming a huge picture is refused before anything is decoded.
// JPEG decodes at 1/2, 1/4 or 1/8 of its size, except that a progressive one keeps all
// of its coefficients; PNG decodes row by row into the smaller size when it reads as
// 8-bit colour without interlacing, and whole otherwise; other formats decode whole.
// The device's position is left as it was.
qint64 decodingCost(QIODevice &device, const QByteArray &format, QSize declared, QSize scaled);

// What the toolkit's PNG reader holds for the text entries of a picture of `format`, in
// bytes: of a PNG file, and of the PNG streams inside icon files (ICO, CUR, ICNS). The
// reader reads all of them, before and after the picture data, inflates the compressed
// ones (each up to 8 MB) and keeps several copies of each, all before handing over the
// picture: a file of a megabyte can cost gigabytes. Judged by walking the chunks and
// inflating the compressed entries without keeping them, only until the cost is known to
// pass `limit` (a result above `limit` says no more than that). Zero for other formats.
// The device's position is left as it was.
qint64 pictureTextCost(QIODevice &device, const QByteArray &format, qint64 limit);

} // namespace Core::Detail
