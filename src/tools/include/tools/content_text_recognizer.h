#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace Tools {

// One line of printed text found in an image, and the height of its top edge in the
// image's pixels (0 at the top).
struct RecognizedLine
{
    QString text;
    double top = 0;

    bool operator==(const RecognizedLine &) const = default;
};

// When the reading of one file must end. The clock is a parameter, so that a test can
// let time pass while the engine works.
class ReadingDeadline
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit ReadingDeadline(std::chrono::milliseconds limit, Clock clock = {})
        : m_clock(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)),
          m_end(m_clock() + limit)
    {
    }
    bool hasPassed() const { return m_clock() >= m_end; }

private:
    Clock m_clock;
    std::chrono::steady_clock::time_point m_end;
};

// Recognises printed Japanese and English text in an image. Behind an interface so
// that the reader's tests run without the recognition engine. One instance may serve
// several threads at once.
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;
    // The lines found, in any order; none when recognition fails, finds nothing or has
    // not ended when the deadline passes (the engine is stopped then).
    virtual QList<RecognizedLine> recognize(const QImage &image,
                                            const ReadingDeadline &deadline) = 0;
};

// The tesseract engine with its Japanese and English data ("jpn+eng"); each thread that
// recognises gets an engine of its own, made on its first use.
std::unique_ptr<TextRecognizer> makeTesseractRecognizer();

} // namespace Tools
