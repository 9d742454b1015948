#include "core/file_item.h"
#include "core/file_sort_order.h"
#include "core/file_tags.h"
#include "core/url_path.h"

#include "file_item_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Core {
namespace {

constexpr unsigned statxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME;

qint64 nanoseconds(const struct statx_timestamp &time)
{
    return qint64(time.tv_sec) * 1000000000LL + qint64(time.tv_nsec);
}

QString lastComponent(const QString &path)
{
    const QString clean = UrlPath::standardized(path);
    if (clean == QStringLiteral("/"))
        return clean;
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

FileItemReader::FileItemReader()
{
    m_folderKind = m_mime.mimeTypeForName(QStringLiteral("inode/directory")).comment();
}

FileItem FileItemReader::read(const QString &path)
{
    return build(AT_FDCWD, nullptr, path);
}

FileItem FileItemReader::readEntry(int folderFd, const char *name, const QString &path)
{
    return build(folderFd, name, path);
}

FileItem FileItemReader::build(int folderFd, const char *name, const QString &path)
{
    FileItem::Fields f;
    f.path = path;
    f.fileName = name ? QFile::decodeName(name) : lastComponent(path);
    f.name = f.fileName;

    const QByteArray encoded = name ? QByteArray() : QFile::encodeName(path);
    const char *target = name ? name : encoded.constData();
    struct statx info {};
    if (::statx(folderFd, target, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, statxMask, &info) != 0)
        return FileItem(std::move(f));
    if (S_ISLNK(info.stx_mode)) {
        f.isSymbolicLink = true;
        struct statx resolved {};
        if (::statx(folderFd, target, AT_NO_AUTOMOUNT, statxMask, &resolved) == 0)
            info = resolved;
    }
    f.isDirectory = S_ISDIR(info.stx_mode);
    if (!f.isDirectory && (info.stx_mask & STATX_SIZE))
        f.size = qint64(info.stx_size);
    if (info.stx_mask & STATX_MTIME)
        f.modified = nanoseconds(info.stx_mtime);
    if (info.stx_mask & STATX_BTIME)
        f.created = nanoseconds(info.stx_btime);
    f.kind = kindFor(f.fileName, f.isDirectory);
    f.tagNames = FileTags::tagNames(FileTags::tags(path));
    return FileItem(std::move(f));
}

QString FileItemReader::kindFor(const QString &fileName, bool isDirectory)
{
    if (isDirectory)
        return m_folderKind;
    // The MIME globs look at the end of the name; names without a dot can match whole
    // (for example "Makefile"), so they are their own key.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'), 1);
    const QString key = dot < 0 ? fileName : fileName.mid(dot);
    const auto found = m_kindBySuffix.constFind(key);
    if (found != m_kindBySuffix.cend())
        return *found;
    QString kind = m_mime.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).comment();
    if (kind.isEmpty())
        kind = QString();
    m_kindBySuffix.insert(key, kind);
    return kind;
}

QStringList FileItem::listingFolders(const QString &folder)
{
    return {folder};
}

QList<FileItem> FileItem::list(const QString &folder, bool showHidden)
{
    QList<FileItem> result;
    QSet<QString> seen;
    FileItemReader reader;
    const QStringList sources = listingFolders(folder);
    // The first entry of a name wins when several folders make up one listing.
    const bool merging = sources.size() > 1;
    for (const QString &source : sources) {
        const QByteArray encoded = QFile::encodeName(source);
        const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        const QString prefix = source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/');
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (!showHidden && name[0] == '.')
                continue;
            FileItem item = reader.readEntry(fd, name, prefix + QFile::decodeName(name));
            if (merging) {
                if (seen.contains(item.fileName()))
                    continue;
                seen.insert(item.fileName());
            }
            result.append(std::move(item));
        }
        ::closedir(dir);
    }
    sortFileItems(result, FileSortComparator{});
    return result;
}

} // namespace Core
