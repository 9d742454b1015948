#include "platform/trash.h"
#include "gio_library.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "trash_places.h"

#include <QDir>
#include <QSet>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace TrashPlaces {

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

int statusOf(const QString &path, struct stat &info, bool follow)
{
    const QByteArray name = PathCodec::encode(path);
    return (follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) == 0
               ? 0
               : errno;
}

QString volumeTop(const QString &path)
{
    struct stat item
    {
    };
    if (statusOf(path, item, false) != 0)
        return QStringLiteral("/");
    QString top = folderOf(path);
    while (top != QStringLiteral("/")) {
        const QString parent = folderOf(top);
        struct stat above
        {
        };
        if (statusOf(parent, above, true) != 0 || above.st_dev != item.st_dev)
            break;
        top = parent;
    }
    return top;
}

} // namespace TrashPlaces

namespace {

using namespace TrashPlaces;

const QByteArray infoSuffix = QByteArrayLiteral(".trashinfo");

// Names in a trash's info folder that begin with the trashed item's name: the trash
// names a new entry after the item, with a number added when the name is taken.
QSet<QByteArray> infoNamesStartingWith(const QString &trashDirectory, const QByteArray &prefix)
{
    QSet<QByteArray> names;
    const QByteArray info = PathCodec::encode(trashDirectory + QStringLiteral("/info"));
    DIR *dir = ::opendir(info.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix) && name.endsWith(infoSuffix))
            names.insert(name);
    }
    ::closedir(dir);
    return names;
}

QStringList trashDirectoriesFor(const QString &path)
{
    const QString uid = QString::number(::getuid());
    const QString top = volumeTop(path);
    const QString base = top == QStringLiteral("/") ? QString() : top;
    return {homeTrash(), base + QStringLiteral("/.Trash/") + uid,
            base + QStringLiteral("/.Trash-") + uid};
}

// The volume top that relative Path= entries of a trash folder are taken below.
QString topDirectoryOfTrash(const QString &trashDirectory)
{
    if (fileNameOf(trashDirectory).startsWith(QStringLiteral(".Trash-")))
        return folderOf(trashDirectory);
    const QString parent = folderOf(trashDirectory);
    if (fileNameOf(parent) == QStringLiteral(".Trash"))
        return folderOf(parent);
    return QStringLiteral("/");
}

// Reads at most `limit` bytes of a regular file.
std::optional<QByteArray> readSmallFile(const QString &path, qint64 limit)
{
    const int fd = ::open(PathCodec::encode(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {
    };
    QByteArray contents;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        contents.resize(limit);
        qint64 filled = 0;
        while (filled < limit) {
            const ssize_t got = ::read(fd, contents.data() + filled, size_t(limit - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += got;
        }
        contents.truncate(filled);
    }
    ::close(fd);
    return contents;
}

// The errno value behind a failure GIO reports; EIO when it names none.
int errnoOf(const GioFunctions &g, const GError *error)
{
    if (!error || error->domain != g.g_io_error_quark())
        return EIO;
    switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
        return ENOENT;
    case G_IO_ERROR_EXISTS:
        return EEXIST;
    case G_IO_ERROR_IS_DIRECTORY:
        return EISDIR;
    case G_IO_ERROR_NOT_DIRECTORY:
        return ENOTDIR;
    case G_IO_ERROR_NOT_EMPTY:
        return ENOTEMPTY;
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return ENAMETOOLONG;
    case G_IO_ERROR_INVALID_FILENAME:
        return EINVAL;
    case G_IO_ERROR_TOO_MANY_LINKS:
        return ELOOP;
    case G_IO_ERROR_NO_SPACE:
        return ENOSPC;
    case G_IO_ERROR_PERMISSION_DENIED:
        return EACCES;
    case G_IO_ERROR_NOT_SUPPORTED:
        return ENOTSUP;
    case G_IO_ERROR_READ_ONLY:
        return EROFS;
    case G_IO_ERROR_BUSY:
        return EBUSY;
    default:
        return EIO;
    }
}

class DesktopTrash final : public Trash
{
public:
    explicit DesktopTrash(FileSystem &fileSystem) : m_fileSystem(fileSystem) {}

    TrashOutcome moveToTrash(const QString &path) override
    {
        const QString cleanPath = QDir::cleanPath(path);
        const QByteArray prefix = PathCodec::encode(fileNameOf(cleanPath));
        // The desktop's own trashing names the info record after the item and fails
        // with a name too long for that; without GIO this does all the trashing.
        const GioFunctions *g = gio();
        if (prefix.size() + infoSuffix.size() > NAME_MAX || !g)
            return trashUnderShortName(m_fileSystem, cleanPath);
        const QStringList candidates = trashDirectoriesFor(cleanPath);
        QList<QSet<QByteArray>> before;
        for (const QString &dir : candidates)
            before.append(infoNamesStartingWith(dir, prefix));

        GFile *file = g->g_file_new_for_path(PathCodec::encode(cleanPath).constData());
        GError *error = nullptr;
        const bool trashed = g->g_file_trash(file, nullptr, &error);
        g->g_object_unref(file);
        if (!trashed) {
            const int code = errnoOf(*g, error);
            g_clear_error(&error);
            return {code, std::nullopt};
        }
        return {0, findNewEntry(cleanPath, prefix, candidates, before)};
    }

    int putBack(const QString &trashedPath, const QString &formerPath) override
    {
        if (fileNameOf(folderOf(trashedPath)) != QStringLiteral("files"))
            return EINVAL;
        if (const int error = m_fileSystem.renameNoReplace(trashedPath, formerPath))
            return error;
        ::unlink(PathCodec::encode(infoPathOf(trashedPath)).constData());
        return 0;
    }

    std::optional<QString> originalPath(const QString &trashedPath) override
    {
        const std::optional<QByteArray> info = readSmallFile(infoPathOf(trashedPath), 64 * 1024);
        if (!info)
            return std::nullopt;
        const QString trashDirectory = folderOf(folderOf(trashedPath));
        return parseTrashInfo(*info, topDirectoryOfTrash(trashDirectory));
    }

private:
    static QString infoPathOf(const QString &trashedPath)
    {
        const QString trashDirectory = folderOf(folderOf(trashedPath));
        return trashDirectory + QStringLiteral("/info/") + fileNameOf(trashedPath) +
               QString::fromLatin1(infoSuffix);
    }

    std::optional<QString> findNewEntry(const QString &path, const QByteArray &prefix,
                                        const QStringList &candidates,
                                        const QList<QSet<QByteArray>> &before)
    {
        for (int i = 0; i < candidates.size(); ++i) {
            const QSet<QByteArray> now = infoNamesStartingWith(candidates[i], prefix);
            for (const QByteArray &name : now) {
                if (before[i].contains(name))
                    continue;
                const QString entry = PathCodec::decode(name.chopped(infoSuffix.size()));
                const QString location = candidates[i] + QStringLiteral("/files/") + entry;
                if (originalPath(location) == path)
                    return location;
            }
        }
        return std::nullopt;
    }

    FileSystem &m_fileSystem;
};

} // namespace

std::unique_ptr<Trash> makeDesktopTrash(FileSystem &fileSystem)
{
    return std::make_unique<DesktopTrash>(fileSystem);
}

std::optional<QString> parseTrashInfo(const QByteArray &contents, const QString &topDirectory)
{
    bool inGroup = false;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup || !line.startsWith("Path="))
            continue;
        const QByteArray decoded = QByteArray::fromPercentEncoding(line.mid(5));
        if (decoded.isEmpty() || decoded.contains('\0'))
            return std::nullopt;
        const QString value = PathCodec::decode(decoded);
        if (value.startsWith(QLatin1Char('/')))
            return QDir::cleanPath(value);
        return QDir::cleanPath(topDirectory + QLatin1Char('/') + value);
    }
    return std::nullopt;
}

} // namespace Platform
