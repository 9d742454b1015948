#include "core/file_item.h"
#include "core/file_sort_order.h"
#include "core/file_tags.h"
#include "core/url_path.h"

#include "file_item_reader.h"
#include "parallel_ranges.h"

#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <map>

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

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; });
}

char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// A shell-style pattern ("*", "?", "[a-z]") against a name, ignoring ASCII letter case,
// as the MIME database matches its globs.
bool globMatches(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    // A class such as "[0-9]": `at` is just past its "[" and is left just past its "]".
    const auto classMatches = [&](qsizetype &at, char16_t c) {
        qsizetype i = at;
        bool matched = false;
        while (i < pattern.size() && pattern[i] != u']') {
            if (i + 2 < pattern.size() && pattern[i + 1] == u'-' && pattern[i + 2] != u']') {
                matched = matched || (foldAscii(pattern[i].unicode()) <= c &&
                                      c <= foldAscii(pattern[i + 2].unicode()));
                i += 3;
            } else {
                matched = matched || foldAscii(pattern[i].unicode()) == c;
                ++i;
            }
        }
        at = i + 1;
        return matched;
    };
    while (n < name.size()) {
        const char16_t c = foldAscii(name[n].unicode());
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
            continue;
        }
        if (p < pattern.size()) {
            qsizetype next = p + 1;
            bool matched = false;
            if (pattern[p] == u'?')
                matched = true;
            else if (pattern[p] == u'[')
                matched = classMatches(next, c);
            else
                matched = foldAscii(pattern[p].unicode()) == c;
            if (matched) {
                p = next;
                ++n;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP + 1;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// The MIME globs that can match a name by more than its ending: whole names
// ("Makefile", "CMakeLists.txt", "pom.xml"), beginnings ("README*") and other shapes
// ("*~"). Every other glob is "*." followed by a fixed-length ending, so its match is
// decided by the part of the name from its first dot on. Names that none of these
// globs may match share their kind with every name of the same ending.
//
// The globs come from the shared MIME database's own glob files, which take a
// millisecond to read; asking the database for every type instead loads all of them
// and held up the first listing of the process by a tenth of a second.
class NameGlobs
{
public:
    static const NameGlobs &instance()
    {
        static const NameGlobs globs;
        return globs;
    }

    // `lower` is the name in lower case. Runs for every name of a listing, so the few
    // whole names, beginnings and ends are compared as plain code units.
    bool mayMatch(QStringView name, QStringView lower) const
    {
        const auto same = [](QStringView a, QStringView b) {
            return a.size() == b.size() &&
                   std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0;
        };
        for (const QString &exact : m_exact)
            if (same(exact, lower))
                return true;
        for (const QString &prefix : m_prefixes)
            if (lower.size() >= prefix.size() && same(prefix, lower.first(prefix.size())))
                return true;
        for (const QString &suffix : m_suffixes)
            if (lower.size() >= suffix.size() && same(suffix, lower.last(suffix.size())))
                return true;
        return std::any_of(m_others.cbegin(), m_others.cend(),
                           [&](const QString &glob) { return globMatches(glob, name); });
    }

private:
    NameGlobs()
    {
        if (!readGlobFiles()) {
            const QMimeDatabase mime;
            const QList<QMimeType> types = mime.allMimeTypes();
            for (const QMimeType &type : types)
                for (const QString &pattern : type.globPatterns())
                    add(pattern);
        }
    }

    // Lines of "weight:type:glob[:flags]" in every data folder's mime/globs2.
    bool readGlobFiles()
    {
        const QStringList files = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                            QStringLiteral("mime/globs2"));
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            while (!file.atEnd()) {
                const QByteArray line = file.readLine().trimmed();
                if (line.isEmpty() || line.startsWith('#'))
                    continue;
                const QList<QByteArray> parts = line.split(':');
                if (parts.size() >= 3)
                    add(QString::fromUtf8(parts[2]));
            }
        }
        return !files.isEmpty();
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
            m_exact.append(lower);
        else if (stars == 1 && !special && lower.endsWith(QLatin1Char('*')))
            m_prefixes.append(lower.chopped(1));
        else if (stars == 1 && !special && lower.startsWith(QLatin1Char('*')))
            m_suffixes.append(lower.mid(1));
        else if (!m_others.contains(pattern))
            m_others.append(pattern);
    }

    QStringList m_exact;
    QStringList m_prefixes;
    QStringList m_suffixes;
    QStringList m_others;
};

} // namespace

FileItemReader::FileItemReader(Platform::FileSystem &fileSystem) : m_fileSystem(fileSystem)
{
    m_folderKind =
        FileItem::sharedKind(m_mime.mimeTypeForName(QStringLiteral("inode/directory")).comment());
}

template <typename Status>
void FileItemReader::readStatus(Status status, QStringView fileName, const QByteArray &rawName,
                                FileItem::Data &data)
{
    Platform::EntryStatus info;
    if (status(Links::DontFollow, info) != 0)
        return;
    if (info.isSymbolicLink()) {
        data.flags |= FileItem::IsSymbolicLink;
        Platform::EntryStatus resolved;
        if (status(Links::Follow, resolved) == 0)
            info = resolved;
    }
    const bool isDirectory = info.isDirectory();
    if (isDirectory)
        data.flags |= FileItem::IsDirectory;
    else
        data.size = info.size;
    data.modified = info.modified;
    data.created = info.created.value_or(FileItem::absentTime);
    data.changed = info.changed;
    data.inode = info.inode;
    data.kind = kindFor(fileName, rawName, isDirectory);
}

FileItem FileItemReader::read(const QString &path)
{
    FileItem::Fields names;
    names.path = path;
    names.fileName = lastComponent(path);
    names.name = PathCodec::displayText(names.fileName);
    const FileItem named(std::move(names));
    auto *data = new FileItem::Data;
    data->flags = named.d->flags;
    data->nameStart = named.d->nameStart;
    data->path = path;
    if (named.d->extra)
        data->extra = std::make_unique<FileItem::Extra>(*named.d->extra);
    readStatus([&](Links links,
                   Platform::EntryStatus &info) { return m_fileSystem.status(path, links, info); },
               named.fileNameView(), PathCodec::encode(named.fileName()), *data);
    return FileItem(data);
}

FileItem FileItemReader::readEntry(const Platform::Directory &folder, const QByteArray &name,
                                   const QString &prefix)
{
    auto *data = new FileItem::Data;
    const bool ascii = isAscii(name);
    if (ascii)
        data->path = prefix + QLatin1StringView(name);
    else
        data->path = prefix + PathCodec::decode(name);
    const qsizetype start = prefix.size();
    const QStringView fileName = QStringView(data->path).sliced(start);
    if (start > 0xFFFF || (!ascii && PathCodec::hasUndecodableBytes(fileName.toString()))) {
        data->flags |= FileItem::NamesApart;
        auto extra = std::make_unique<FileItem::Extra>();
        extra->fileName = fileName.toString();
        extra->name = PathCodec::displayText(extra->fileName);
        data->extra = std::move(extra);
    } else {
        data->nameStart = quint16(start);
    }
    readStatus(
        [&](Links links, Platform::EntryStatus &info) {
            return m_fileSystem.statusAt(folder, name, links, info);
        },
        fileName, name, *data);
    return FileItem(data);
}

const QString *FileItemReader::kindFor(QStringView fileName, const QByteArray &rawName,
                                       bool isDirectory)
{
    if (isDirectory)
        return m_folderKind;
    const auto lookUp = [&] {
        return FileItem::sharedKind(
            m_mime.mimeTypeForFile(fileName.toString(), QMimeDatabase::MatchExtension).comment());
    };
    // A name a whole-name glob may match ("CMakeLists.txt") is looked up on its own:
    // its kind says nothing about other names of the same ending ("notes.txt").
    m_lowerName.resize(fileName.size());
    std::transform(fileName.begin(), fileName.end(), m_lowerName.begin(), [](QChar c) {
        return c.unicode() < 0x80 ? QChar(foldAscii(c.unicode())) : c.toLower();
    });
    if (NameGlobs::instance().mayMatch(fileName, m_lowerName))
        return lookUp();
    const qsizetype dot = rawName.indexOf('.');
    const QByteArrayView ending = dot >= 0 ? QByteArrayView(rawName).sliced(dot) : QByteArrayView();
    // A folder has few endings: they are compared one by one before any hashing.
    for (const auto &[known, kind] : m_commonEndings)
        if (known == ending)
            return kind;
    const QByteArray key = ending.toByteArray();
    auto found = m_kindByEnding.constFind(key);
    if (found == m_kindByEnding.cend())
        found = m_kindByEnding.insert(key, lookUp());
    if (m_commonEndings.size() < commonEndings)
        m_commonEndings.emplace_back(key, *found);
    return *found;
}

void FileItem::prepareListing()
{
    (void)NameGlobs::instance();
    (void)QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
    const auto named = [](const QString &name) {
        Fields fields;
        fields.path = QLatin1Char('/') + name;
        fields.fileName = fields.name = name;
        return FileItem(std::move(fields));
    };
    QList<FileItem> probe{named(QStringLiteral("b")), named(QStringLiteral("a"))};
    sortFileItems(probe, FileSortComparator{});
}

QStringList FileItem::listingFolders(const QString &folder)
{
    return {folder};
}

FileItem FileItem::fromPath(const Services &services, const QString &path)
{
    FileItemReader reader(services.fileSystem);
    QList<FileItem> items{reader.read(path)};
    FileTags::readTagsInto(items, services.attributes, {});
    return items.first();
}

namespace {

// Records of the named entries of one open folder, in the order of the names. Each
// range of names fills a list of its own: records made in place of empty ones would
// all touch the one shared empty record, and threads would queue for it.
QList<FileItem> readEntries(Platform::FileSystem &fileSystem, const Platform::Directory &folder,
                            const QString &prefix, const QList<QByteArray> &names)
{
    QMutex mutex;
    std::map<qsizetype, QList<FileItem>> parts;
    inParallelRanges(names.size(), [&](qsizetype begin, qsizetype end) {
        FileItemReader reader(fileSystem);
        QList<FileItem> part;
        part.reserve(end - begin);
        for (qsizetype i = begin; i < end; ++i)
            part.append(reader.readEntry(folder, names[i], prefix));
        const QMutexLocker lock(&mutex);
        parts.emplace(begin, std::move(part));
    });
    if (parts.size() == 1)
        return std::move(parts.begin()->second);
    QList<FileItem> items;
    items.reserve(names.size());
    for (auto &[begin, part] : parts)
        items.append(std::move(part));
    return items;
}

bool isListed(const QByteArray &name, bool showHidden)
{
    return showHidden || !name.startsWith('.');
}

} // namespace

QList<FileItem> FileItem::listEntries(const Services &services, const QString &folder,
                                      bool showHidden)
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
        QList<FileItem> items = readEntries(services.fileSystem, directory, prefix, names);
        if (!merging && result.isEmpty()) {
            result = std::move(items);
            continue;
        }
        for (FileItem &item : items) {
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

QList<FileItem> FileItem::list(const Services &services, const QString &folder, bool showHidden,
                               const QList<FileItem> &previous)
{
    QList<FileItem> items = listEntries(services, folder, showHidden);
    FileTags::readTagsInto(items, services.attributes, previous);
    return items;
}

} // namespace Core
