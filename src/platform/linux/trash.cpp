/*
 * Locates freedesktop Trash folders and moves items into them and back out, working on paths as
 * text. DesktopTrash hands moving in to makeEntry. It reads an entry's original path by parsing
 * the .trashinfo record in the sibling info folder. It puts an entry back only while that record
 * still names the requested place. Relative Path= values are resolved against a volume top deduced
 * from the Trash folder's own name.
 */
#include "platform/trash.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "trash_places.h"

#include <QDir>

#include <cerrno>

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
    // No slash, or only the leading one, gives the root: "/a" and "a" both yield "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString volumeTop(FileSystem &fileSystem, const QString &path)
{
    // The item itself is not followed, so a link counts on the device that holds the link; an item
    // that cannot be examined gives the root.
    const Result<EntryStatus> item = fileSystem.status(path, Links::DontFollow);
    if (!item)
        return QStringLiteral("/");
    QString top = folderOf(path);
    // Climbs while the parent lies on the item's device; for /mnt/usb/docs/a with /mnt/usb
    // mounted, /mnt differs, so the top is /mnt/usb.
    while (top != QStringLiteral("/")) {
        const QString parent = folderOf(top);
        const Result<EntryStatus> above = fileSystem.status(parent, Links::Follow);
        if (!above || above->device != item->device)
            break;
        top = parent;
    }
    return top;
}

} // namespace TrashPlaces

namespace {

using namespace TrashPlaces;

// The volume top that relative Path= entries of a trash folder are taken below.
QString topDirectoryOfTrash(const QString &trashDirectory)
{
    // A ".Trash-UID" folder sits at the volume top, and a folder inside ".Trash" sits one level
    // lower; any other folder, like the home Trash, keeps whole paths, so the root is returned.
    if (fileNameOf(trashDirectory).startsWith(QStringLiteral(".Trash-")))
        return folderOf(trashDirectory);
    const QString parent = folderOf(trashDirectory);
    if (fileNameOf(parent) == QStringLiteral(".Trash"))
        return folderOf(parent);
    return QStringLiteral("/");
}

// Reads at most `limit` bytes of a regular file.
std::optional<QByteArray> readRecordBytes(const QString &path, qint64 limit)
{
    // O_NOFOLLOW makes a link fail to open and O_NONBLOCK keeps a fifo from holding the open; a
    // file that is not regular yields empty contents, not nullopt.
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

class DesktopTrash final : public Trash
{
public:
    explicit DesktopTrash(FileSystem &fileSystem) : m_fileSystem(fileSystem) {}

    TrashOutcome moveToTrash(const QString &path) override
    {
        return makeEntry(m_fileSystem, QDir::cleanPath(path));
    }

    Result<void> putBack(const QString &trashedPath, const QString &formerPath) override
    {
        // The entry must lie directly in a Trash's files folder, whose parent also holds the
        // matching info folder.
        if (fileNameOf(folderOf(trashedPath)) != QStringLiteral("files"))
            return failFromErrno(QStringLiteral("put back: not a Trash entry"), EINVAL);
        // The Trash may have been emptied since, and another item trashed under the
        // same entry name: the entry is the item only while its record names the place
        // the item came from.
        if (originalPath(trashedPath) != QDir::cleanPath(formerPath))
            return failFromErrno(QStringLiteral("put back: the entry is no longer the item"),
                                 ENOENT);
        // The no-replace rename keeps whatever now sits at the former place; the record and the
        // size cache line are removed only once the item has moved.
        if (Result<void> moved = m_fileSystem.renameNoReplace(trashedPath, formerPath); !moved)
            return Unexpected{moved.error()};
        ::unlink(PathCodec::encode(infoPathOf(trashedPath)).constData());
        forgetFolderSize(folderOf(folderOf(trashedPath)), fileNameOf(trashedPath));
        return {};
    }

    std::optional<QString> originalPath(const QString &trashedPath) override
    {
        const std::optional<QByteArray> info = readRecordBytes(infoPathOf(trashedPath), 64 * 1024);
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
               QStringLiteral(".trashinfo");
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
    // Only the first Path= inside the [Trash Info] group counts: with top /mnt/usb,
    // Path=docs/a%20b gives /mnt/usb/docs/a b, while an empty value or one holding NUL gives
    // nullopt.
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
