#pragma once

// What the contents helper does with one file: the text of a PDF or of a picture. It
// runs in a process of its own (velmora-read-contents), which the program kills when the
// file's time is up: the recognition engine's search for lines and the PDF library's
// text extraction can take minutes on a hostile file and cannot be stopped otherwise.

#include "text_recognizer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace Tools::Contents {

// A picture or rendered page is recognised at no more pixels than this (a page of A4 at
// the usual scale has 3.6 million; this is one at 280 dots an inch), and no side longer
// than the engine's coordinates reach (32,767); a larger one is scaled down. The engine's
// memory and its time to find the lines grow with the pixels.
inline constexpr qint64 recognitionPixels = 8'000'000;
inline constexpr int recognitionEdge = 32'767;
// The most memory decoding one picture may take; a picture that would need more is not
// read.
inline constexpr qint64 pictureMemory = qint64(256) << 20;

// The text of the PDF or picture in `bytes`, by its lower-case `extension`: a PDF's text
// layer of its first two pages (a PDF with almost no text is taken for a scan and its
// first page recognised), or the recognised text of a picture. Empty when nothing can be
// read.
QString extractText(const QByteArray &bytes, const QString &extension, TextRecognizer &recognizer);

// Whether a PDF's text layer holds enough to be read as it is, not taken for a scan's: at
// least 20 characters that are not white space, counted as a reader sees them, not as
// UTF-16 units.
bool hasEnoughText(const QString &text);
// The factor a scanned page of this size (in points) is rendered at: about 1,600 points
// wide, at least 1.5 and at most 3 times its size, and less where the page would pass
// the recognition's pixels or edge.
double renderScale(QSizeF page);
// The recognised lines top to bottom, joined by line feeds; lines at one height keep the
// recogniser's order. Spaces the engine set between Japanese characters that each stand
// alone ("請 求 書") go; spaces between words stay.
QString joinedLines(QList<RecognizedLine> lines);
// The size a picture of `full` pixels is recognised at: its own, or the largest of its
// shape within the recognition's pixels and edge.
QSize fittedForRecognition(QSize full);
// A picture decoded for recognition: the formats of Qt's image readers, and HEIC and
// HEIF through libheif, scaled down to the recognition's pixels and edge where larger.
// Null when the bytes are no picture the readers know, or decoding them would take more
// than the picture memory.
QImage decodePicture(const QByteArray &bytes, const QString &extension);

} // namespace Tools::Contents
