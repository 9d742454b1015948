#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace Platform {

// Files that must never be readable by anybody but this user, such as keys. Each call
// gives nothing, or an error whose code is the errno of what failed and whose message is
// the system's text for it.

// Makes the folder and each missing folder above it with mode 0700 whatever the umask,
// as the XDG base directory standard asks of folders made to hold a program's files;
// folders that exist are left as they are. The one way the program makes a folder of
// its own, under the XDG folders or anywhere else.
[[nodiscard]] Result<void> makeMissingFolders(const QString &path);

// Makes the folder as makeMissingFolders does and ensures that it is a folder of this
// user, not a link, with mode 0700. A looser existing folder is tightened. Something
// else at the path gives ENOTDIR, a folder of another user EPERM.
[[nodiscard]] Result<void> ensurePrivateFolder(const QString &path);

// Whether a written file reaches the disk before it replaces the old one: a cache entry
// that a crash may lose is made again, and skipping the wait spares the disk.
enum class Durability
{
    Synced,
    Unsynced,
};

// Replaces folder/name with the data. The data goes to a new file created with mode 0600
// beside it, which is synced (unless asked otherwise) and renamed over the old one, so
// that the contents are never readable by anybody else, not even while being written,
// and a crash leaves the old file or the new one. Not being able to ensure mode 0600 is
// a failure.
[[nodiscard]] Result<void> writePrivateFile(const QString &folder, const QString &name,
                                            const QByteArray &data,
                                            Durability durability = Durability::Synced);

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

// An empty private file whose name says that a piece of work of this program is under
// way, for as long as its writer lives: the writer holds a lock on it (flock) from before
// it shows under its name until the object goes, and the system lets go of the lock when
// the process ends, however it ends. A record that can be taken over is therefore one
// whose writer has gone without removing it, killed or crashed, and what it names can be
// cleaned up. The lock holds against every other handle, those of this process included.
// Records hold no data, so that many of them in flight cost the disk nothing but names.
class HeldRecordFile
{
public:
    // Makes the new file folder/name with mode 0600, locked before it shows under that
    // name, and holds it; EEXIST when the name is taken.
    [[nodiscard]] static Result<std::unique_ptr<HeldRecordFile>> create(const QString &folder,
                                                                        const QString &name);
    // The record folder/name, held from now on by this object, when its writer has gone.
    // Null while another handle holds it (one of this process is known without opening
    // the file), when it has been removed meanwhile, and when it is no regular file of
    // this user.
    static std::unique_ptr<HeldRecordFile> takeOver(const QString &folder, const QString &name);
    // Lets go of the lock; the file stays.
    ~HeldRecordFile();
    HeldRecordFile(const HeldRecordFile &) = delete;
    HeldRecordFile &operator=(const HeldRecordFile &) = delete;

    // When the file was made, in seconds since the epoch.
    qint64 madeAt() const { return m_madeAt; }
    // Removes the file; the lock lasts as long as the object.
    [[nodiscard]] Result<void> remove();

private:
    HeldRecordFile(int fd, QByteArray path, qint64 madeAt);

    int m_fd;
    QByteArray m_path;
    qint64 m_madeAt;
};

} // namespace Platform
