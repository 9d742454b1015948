#include <glib.h>

#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "trash_places.h"
#include "whole_transfer.h"

#include <QDateTime>
#include <QStringList>

#include <cerrno>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

namespace Platform::TrashPlaces {
namespace {

const QString infoSuffix = QStringLiteral(".trashinfo");
// An entry's info record is named after it, so its name leaves room for the suffix.
constexpr qsizetype entryNameLimit = FileNames::byteLimit - qsizetype(sizeof(".trashinfo") - 1);
// Numbered names tried before giving up on a Trash that seems to hold them all.
constexpr int entryAttempts = 10'000;

int makeFolder(FileSystem &fileSystem, const QString &path)
{
    const int error = errorCode(fileSystem.makeDirectory(path, 0700));
    return error == EEXIST ? 0 : error;
}

// Makes the folder and every missing folder above it.
int makeFolders(FileSystem &fileSystem, const QString &path)
{
    int error = makeFolder(fileSystem, path);
    if (error == ENOENT && path != QStringLiteral("/")) {
        if (const int above = makeFolders(fileSystem, folderOf(path)))
            return above;
        error = makeFolder(fileSystem, path);
    }
    return error;
}

// A folder of our own to keep trashed items in: a real folder, not a link, owned by us.
int checkOwnFolder(FileSystem &fileSystem, const QString &path)
{
    const Result<EntryStatus> info = fileSystem.status(path, Links::DontFollow);
    if (!info)
        return info.error().code;
    if (!info->isDirectory() || info->owner != ::getuid())
        return EPERM;
    return 0;
}

int prepareTrash(FileSystem &fileSystem, const QString &trash)
{
    for (const QString &folder :
         QStringList{trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (const int error = makeFolder(fileSystem, folder))
            return error;
        if (const int error = checkOwnFolder(fileSystem, folder))
            return error;
    }
    return 0;
}

// A Trash folder ready for use, and the volume top its records are relative to (empty
// for the home Trash, whose records hold whole paths).
struct TrashFolder
{
    QString path;
    QString top;
};

// The Trash of a volume other than the home Trash's: the user's folder inside the
// volume's shared ".Trash" when that is a real folder with the sticky bit (so nobody can
// take another's folder away), else a ".Trash-UID" folder of the user's own.
std::variant<TrashFolder, int> volumeTrash(FileSystem &fileSystem, const QString &top)
{
    const QString base = top == QStringLiteral("/") ? QString() : top;
    const QString uid = QString::number(::getuid());
    const Result<EntryStatus> shared =
        fileSystem.status(base + QStringLiteral("/.Trash"), Links::DontFollow);
    if (shared && shared->isDirectory() && (shared->mode & S_ISVTX)) {
        const QString trash = base + QStringLiteral("/.Trash/") + uid;
        if (prepareTrash(fileSystem, trash) == 0)
            return TrashFolder{trash, top};
    }
    const QString own = base + QStringLiteral("/.Trash-") + uid;
    if (const int error = prepareTrash(fileSystem, own))
        return error;
    return TrashFolder{own, top};
}

// The home Trash for items on its volume, else the Trash at the top of the item's.
std::variant<TrashFolder, int> trashFor(FileSystem &fileSystem, const EntryStatus &item,
                                        const QString &path)
{
    const QString home = homeTrash();
    if (makeFolders(fileSystem, folderOf(home)) == 0) {
        const Result<EntryStatus> homeData = fileSystem.status(folderOf(home), Links::Follow);
        if (homeData && homeData->device == item.device) {
            if (const int error = prepareTrash(fileSystem, home))
                return error;
            return TrashFolder{home, {}};
        }
    }
    return volumeTrash(fileSystem, volumeTop(fileSystem, path));
}

QByteArray infoRecord(const QString &path, const QString &top)
{
    QString recorded = path;
    if (!top.isEmpty() && top != QStringLiteral("/"))
        recorded = path.mid(top.size() + 1);
    return "[Trash Info]\nPath=" + PathCodec::encode(recorded).toPercentEncoding("/") +
           "\nDeletionDate=" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
           '\n';
}

// Creates the info record of `entry` exclusively and writes it whole; EEXIST when the
// entry is another's.
int claimRecord(const QString &info, const QByteArray &record)
{
    const int fd = ::open(PathCodec::encode(info).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    errno = 0;
    int error = writeAll(fd, record) ? 0 : (errno != 0 ? errno : EIO);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(PathCodec::encode(info).constData());
    return error;
}

} // namespace

TrashOutcome makeEntry(FileSystem &fileSystem, const QString &path)
{
    const Result<EntryStatus> status = fileSystem.status(path, Links::DontFollow);
    if (!status)
        return Unexpected{status.error()};
    const EntryStatus &item = *status;
    // Without a Trash folder that is safely the user's (one that cannot be made, or that
    // another user or a link holds) the disk has no Trash to offer: ENOTSUP, as GIO says
    // of a mount without one, so that the user can be offered to delete instead.
    const auto found = trashFor(fileSystem, item, path);
    if (std::holds_alternative<int>(found))
        return failFromErrno(QStringLiteral("trash: no usable Trash on the item's disk"), ENOTSUP);
    const TrashFolder &trash = std::get<TrashFolder>(found);

    // The record is written whole before the item moves, as the Trash asks, so that an
    // entry never lacks the record of where it came from.
    const QByteArray record = infoRecord(path, trash.top);
    const QString name = fileNameOf(path);
    for (int n = 1; n <= entryAttempts; ++n) {
        const QString entry = FileNames::numbered(name, n, entryNameLimit);
        const QString location = trash.path + QStringLiteral("/files/") + entry;
        const QString info = trash.path + QStringLiteral("/info/") + entry + infoSuffix;
        if (fileSystem.status(location, Links::DontFollow))
            continue;
        if (const int error = claimRecord(info, record)) {
            if (error == EEXIST)
                continue;
            return failFromErrno(QStringLiteral("trash: writing the record"), error);
        }
        const Result<void> moved = fileSystem.renameNoReplace(path, location);
        if (!moved)
            ::unlink(PathCodec::encode(info).constData());
        // An entry without a record took the name in between: try the next.
        if (errorCode(moved) == EEXIST)
            continue;
        if (!moved)
            return Unexpected{moved.error()};
        if (item.isDirectory())
            recordFolderSize(trash.path, entry);
        return std::optional<QString>(location);
    }
    return failFromErrno(QStringLiteral("trash: no free entry name"), EEXIST);
}

QString homeTrash()
{
    return PathCodec::decode(g_get_user_data_dir()) + QStringLiteral("/Trash");
}

} // namespace Platform::TrashPlaces
