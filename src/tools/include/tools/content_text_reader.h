#pragma once

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <stop_token>

namespace Platform {
class FileSystem;
}

namespace Tools {

// Turns a file into the plain text that renaming from contents reads its date, title
// and destination from: the text layer of a PDF's first two pages (a PDF with almost no
// text is taken for a scan and its first page recognised), the recognised text of an
// image, or a text file read as UTF-8. It never fails: whatever cannot be read, is not
// a regular file or is larger than 64 MiB gives the empty text, and a longer text than
// the date, title and destination are searched in is cut.
//
// PDFs and pictures are read by a helper program (velmora-read-contents) in a process of
// its own, given the file already open: the recognition engine and the PDF library can
// take minutes and gigabytes over a hostile file and cannot be stopped from outside, so
// the process is killed when the file's time is up or the reading is stopped, and the
// file then gives the empty text, as does an answer that is not whole. Reading a scan
// takes seconds; call it off the main thread. Keeps nothing between calls; any thread.
class ContentsTextReader
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Services
    {
        Platform::FileSystem &fileSystem;
        // The helper program; default: found from the running program's place
        // (helperProgram).
        QString helper = {};
        // The clock the time limit is kept by; default: the steady clock.
        Clock clock = {};
    };

    explicit ContentsTextReader(Services services);

    // The longest text a file gives, in UTF-16 units: some twenty pages of print, where a
    // document's date and title are long found.
    static constexpr qsizetype longestText = 64 * 1024;
    // The longest that reading one file may take: a file that has not been read by then
    // gives nothing.
    static constexpr std::chrono::seconds readingTimeLimit{30};
    // The helper's file name.
    static constexpr char helperName[] = "velmora-read-contents";

    // Lower-case extensions read as images, and as text.
    static const QSet<QString> &imageExtensions();
    static const QSet<QString> &textExtensions();
    // Whether the reader reads such a file at all: its lower-cased extension is "pdf" or
    // one of the two sets. The context menu offers the tool only for these.
    static bool isReadable(const QString &path);
    // The helper at `path` (where the program's parts are found: see
    // Core::programPartPath), or empty when that is not an executable file.
    static QString findHelper(const QString &path);
    // The helper of the running program, looked for once.
    static QString helperProgram();

    // What reading a file gave: its text, and whether it held a picture or scan that went
    // unread because text recognition is not installed.
    struct Reading
    {
        QString text;
        bool recognitionMissing = false;

        bool operator==(const Reading &) const = default;
    };

    // The text of the file; the empty text also when `stop` is requested meanwhile.
    Reading read(const QString &path, std::stop_token stop = {}) const;
    QString text(const QString &path, std::stop_token stop = {}) const
    {
        return read(path, std::move(stop)).text;
    }

private:
    Reading helperText(const QString &path, const QString &extension,
                       const std::function<bool()> &timeIsUp, std::stop_token stop) const;

    Platform::FileSystem &m_fileSystem;
    QString m_helper;
    Clock m_clock;
};

} // namespace Tools
