#pragma once

#include "tools/content_text_recognizer.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <chrono>

namespace Platform {
class FileSystem;
}

namespace Tools {

// Turns a file into the plain text that renaming from contents reads its date, title
// and destination from: the text layer of a PDF's first two pages (a PDF with almost no
// text is taken for a scan and its first page recognised), the recognised text of an
// image, or a text file read as UTF-8. It never fails: whatever cannot be read, is not
// a regular file or is larger than 64 MiB gives the empty text, and a longer text than
// the date, title and destination are searched in is cut. Pictures and pages are
// recognised at a bounded size, and a file whose reading passes the time limit gives the
// empty text too. Reading a scan takes seconds; call it off the main thread. Keeps
// nothing between calls; any thread.
class ContentsTextReader
{
public:
    struct Services
    {
        Platform::FileSystem &fileSystem;
        TextRecognizer &recognizer;
        // The clock the time limit is kept by; default: the steady clock.
        ReadingDeadline::Clock clock = {};
    };

    explicit ContentsTextReader(Services services);

    // The longest text a file gives, in UTF-16 units: some twenty pages of print, where a
    // document's date and title are long found.
    static constexpr qsizetype longestText = 64 * 1024;
    // A picture or rendered page is recognised at no more pixels than this (a page of A4
    // at the usual scale has 3.6 million; this is one at 280 dots an inch), and no side
    // longer than the engine's coordinates reach (32,767); a larger one is scaled down. The
    // engine's memory and its time to find the lines grow with the pixels.
    static constexpr qint64 recognitionPixels = 8'000'000;
    static constexpr int recognitionEdge = 32'767;
    // The most memory decoding one picture may take; a picture that would need more is
    // not read.
    static constexpr qint64 pictureMemory = qint64(256) << 20;
    // The longest that reading one file may take: a page that the engine has not read by
    // then gives nothing.
    static constexpr std::chrono::seconds readingTimeLimit{30};

    // Lower-case extensions read as images, and as text.
    static const QSet<QString> &imageExtensions();
    static const QSet<QString> &textExtensions();
    // Whether the reader reads such a file at all: its lower-cased extension is "pdf" or
    // one of the two sets. The context menu offers the tool only for these.
    static bool isReadable(const QString &path);
    // The factor a scanned page of this size (in points) is rendered at: about 1,600
    // points wide, at least 1.5 and at most 3 times its size, and less where the page
    // would pass the recognition's pixels or edge.
    static double renderScale(QSizeF page);
    // The recognised lines top to bottom, joined by line feeds; lines at one height keep
    // the recogniser's order.
    static QString joinedLines(QList<RecognizedLine> lines);

    QString text(const QString &path) const;

private:
    QString pdfText(const QString &path, const ReadingDeadline &deadline) const;
    QString pictureText(const QString &path, const QString &extension,
                        const ReadingDeadline &deadline) const;
    QString recognizeText(const QImage &image, const ReadingDeadline &deadline) const;

    Platform::FileSystem &m_fileSystem;
    TextRecognizer &m_recognizer;
    ReadingDeadline::Clock m_clock;
};

} // namespace Tools
