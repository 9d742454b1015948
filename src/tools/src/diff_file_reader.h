#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tools {

// The bytes of a path for the system, and the text of a name from it: names in plain
// ASCII, by far the most, take a short way; every other name goes through the path
// codec, which keeps bytes that are not UTF-8.
QByteArray nativePath(const QString &path);
QString nameFromNative(const char *name);

// A regular file opened for reading by the diff engine. It is opened without blocking,
// so a FIFO or device that stands where a file was expected is refused rather than
// waited on, and never follows a last link when asked not to.
class DiffFileReader
{
public:
    enum class Links
    {
        Follow,
        Refuse
    };

    explicit DiffFileReader(const QString &path, Links links = Links::Follow);
    ~DiffFileReader();
    DiffFileReader(const DiffFileReader &) = delete;
    DiffFileReader &operator=(const DiffFileReader &) = delete;

    // Whether a regular file was opened.
    bool isOpen() const { return m_fd >= 0; }
    qint64 size() const { return m_size; }

    // Reads until `capacity` bytes are in `into` or the file ends: the count read, or
    // none when a read failed. A short read of the system is no end of the file.
    std::optional<qint64> fill(char *into, qint64 capacity);

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace Tools
