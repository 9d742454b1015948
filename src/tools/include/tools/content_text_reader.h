#pragma once

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

namespace Platform {
class FileSystem;
}

namespace Tools {

class TextRecognizer;
struct RecognizedLine;

// Turns a file into the plain text that renaming from contents reads its date, title
// and destination from: the text layer of a PDF's first two pages (a PDF with almost no
// text is taken for a scan and its first page recognised), the recognised text of an
// image, or a text file read as UTF-8. It never fails: whatever cannot be read, is not
// a regular file or is larger than 64 MiB gives the empty text, and a longer text than
// the date, title and destination are searched in is cut. Reading a scan takes
// seconds; call it off the main thread. Keeps nothing between calls; any thread.
class ContentsTextReader
{
public:
    struct Services
    {
        Platform::FileSystem &fileSystem;
        TextRecognizer &recognizer;
    };

    explicit ContentsTextReader(Services services);

    // The longest text a file gives, in UTF-16 units: some twenty pages of print, where a
    // document's date and title are long found.
    static constexpr qsizetype longestText = 64 * 1024;

    // Lower-case extensions read as images, and as text.
    static const QSet<QString> &imageExtensions();
    static const QSet<QString> &textExtensions();
    // Whether the reader reads such a file at all: its lower-cased extension is "pdf" or
    // one of the two sets. The context menu offers the tool only for these.
    static bool isReadable(const QString &path);
    // The factor a scanned page of this width (in points) is rendered at: about 1,600
    // points wide, at least 1.5 and at most 3 times its size.
    static double renderScale(double pageWidth);
    // The recognised lines top to bottom, joined by line feeds; lines at one height keep
    // the recogniser's order.
    static QString joinedLines(QList<RecognizedLine> lines);

    QString text(const QString &path) const;
    QString pdfText(const QString &path) const;
    QString recognizeText(const QImage &image) const;

private:
    Platform::FileSystem &m_fileSystem;
    TextRecognizer &m_recognizer;
};

} // namespace Tools
