#include "core/file_item.h"
#include "core/file_sort_order.h"
#include "core/file_tags.h"
#include "core/url_path.h"

#include "file_item_reader.h"

#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <vector>

namespace Core {
namespace {

using Platform::Links;
namespace PathCodec = Platform::PathCodec;

QString lastComponent(const QString &path)
{
    QString clean = UrlPath::standardized(path);
    if (clean == QStringLiteral("/"))
        return clean;
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

FileItemReader::FileItemReader(const FileItem::Services &services)
    : m_fileSystem(services.fileSystem), m_tags(services.attributes)
{
    m_folderKind = m_mime.mimeTypeForName(QStringLiteral("inode/directory")).comment();
}

FileItem FileItemReader::read(const QString &path)
{
    return build(nullptr, {}, path);
}

FileItem FileItemReader::readEntry(const Platform::Directory &folder, const QByteArray &name,
                                   const QString &path)
{
    return build(&folder, name, path);
}

FileItem FileItemReader::build(const Platform::Directory *folder, const QByteArray &name,
                               const QString &path)
{
    FileItem::Fields f;
    f.path = path;
    f.fileName = folder ? PathCodec::decode(name) : lastComponent(path);
    f.name = PathCodec::displayText(f.fileName);

    const auto status = [&](Links links, Platform::EntryStatus &info) {
        return folder ? m_fileSystem.statusAt(*folder, name, links, info)
                      : m_fileSystem.status(path, links, info);
    };
    Platform::EntryStatus info;
    if (status(Links::DontFollow, info) != 0)
        return FileItem(std::move(f));
    if (info.isSymbolicLink()) {
        f.isSymbolicLink = true;
        Platform::EntryStatus resolved;
        if (status(Links::Follow, resolved) == 0)
            info = resolved;
    }
    f.isDirectory = info.isDirectory();
    if (!f.isDirectory)
        f.size = info.size;
    f.modified = info.modified;
    f.created = info.created.value_or(FileItem::absentTime);
    f.kind = kindFor(f.fileName, f.isDirectory);
    f.tagNames = FileTags::tagNames(m_tags.tags(path));
    return FileItem(std::move(f));
}

// The MIME globs that can match a name by more than its ending: whole names
// ("Makefile", "CMakeLists.txt", "pom.xml"), beginnings ("README*") and other shapes
// ("*~"). Every other glob is "*." followed by a fixed-length ending, so its match is
// decided by the part of the name from its first dot on. Names that none of these
// globs may match share their kind with every name of the same ending.
class NameGlobs
{
public:
    static const NameGlobs &instance()
    {
        static const NameGlobs globs;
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
    NameGlobs()
    {
        const QMimeDatabase mime;
        const QList<QMimeType> types = mime.allMimeTypes();
        for (const QMimeType &type : types)
            for (const QString &pattern : type.globPatterns())
                add(pattern);
    }

    static bool isEndingOnly(const QString &pattern)
    {
        return pattern.startsWith(QStringLiteral("*.")) &&
               !pattern.mid(2).contains(QLatin1Char('*'));
    }

    void add(const QString &pattern)
    {
        if (isEndingOnly(pattern))
            return;
        const QString lower = pattern.toLower();
        const qsizetype stars = lower.count(QLatin1Char('*'));
        const bool special = lower.contains(QLatin1Char('?')) || lower.contains(QLatin1Char('['));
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

    QSet<QString> m_exact;
    QStringList m_prefixes;
    QStringList m_suffixes;
    QList<QRegularExpression> m_others;
};

QString FileItemReader::kindFor(const QString &fileName, bool isDirectory)
{
    if (isDirectory)
        return m_folderKind;
    const auto lookUp = [&] {
        return m_mime.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).comment();
    };
    // A name a whole-name glob may match ("CMakeLists.txt") is looked up on its own:
    // its kind says nothing about other names of the same ending ("notes.txt").
    if (NameGlobs::instance().mayMatch(fileName))
        return lookUp();
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString ending = dot >= 0 ? fileName.mid(dot) : QString();
    const auto found = m_kindByEnding.constFind(ending);
    if (found != m_kindByEnding.cend())
        return *found;
    const QString kind = lookUp();
    m_kindByEnding.insert(ending, kind);
    return kind;
}

QStringList FileItem::listingFolders(const QString &folder)
{
    return {folder};
}

namespace {

// Records of the named entries of one open folder, in the order of the names. Large
// folders are read by several threads at once: the per-entry metadata reads dominate
// and the kernel serves them in parallel.
QList<FileItem> readEntries(const FileItem::Services &services, const Platform::Directory &folder,
                            const QString &prefix, const QList<QByteArray> &names)
{
    const auto readRange = [&](qsizetype begin, qsizetype end) {
        FileItemReader reader(services);
        QList<FileItem> items;
        items.reserve(end - begin);
        for (qsizetype i = begin; i < end; ++i)
            items.append(reader.readEntry(folder, names[i], prefix + PathCodec::decode(names[i])));
        return items;
    };
    constexpr qsizetype entriesPerTask = 4096;
    const qsizetype threads = std::max(1, QThread::idealThreadCount());
    if (names.size() < 2 * entriesPerTask || threads == 1)
        return readRange(0, names.size());
    const qsizetype chunks =
        std::min(threads * 2, (names.size() + entriesPerTask - 1) / entriesPerTask);
    std::vector<QList<FileItem>> parts(static_cast<size_t>(chunks));
    std::vector<qsizetype> indexes(static_cast<size_t>(chunks));
    std::iota(indexes.begin(), indexes.end(), qsizetype(0));
    QtConcurrent::blockingMap(indexes, [&](qsizetype chunk) {
        const qsizetype begin = names.size() * chunk / chunks;
        const qsizetype end = names.size() * (chunk + 1) / chunks;
        parts[size_t(chunk)] = readRange(begin, end);
    });
    QList<FileItem> items;
    items.reserve(names.size());
    for (QList<FileItem> &part : parts)
        items.append(std::move(part));
    return items;
}

bool isListed(const QByteArray &name, bool showHidden)
{
    return showHidden || !name.startsWith('.');
}

} // namespace

QList<FileItem> FileItem::list(const Services &services, const QString &folder, bool showHidden)
{
    QList<FileItem> result;
    QSet<QString> seen;
    const QStringList sources = listingFolders(folder);
    // The first entry of a name wins when several folders make up one listing.
    const bool merging = sources.size() > 1;
    for (const QString &source : sources) {
        Platform::Directory directory;
        QList<QByteArray> names;
        if (services.fileSystem.openDirectory(source, directory) != 0)
            continue;
        // A folder that fails part way lists what could be read.
        (void)services.fileSystem.readDirectory(directory, names);
        names.removeIf([&](const QByteArray &name) { return !isListed(name, showHidden); });
        const QString prefix =
            source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/');
        for (FileItem &item : readEntries(services, directory, prefix, names)) {
            if (merging) {
                if (seen.contains(item.fileName()))
                    continue;
                seen.insert(item.fileName());
            }
            result.append(std::move(item));
        }
    }
    sortFileItems(result, FileSortComparator{});
    return result;
}

} // namespace Core
