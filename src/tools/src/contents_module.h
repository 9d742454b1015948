#pragma once

// Reading the text of scans, PDFs and HEIC pictures lives in a module of its own
// (velmora-contents), loaded when the first file is read: the recognition engine, the
// PDF library and the HEIF codecs then cost a start of the program nothing.

#include <QSize>
#include <QSizeF>
#include <QtGlobal>

class QByteArray;
class QImage;
class QString;

namespace Tools {
class ReadingDeadline;
class TextRecognizer;
} // namespace Tools

namespace Tools::Detail {

// A new tesseract recognizer for Japanese and English, owned by the caller.
using MakeTextRecognizer = TextRecognizer *(*)();
constexpr char makeTextRecognizerSymbol[] = "velmoraMakeTextRecognizer";

// Reads the PDF in `bytes`: the text layer of its first `pages` pages into `text` and,
// unless `enoughText` accepts that text, the first page drawn at `scaleFor(its size in
// points)` times 72 dots an inch into `scan` (left null when there is no such page or the
// deadline passed while drawing). False for no readable, unlocked PDF.
using ReadPdf = bool (*)(const QByteArray *bytes, int pages, bool (*enoughText)(const QString &),
                         double (*scaleFor)(QSizeF), const ReadingDeadline *deadline, QString *text,
                         QImage *scan);
constexpr char readPdfSymbol[] = "velmoraReadPdf";

// The primary picture of the HEIC or HEIF file in `bytes`, in grey, at `fittedSize(its
// size)`; false when it cannot be decoded, or decoding it would take more than
// `memoryBudget` bytes.
using DecodeHeif = bool (*)(const QByteArray *bytes, qint64 memoryBudget,
                            QSize (*fittedSize)(QSize), QImage *image);
constexpr char decodeHeifSymbol[] = "velmoraDecodeHeif";

} // namespace Tools::Detail
