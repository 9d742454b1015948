#pragma once

#include "core/result.h"

#include <QImage>
#include <QSize>

#include <limits>

class QIODevice;

namespace Core {

// What decoding one picture may cost. The picture given is at most `edge` pixels on
// either side and at most `pixels` pixels in all (a larger one is scaled down to fit,
// keeping its shape), and the decoders may hold at most `memory` bytes meanwhile, judged
// from the file's header (and a PNG's text entries) before anything is decoded, so that
// a small file that claims a huge picture, or that carries text inflating to gigabytes,
// is refused.
struct PictureBudget
{
    int edge = std::numeric_limits<int>::max();
    qint64 pixels = std::numeric_limits<qint64>::max();
    qint64 memory = qint64(64) << 20;
};

// The size a picture of `full` pixels is given at: its own when it fits the budget's
// edge and pixels, else the largest of its shape that does (at least 1 by 1).
QSize fittedPictureSize(QSize full, const PictureBudget &budget);

// A decoded picture, brought to its fitted size if it is larger.
QImage fitPicture(QImage image, const PictureBudget &budget);

// The code of readPicture's failure when the decoder found the picture damaged, rather
// than refusing an unknown format or a picture over the budget.
inline constexpr int damagedPictureCode = -1;

// Whether the toolkit's image reader may be given the picture on `device` at all: it
// inflates and copies a PNG's text entries whole before it tells even the picture's size,
// and here they would cost more than `memory` bytes. Every use of the toolkit's reader on
// a file that another program may have written asks this first; readPicture does.
Result<void> checkPictureText(QIODevice &device, qint64 memory);

// The picture on `device` (any format of the toolkit's image readers, recognised from
// its contents) at its fitted size. Formats that can decode at a smaller size (JPEG,
// most PNG) then never hold the whole picture. A failure says why.
Result<QImage> readPicture(QIODevice &device, const PictureBudget &budget);

} // namespace Core
