// velmora-read-contents: reads PDFs and pictures for the program, one after another, as
// contents_reply.h describes: each request on its standard input is a file, opened by the
// program, and its extension; each reply on its standard output is the file's text. It
// ends when the program lets it go; the program kills it when a file's time is up.

#include "content_file_bytes.h"
#include "contents_extraction.h"
#include "contents_reply.h"

#include "platform/heap_growth.h"
#include "platform/helper_process.h"
#include "platform/sanitized_build.h"

#include <QFile>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Behind the program's kill, a second guard for a helper whose program is gone or stuck:
// room for the largest picture's decoding and recognition (some 1.1 GB of address space
// with the libraries) nearly three times over, and for each file the processor time of
// its time limit with some to spare.
constexpr qint64 addressSpace = qint64(3) << 30;
constexpr std::chrono::seconds processorTime = Tools::ContentsTextReader::readingTimeLimit + 10s;

constexpr int standardOutput = 1;

QString textOf(int descriptor, const QString &extension,
               Tools::Contents::TextRecognizer &recognizer)
{
    QFile input;
    if (!input.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    const QByteArray bytes = input.read(Tools::contentsSizeCap + 1);
    if (bytes.size() > Tools::contentsSizeCap || input.error() != QFileDevice::NoError)
        return {};
    return Tools::Contents::extractText(bytes, extension, recognizer);
}

} // namespace

int main()
{
#ifdef VEL_SANITIZED_BUILD
    // The sanitizer's shadow memory alone is far beyond any sane limit.
    Platform::confineHelper(0);
#else
    Platform::confineHelper(addressSpace);
#endif
    QFile output;
    if (!output.open(standardOutput, QIODevice::WriteOnly))
        return 1;
    // The recognition data is loaded with the first picture or scan.
    const auto recognizer = Tools::Contents::makeTesseractRecognizer();
    QByteArray message;
    int descriptor = -1;
    while (Platform::nextHelperRequest(message, descriptor)) {
        Platform::allowHelperProcessorTime(processorTime);
        const QString text = textOf(descriptor, QString::fromLatin1(message), *recognizer);
        const QByteArray reply = Tools::ContentsReply::encode(text, recognizer->takeMissingData());
        if (output.write(reply) != reply.size() || !output.flush())
            return 1;
        // A page's recognition frees a few hundred megabytes; the next file should not
        // find them kept and take its own beside them.
        Platform::returnFreeHeapMemory();
    }
    return 0;
}
