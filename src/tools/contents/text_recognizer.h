#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

namespace Tools::Contents {

// One line of printed text found in an image, and the height of its top edge in the
// image's pixels (0 at the top).
struct RecognizedLine
{
    QString text;
    double top = 0;

    bool operator==(const RecognizedLine &) const = default;
};

// Recognises printed Japanese and English text in an image. Behind an interface so
// that the tests of what is recognised where run without the recognition engine.
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;
    // The lines found, in any order; none when recognition fails or finds nothing.
    virtual QList<RecognizedLine> recognize(const QImage &image) = 0;
    // Whether an image went unrecognised since the last call because the language data is
    // not installed (the user is told so); asking clears it.
    virtual bool takeMissingData() { return false; }
};

// The tesseract engine with its Japanese and English data ("jpn+eng"), loaded when it
// first recognises.
std::unique_ptr<TextRecognizer> makeTesseractRecognizer();

} // namespace Tools::Contents
