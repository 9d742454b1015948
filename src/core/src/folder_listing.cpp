#include "core/file_item.h"
#include "core/file_sort_order.h"
#include "core/file_tags.h"
#include "core/interface_locale.h"
#include "core/mime_comment.h"
#include "core/mime_globs.h"
#include "core/url_path.h"

#include "core/parallel_ranges.h"
#include "file_item_reader.h"

#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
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

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; });
}

char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// A character in lower case as MIME globs compare it.
QChar lowerForGlob(QChar c)
{
    return c.unicode() < 0x80 ? QChar(foldAscii(c.unicode())) : c.toLower();
}

void lowerInto(QStringView text, QString &lower)
{
    lower.resize(text.size());
    std::transform(text.begin(), text.end(), lower.begin(), lowerForGlob);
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

    // `lower` is the name in lower case. Runs for every name of a listing, so each kind
    // of glob is first ruled out by what is cheapest to check: the length of a whole
    // name, the first or last character, a piece of plain text a pattern must contain.
    bool mayMatch(QStringView name, QStringView lower) const
    {
        if (lower.isEmpty())
            return false;
        if (m_exactLengths & lengthBit(lower.size()))
            for (const QString &exact : m_exact)
                if (exact.size() == lower.size() &&
                    std::memcmp(exact.data(), lower.data(), size_t(exact.size()) * sizeof(QChar)) ==
                        0)
                    return true;
        const auto sameStart = [](QStringView text, const QString &start) {
            return text.size() >= start.size() &&
                   std::memcmp(text.data(), start.data(), size_t(start.size()) * sizeof(QChar)) ==
                       0;
        };
        const auto sameEnd = [](QStringView text, const QString &end) {
            return text.size() >= end.size() &&
                   std::memcmp(text.data() + text.size() - end.size(), end.data(),
                               size_t(end.size()) * sizeof(QChar)) == 0;
        };
        if (m_prefixStarts.has(lower.front()))
            for (const QString &prefix : m_prefixes)
                if (sameStart(lower, prefix))
                    return true;
        if (m_suffixEnds.has(lower.back()))
            for (const QString &suffix : m_suffixes)
                if (sameEnd(lower, suffix))
                    return true;
        return std::any_of(m_others.cbegin(), m_others.cend(), [&](const OtherGlob &glob) {
            return holds(lower, glob.literal) && globMatches(glob.pattern, name);
        });
    }

    // Whether some glob may match a name with this ending (the name from its first dot
    // on, in lower case) in a way its edges do not show: a whole name with that ending,
    // or a pattern whose plain text starting at a dot lies in it. Patterns whose plain
    // text has no dot may match any name and always count.
    bool endingMatters(QStringView lowerEnding) const
    {
        const auto endingOf = [](const QString &name) {
            const qsizetype dot = name.indexOf(QLatin1Char('.'));
            return dot < 0 ? QStringView() : QStringView(name).sliced(dot);
        };
        for (const QString &exact : m_exact)
            if (endingOf(exact) == lowerEnding)
                return true;
        return std::any_of(m_others.cbegin(), m_others.cend(), [&](const OtherGlob &glob) {
            return !glob.literal.startsWith(QLatin1Char('.')) || holds(lowerEnding, glob.literal);
        });
    }

    // Whether a beginning or an end glob ("README*", "*~") may match the name, judged by
    // its first and last characters alone.
    bool edgesMatter(QStringView name) const
    {
        return !name.isEmpty() && (m_prefixStarts.has(lowerForGlob(name.front())) ||
                                   m_suffixEnds.has(lowerForGlob(name.back())));
    }

private:
    // Whether `text` holds `piece`: a plain search, quicker than the general one for
    // names as short as file names.
    static bool holds(QStringView text, const QString &piece)
    {
        if (piece.isEmpty())
            return true;
        const QChar first = piece.front();
        const size_t rest = size_t(piece.size() - 1) * sizeof(QChar);
        for (qsizetype i = 0; i + piece.size() <= text.size(); ++i)
            if (text[i] == first && std::memcmp(text.data() + i + 1, piece.data() + 1, rest) == 0)
                return true;
        return false;
    }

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
        // Each of these globs costs a look at every name listed, and the files are
        // another program's: the system's holds a few dozen.
        constexpr qsizetype mostGlobsOfAFile = 1024;
        const std::optional<QStringList> globs = installedShapedMimeGlobs(mostGlobsOfAFile);
        if (!globs)
            return false;
        for (const QString &glob : *globs)
            add(glob);
        return true;
    }

    void add(const QString &pattern)
    {
        if (isEndingGlob(pattern))
            return;
        const QString lower = pattern.toLower();
        const qsizetype stars = lower.count(QLatin1Char('*'));
        const bool special = lower.contains(QLatin1Char('?')) || lower.contains(QLatin1Char('['));
        if (stars == 0 && !special) {
            m_exact.append(lower);
            m_exactLengths |= lengthBit(lower.size());
        } else if (stars == 1 && !special && lower.size() > 1 && lower.endsWith(QLatin1Char('*'))) {
            m_prefixes.append(lower.chopped(1));
            m_prefixStarts.add(lower.front());
        } else if (stars == 1 && !special && lower.size() > 1 &&
                   lower.startsWith(QLatin1Char('*'))) {
            m_suffixes.append(lower.mid(1));
            m_suffixEnds.add(lower.back());
        } else if (std::none_of(m_others.cbegin(), m_others.cend(),
                                [&](const OtherGlob &glob) { return glob.pattern == pattern; })) {
            m_others.push_back({pattern, longestLiteral(lower)});
        }
    }

    // The longest run of plain characters of a pattern: every name it matches holds it.
    static QString longestLiteral(const QString &pattern)
    {
        QString longest;
        QString run;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const QChar c = pattern[i];
            if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[')) {
                if (run.size() > longest.size())
                    longest = run;
                run.clear();
                if (c == QLatin1Char('[')) {
                    const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 1);
                    i = close < 0 ? pattern.size() : close;
                }
                continue;
            }
            run.append(c);
        }
        return run.size() > longest.size() ? run : longest;
    }

    // A set of characters, for ruling names out by one of theirs.
    struct CharacterSet
    {
        std::array<bool, 128> ascii{};
        bool other = false;

        void add(QChar c)
        {
            if (c.unicode() < 128)
                ascii[c.unicode()] = true;
            else
                other = true;
        }
        bool has(QChar c) const { return c.unicode() < 128 ? ascii[c.unicode()] : other; }
    };

    struct OtherGlob
    {
        QString pattern;
        QString literal; // in lower case
    };

    // Bit n: some whole name has n characters; the last bit stands for every longer one.
    static quint64 lengthBit(qsizetype length)
    {
        return quint64(1) << std::min<qsizetype>(length, 63);
    }

    QStringList m_exact;
    quint64 m_exactLengths = 0;
    QStringList m_prefixes;
    CharacterSet m_prefixStarts;
    QStringList m_suffixes;
    CharacterSet m_suffixEnds;
    std::vector<OtherGlob> m_others;
};

} // namespace

// The kinds names give, from the shared MIME database, looked up once per name ending
// (and once per name that some whole-name glob may match) in the life of the process.
// Safe on any thread.
class FileItem::KindLookup
{
public:
    static KindLookup &instance()
    {
        static KindLookup lookup;
        return lookup;
    }

    const QString *kindOf(QStringView fileName, bool isDirectory)
    {
        const QMutexLocker lock(&m_mutex);
        // The kinds are in the interface language: a new language starts afresh.
        if (const int generation = interfaceLocaleGeneration(); generation != m_generation) {
            m_generation = generation;
            m_languages = mimeLanguages();
            m_endings.clear();
            m_commonEndings.clear();
            m_kindByEnding.clear();
            m_folderKind = lookUpType(m_mime.mimeTypeForName(QStringLiteral("inode/directory")));
        }
        if (isDirectory)
            return m_folderKind;
        const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
        const QStringView ending = dot < 0 ? QStringView() : fileName.sliced(dot);
        EndingKind &shared = endingKind(ending);
        // A name a whole-name glob may match ("CMakeLists.txt") is looked up on its own:
        // its kind says nothing about other names of the same ending ("notes.txt").
        const NameGlobs &globs = NameGlobs::instance();
        if (shared.wholeNameMatters || globs.edgesMatter(fileName)) {
            lowerInto(fileName, m_lowerName);
            if (globs.mayMatch(fileName, m_lowerName))
                return lookUp(fileName);
        }
        if (!shared.kind)
            shared.kind = lookUp(fileName);
        return shared.kind;
    }

private:
    KindLookup() = default;

    const QString *lookUpType(const QMimeType &type) const
    {
        return FileItem::sharedKind(mimeComment(type, m_languages));
    }

    const QString *lookUp(QStringView fileName) const
    {
        return lookUpType(
            m_mime.mimeTypeForFile(fileName.toString(), QMimeDatabase::MatchExtension));
    }

    // What the names of one ending (from the first dot on) share: their kind, once a
    // name of the ending has been looked up, and whether some whole-name glob may
    // match a name of that ending, so that each such name is checked.
    struct EndingKind
    {
        const QString *kind = nullptr;
        bool wholeNameMatters = false;
    };

    EndingKind &endingKind(QStringView ending)
    {
        // A folder has few endings: they are compared one by one before any hashing.
        for (const auto &[known, kind] : m_commonEndings)
            if (known == ending)
                return *kind;
        const QString key = ending.toString();
        auto found = m_kindByEnding.find(key);
        if (found == m_kindByEnding.end()) {
            lowerInto(ending, m_lowerName);
            m_endings.push_back({nullptr, NameGlobs::instance().endingMatters(m_lowerName)});
            found = m_kindByEnding.insert(key, &m_endings.back());
        }
        if (m_commonEndings.size() < commonEndings)
            m_commonEndings.emplace_back(key, *found);
        return **found;
    }

    QMutex m_mutex;
    const QMimeDatabase m_mime;
    int m_generation = -1;
    QStringList m_languages;
    const QString *m_folderKind = nullptr;
    static constexpr size_t commonEndings = 32;
    std::deque<EndingKind> m_endings; // stays in place as it grows
    std::vector<std::pair<QString, EndingKind *>> m_commonEndings;
    QHash<QString, EndingKind *> m_kindByEnding;
    QString m_lowerName;
};

const QString *FileItem::kindOfName(QStringView fileName, bool isDirectory)
{
    return KindLookup::instance().kindOf(fileName, isDirectory);
}

template <typename Status> bool FileItemReader::readStatus(Status status, FileItem::Record &record)
{
    const Platform::Result<Platform::EntryStatus> own = status(Links::DontFollow);
    if (!own)
        return false;
    Platform::EntryStatus info = *own;
    if (info.isSymbolicLink()) {
        record.flags |= FileItem::IsSymbolicLink;
        if (const Platform::Result<Platform::EntryStatus> resolved = status(Links::Follow))
            info = *resolved;
    }
    if (info.isDirectory())
        record.flags |= FileItem::IsDirectory;
    else
        record.size = info.size;
    record.modified = info.modified;
    record.created = info.created.value_or(FileItem::absentTime);
    record.changed = info.changed;
    record.inode = info.inode;
    record.flags |= FileItem::KindFromName;
    return true;
}

FileItem FileItemReader::read(const QString &path)
{
    FileItem::Fields names;
    names.path = path;
    names.fileName = lastComponent(path);
    names.name = PathCodec::displayText(names.fileName);
    const FileItem named(std::move(names));
    FileItem::Record record = *named.r;
    readStatus([&](Links links) { return m_fileSystem.status(path, links); }, record);
    std::optional<FileItem::Extra> extra;
    if (const FileItem::Extra *kept = named.extra())
        extra = *kept;
    return FileItem::single(record, path, named.r->block().folder.size(), std::move(extra));
}

bool FileItemReader::addEntry(FileItem::Block &block, QByteArrayView name)
{
    if (isAscii(name))
        return block.add(QLatin1String(name.data(), name.size()));
    const QString decoded = PathCodec::decode(name);
    // Each byte decodes to at most one character, and a name has at most 255 bytes.
    if (!block.add(decoded))
        return false;
    if (PathCodec::hasUndecodableBytes(decoded)) {
        block.last().flags |= FileItem::NamesApart;
        block.keepForLast({{}, decoded, PathCodec::displayText(decoded), nullptr});
    }
    return true;
}

FileItem::Block *FileItemReader::readFolder(Platform::FileSystem &fileSystem,
                                            const Platform::Directory &folder,
                                            const QString &prefix, bool showHidden,
                                            qsizetype *untyped)
{
    auto block = std::make_unique<FileItem::Block>(prefix);
    // The names go straight into the block as the folder read gives them: a listing of a
    // million entries holds no other copy of them.
    (void)fileSystem.readDirectoryEntries(folder, [&](QByteArrayView name,
                                                      Platform::EntryType type) {
        if ((!showHidden && name.startsWith('.')) || !addEntry(*block, name))
            return;
        FileItem::Record &record = block->last();
        if (!untyped || type == Platform::EntryType::Link || type == Platform::EntryType::Unknown) {
            record.flags |= FileItem::StatusPending;
            if (untyped && type == Platform::EntryType::Unknown)
                ++*untyped;
            return;
        }
        record.flags |= FileItem::StatusUnknown | FileItem::KindFromName |
                        (type == Platform::EntryType::Folder ? FileItem::IsDirectory : 0);
    });
    return block->count() > 0 ? block.release() : nullptr;
}

bool FileItemReader::readEntry(const Platform::Directory &folder, FileItem::Record &record)
{
    record.flags &= ~quint16(FileItem::StatusPending);
    // The name as the folder read gave it, with a NUL after it for the system: an ASCII
    // tail is those very bytes, a wide one encodes back to them.
    char bytes[FileItem::maxTailLength + 1];
    QByteArray name;
    const QAnyStringView tail = record.tailView();
    if (record.flags & FileItem::WideTail) {
        name = PathCodec::encode(tail.toString());
    } else {
        std::memcpy(bytes, tail.data(), size_t(tail.size()));
        bytes[tail.size()] = '\0';
        name = QByteArray::fromRawData(bytes, tail.size());
    }
    return readStatus([&](Links links) { return m_fileSystem.statusAt(folder, name, links); },
                      record);
}

QList<FileItem> FileItemReader::readEntries(Platform::FileSystem &fileSystem,
                                            const Platform::Directory &folder,
                                            const QString &prefix, bool showHidden,
                                            const std::stop_token &stop)
{
    std::unique_ptr<FileItem::Block> block(
        readFolder(fileSystem, folder, prefix, showHidden, nullptr));
    if (!block)
        return {};
    FileItem::Record *const records = block->records();
    std::atomic<bool> stopped = false;
    inParallelRanges(block->count(), [&](qsizetype begin, qsizetype end) {
        FileItemReader reader(fileSystem);
        for (qsizetype i = begin; i < end; ++i) {
            if (stop.stop_requested()) {
                stopped = true;
                return;
            }
            reader.readEntry(folder, records[i]);
        }
    });
    // No record was handed out: the block is still wholly ours.
    if (stopped)
        return {};
    return block.release()->handOut();
}

QList<FileItem> FileItemReader::readNames(Platform::FileSystem &fileSystem,
                                          const Platform::Directory &folder, const QString &prefix,
                                          bool showHidden)
{
    qsizetype untyped = 0;
    std::unique_ptr<FileItem::Block> block(
        readFolder(fileSystem, folder, prefix, showHidden, &untyped));
    // Where the folder read tells no types (some file systems do not), every status would
    // be read as the full listing reads them, only on one thread: no names at all then.
    if (!block || untyped * 2 > block->count())
        return {};
    // One thread: with no status to read but a few, the names take milliseconds, and the
    // pool's other threads serve the window being built meanwhile.
    FileItemReader reader(fileSystem);
    FileItem::Record *const records = block->records();
    for (qsizetype i = 0; i < block->count(); ++i)
        if (records[i].flags & FileItem::StatusPending)
            reader.readEntry(folder, records[i]);
    return block.release()->handOut();
}

void FileItemReader::readFirstStatuses(Platform::FileSystem &fileSystem,
                                       const Platform::Directory &folder, QList<FileItem> &items,
                                       qsizetype count)
{
    FileItemReader reader(fileSystem);
    for (qsizetype i = 0; i < std::min(count, items.size()); ++i) {
        auto &record = const_cast<FileItem::Record &>(*items[i].r);
        if (!(record.flags & FileItem::StatusUnknown))
            continue;
        // The status replaces what the folder read told, when it can be read: an entry
        // gone meanwhile keeps its name and type, its status unknown.
        const quint16 told = record.flags;
        record.flags &= ~quint16(FileItem::StatusUnknown | FileItem::IsDirectory);
        if (!reader.readEntry(folder, record))
            record.flags = told;
    }
}

void FileItem::prepareListing()
{
    const auto named = [](const QString &name) {
        Fields fields;
        fields.path = QLatin1Char('/') + name;
        fields.fileName = fields.name = name;
        return FileItem(std::move(fields));
    };
    QList<FileItem> probe{named(QStringLiteral("b")), named(QStringLiteral("a"))};
    sortFileItems(probe, FileSortComparator{});
}

void FileItem::prepareKinds()
{
    (void)kindOfName(QStringLiteral("a.txt"), false);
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

// The path every entry of `folder` starts with.
QString entryPrefix(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QList<FileItem> FileItem::listEntries(const Services &services, const QString &folder,
                                      bool showHidden, std::stop_token stop)
{
    QList<FileItem> result;
    QSet<QString> seen;
    const QStringList sources = listingFolders(folder);
    // The first entry of a name wins when several folders make up one listing.
    const bool merging = sources.size() > 1;
    for (const QString &source : sources) {
        const Platform::Result<Platform::Directory> directory =
            services.fileSystem.openDirectory(source);
        if (!directory)
            continue;
        QList<FileItem> items = FileItemReader::readEntries(services.fileSystem, *directory,
                                                            entryPrefix(source), showHidden, stop);
        if (stop.stop_requested())
            return {};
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

QList<FileItem> FileItem::listNames(Platform::FileSystem &fileSystem, const QString &folder,
                                    bool showHidden, const FileSortOrder &order,
                                    qsizetype statusRows)
{
    const Platform::Result<Platform::Directory> directory = fileSystem.openDirectory(folder);
    if (!directory)
        return {};
    QList<FileItem> items =
        FileItemReader::readNames(fileSystem, *directory, entryPrefix(folder), showHidden);
    sortFileItems(items, FileSortComparator{});
    if (!order.isEmpty() && order.first() != FileSortComparator{})
        sortFileItems(items, order);
    FileItemReader::readFirstStatuses(fileSystem, *directory, items, statusRows);
    return items;
}

QList<FileItem> FileItem::list(const Services &services, const QString &folder, bool showHidden,
                               const QList<FileItem> &previous, std::stop_token stop)
{
    QList<FileItem> items = listEntries(services, folder, showHidden, std::move(stop));
    FileTags::readTagsInto(items, services.attributes, previous);
    return items;
}

} // namespace Core
