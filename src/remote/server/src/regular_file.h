#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {
class FileSystem;
}

namespace Remote::Server {

// A regular file open for reading, closed when the object goes. It is opened through
// the file system service, which refuses anything but a regular file without waiting
// on a FIFO.
class RegularFile
{
public:
    RegularFile(Platform::FileSystem &fileSystem, const QString &path);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Hands the descriptor over; the caller closes it.
    int release();
    // Up to `count` further bytes; what was read before an error.
    QByteArray read(qsizetype count);

private:
    int m_fd = -1;
};

} // namespace Remote::Server
