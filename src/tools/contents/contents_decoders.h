#pragma once

// The libraries that the contents helper reads PDFs and HEIC pictures with.

class QByteArray;
class QImage;
class QString;

namespace Tools::Contents {

// Reads the PDF in `bytes`: the text layer of its first pages into `text` and, unless
// that text is enough, the first page drawn for recognition into `scan` (left null when
// there is no such page). False for no readable, unlocked PDF.
bool readPdf(const QByteArray &bytes, QString &text, QImage &scan);

// The primary picture of the HEIC or HEIF file in `bytes`, in grey, at the size
// recognition takes it at; false when it cannot be decoded, or decoding it would take
// more than the picture memory.
bool decodeHeif(const QByteArray &bytes, QImage &image);

} // namespace Tools::Contents
