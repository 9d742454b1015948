#include <glib.h>

#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "trash_places.h"

#include <QDateTime>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace Platform::TrashPlaces {
namespace {

const QByteArray infoSuffix = QByteArrayLiteral(".trashinfo");
// Room left for the number that keeps a shortened name free.
constexpr qsizetype shortNameLimit = NAME_MAX - 10 - 12;
// An extension longer than this is no type anyone recognises; it is cut with the rest.
constexpr qsizetype keptExtensionLimit = 16;

int makeFolder(const QString &path)
{
    if (::mkdir(PathCodec::encode(path).constData(), 0700) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

// A folder of our own to keep trashed items in: a real folder, not a link, owned by us.
int checkOwnFolder(const QString &path)
{
    struct stat info
    {
    };
    if (const int error = statusOf(path, info, false))
        return error;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return EPERM;
    return 0;
}

int prepareTrash(const QString &trash)
{
    for (const QString &folder :
         QStringList{trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (const int error = makeFolder(folder))
            return error;
        if (const int error = checkOwnFolder(folder))
            return error;
    }
    return 0;
}

// The Trash for an item on another volume: the shared ".Trash" folder of its top when
// that is a real folder with the sticky bit, else a ".Trash-UID" folder of our own.
QString volumeTrash(const QString &top)
{
    const QString base = top == QStringLiteral("/") ? QString() : top;
    const QString uid = QString::number(::getuid());
    struct stat shared
    {
    };
    if (statusOf(base + QStringLiteral("/.Trash"), shared, false) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX))
        return base + QStringLiteral("/.Trash/") + uid;
    return base + QStringLiteral("/.Trash-") + uid;
}

// The item's name cut to fit, at a character boundary, keeping a short extension.
QByteArray shortenedName(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray extension =
        dot > 0 && name.size() - dot <= keptExtensionLimit ? name.mid(dot) : QByteArray();
    qsizetype cut = shortNameLimit - extension.size();
    while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.left(cut) + extension;
}

QByteArray numbered(const QByteArray &name, int n)
{
    if (n == 1)
        return name;
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype at = dot > 0 ? dot : name.size();
    return name.left(at) + ' ' + QByteArray::number(n) + name.mid(at);
}

QByteArray infoRecord(const QString &path, const QString &top, bool relative)
{
    QString recorded = path;
    if (relative && top != QStringLiteral("/"))
        recorded = path.mid(top.size() + 1);
    return "[Trash Info]\nPath=" + PathCodec::encode(recorded).toPercentEncoding("/") +
           "\nDeletionDate=" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
           '\n';
}

int writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t put =
            ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        written += put;
    }
    return 0;
}

// Claims a free entry name by creating its info record exclusively; the record is
// written whole before the item moves, as the Trash asks.
int claimEntry(const QString &trash, const QByteArray &name, const QByteArray &record,
               QString &entry)
{
    for (int n = 1; n < 10'000; ++n) {
        const QByteArray candidate = numbered(name, n);
        struct stat taken
        {
        };
        if (statusOf(trash + QStringLiteral("/files/") + PathCodec::decode(candidate), taken,
                     false) == 0)
            continue;
        const QString info = trash + QStringLiteral("/info/") + PathCodec::decode(candidate) +
                             QString::fromLatin1(infoSuffix);
        const int fd = ::open(PathCodec::encode(info).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        int error = writeAll(fd, record);
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error != 0) {
            ::unlink(PathCodec::encode(info).constData());
            return error;
        }
        entry = PathCodec::decode(candidate);
        return 0;
    }
    return EEXIST;
}

} // namespace

TrashOutcome trashUnderShortName(FileSystem &fileSystem, const QString &path)
{
    struct stat item
    {
    };
    if (const int error = statusOf(path, item, false))
        return {error, std::nullopt};
    const QString home = homeTrash();
    struct stat homeData
    {
    };
    const bool inHome = makeFolder(folderOf(home)) == 0 &&
                        statusOf(folderOf(home), homeData, true) == 0 &&
                        homeData.st_dev == item.st_dev;
    const QString top = inHome ? QString() : volumeTop(path);
    const QString trash = inHome ? home : volumeTrash(top);
    if (const int error = prepareTrash(trash))
        return {error, std::nullopt};

    QString entry;
    const QByteArray record = infoRecord(path, top, !inHome);
    if (const int error =
            claimEntry(trash, shortenedName(PathCodec::encode(fileNameOf(path))), record, entry))
        return {error, std::nullopt};
    const QString location = trash + QStringLiteral("/files/") + entry;
    if (const int error = fileSystem.renameNoReplace(path, location)) {
        ::unlink(PathCodec::encode(trash + QStringLiteral("/info/") + entry +
                                   QString::fromLatin1(infoSuffix))
                     .constData());
        return {error, std::nullopt};
    }
    return {0, location};
}

QString homeTrash()
{
    return PathCodec::decode(g_get_user_data_dir()) + QStringLiteral("/Trash");
}

} // namespace Platform::TrashPlaces
