#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace Platform {

// Files that must never be readable by anybody but this user, such as keys. Each call
// gives 0, or the errno of what failed.

// Makes the folder (and its missing parents) and ensures that it is a folder of this
// user, not a link, with mode 0700. A looser existing folder is tightened. Something
// else at the path gives ENOTDIR, a folder of another user EPERM.
[[nodiscard]] int ensurePrivateFolder(const QString &path);

// Replaces folder/name with the data. The data goes to a new file created with mode 0600
// beside it, which is synced and renamed over the old one, so that the contents are
// never readable by anybody else, not even while being written, and a crash leaves the
// old file or the new one. Not being able to ensure mode 0600 is a failure.
[[nodiscard]] int writePrivateFile(const QString &folder, const QString &name,
                                   const QByteArray &data);

// Whether the file's mode lets anybody but its owner in.
bool isReadableByOthers(const QString &path);

// A file of this user's alone that is read and written in place, record by record, such
// as a ring of remembered values that must survive a restart. Opening creates it with
// mode 0600, tightens a looser one, and refuses a link, anything but a regular file and a
// file of another user. Every call moves the whole range or fails.
class PrivateRecordFile
{
public:
    // Null when the path cannot be used as such a file.
    static std::unique_ptr<PrivateRecordFile> open(const QString &path);
    ~PrivateRecordFile();
    PrivateRecordFile(const PrivateRecordFile &) = delete;
    PrivateRecordFile &operator=(const PrivateRecordFile &) = delete;

    // The file's length in bytes, or -1 when it cannot be read.
    qint64 size() const;
    bool readAt(qint64 offset, void *data, qint64 size) const;
    bool writeAt(qint64 offset, const void *data, qint64 size);
    // Cuts the file to, or extends it with zero bytes to, `size`.
    bool resize(qint64 size);

private:
    explicit PrivateRecordFile(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace Platform
