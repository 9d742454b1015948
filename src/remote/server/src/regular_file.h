#pragma once

#include <QByteArray>
#include <QString>

namespace Remote::Server {

// A regular file open for reading, closed when the object goes. The open never waits
// (O_NONBLOCK, so a FIFO cannot hold it up) and the file type is checked on the open
// descriptor, so the path cannot be swapped for a FIFO or a device in between.
class RegularFile
{
public:
    explicit RegularFile(const QString &path);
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
