#include "core/file_item.h"
#include "core/file_sort_order.h"
#include "core/file_tags.h"
#include "core/url_path.h"

#include "file_item_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <vector>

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
    QString clean = UrlPath::standardized(path);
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
    struct statx info
    {
    };
    if (::statx(folderFd, target, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, statxMask, &info) != 0)
        return FileItem(std::move(f));
    if (S_ISLNK(info.stx_mode)) {
        f.isSymbolicLink = true;
        struct statx resolved
        {
        };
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

// The MIME globs that can match a name without a dot ("Makefile", "README*", "*~").
// Names without a dot that none of them matches all share one kind, so a folder of
// many such names asks the MIME database once instead of once per name.
class DotlessGlobs
{
public:
    static const DotlessGlobs &instance()
    {
        static const DotlessGlobs globs;
        return globs;
    }

    bool mayMatch(const QString &name) const
    {
        const QString lower = name.toLower();
        if (m_exact.contains(lower))
            return true;
        for (const QString &prefix : m_prefixes)
            if (lower.startsWith(prefix))
                return true;
        for (const QString &suffix : m_suffixes)
            if (lower.endsWith(suffix))
                return true;
        return std::any_of(m_others.cbegin(), m_others.cend(), [&](const QRegularExpression &glob) {
            return glob.match(name).hasMatch();
        });
    }

private:
    DotlessGlobs()
    {
        const QMimeDatabase mime;
        const QList<QMimeType> types = mime.allMimeTypes();
        for (const QMimeType &type : types) {
            for (const QString &pattern : type.globPatterns()) {
                if (pattern.contains(QLatin1Char('.')))
                    continue;
                const QString lower = pattern.toLower();
                const qsizetype stars = lower.count(QLatin1Char('*'));
                const bool special =
                    lower.contains(QLatin1Char('?')) || lower.contains(QLatin1Char('['));
                if (stars == 0 && !special)
                    m_exact.insert(lower);
                else if (stars == 1 && !special && lower.endsWith(QLatin1Char('*')))
                    m_prefixes.append(lower.chopped(1));
                else if (stars == 1 && !special && lower.startsWith(QLatin1Char('*')))
                    m_suffixes.append(lower.mid(1));
                else
                    m_others.append(
                        QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                           QRegularExpression::CaseInsensitiveOption));
            }
        }
    }

    QSet<QString> m_exact;
    QStringList m_prefixes;
    QStringList m_suffixes;
    QList<QRegularExpression> m_others;
};

QString FileItemReader::kindFor(const QString &fileName, bool isDirectory)
{
    if (isDirectory)
        return m_folderKind;
    // The MIME globs look at the end of the name, so names sharing the part from their
    // first dot on share a kind. Names without a dot share one unless a glob could
    // match them whole.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'), 1);
    QString key;
    if (dot >= 0)
        key = fileName.mid(dot);
    else if (DotlessGlobs::instance().mayMatch(fileName))
        key = fileName;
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

namespace {

// Names of a folder's entries, without "." and "..", and without hidden ones unless
// asked. Returns false when the folder cannot be read.
bool readEntryNames(DIR *dir, bool showHidden, std::vector<QByteArray> &names)
{
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (!showHidden && name[0] == '.')
            continue;
        names.emplace_back(name);
    }
    return true;
}

// Records of the named entries of one open folder, in the order of the names. Large
// folders are read by several threads at once: the per-entry metadata reads dominate
// and the kernel serves them in parallel.
QList<FileItem> readEntries(int folderFd, const QString &prefix,
                            const std::vector<QByteArray> &names)
{
    const auto readRange = [&](size_t begin, size_t end) {
        FileItemReader reader;
        QList<FileItem> items;
        items.reserve(qsizetype(end - begin));
        for (size_t i = begin; i < end; ++i)
            items.append(reader.readEntry(folderFd, names[i].constData(),
                                          prefix + QFile::decodeName(names[i])));
        return items;
    };
    constexpr size_t entriesPerTask = 4096;
    const size_t threads = size_t(std::max(1, QThread::idealThreadCount()));
    if (names.size() < 2 * entriesPerTask || threads == 1)
        return readRange(0, names.size());
    const size_t chunks =
        std::min(threads * 2, (names.size() + entriesPerTask - 1) / entriesPerTask);
    std::vector<QList<FileItem>> parts(chunks);
    std::vector<size_t> indexes(chunks);
    std::iota(indexes.begin(), indexes.end(), size_t(0));
    QtConcurrent::blockingMap(indexes, [&](size_t chunk) {
        const size_t begin = names.size() * chunk / chunks;
        const size_t end = names.size() * (chunk + 1) / chunks;
        parts[chunk] = readRange(begin, end);
    });
    QList<FileItem> items;
    items.reserve(qsizetype(names.size()));
    for (QList<FileItem> &part : parts)
        items.append(std::move(part));
    return items;
}

} // namespace

QList<FileItem> FileItem::list(const QString &folder, bool showHidden)
{
    QList<FileItem> result;
    QSet<QString> seen;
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
        std::vector<QByteArray> names;
        readEntryNames(dir, showHidden, names);
        const QString prefix =
            source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/');
        for (FileItem &item : readEntries(fd, prefix, names)) {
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
