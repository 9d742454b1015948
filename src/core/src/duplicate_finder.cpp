#include "core/duplicate_finder.h"

#include "platform/loaded_library.h"

#include "core/file_sort_order.h"
#include "core/stoppable_sort.h"

#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "platform/processors.h"
#include "platform/tree_walk.h"

#include <QCollator>
#include <QHash>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <openssl/evp.h>
#include <sys/stat.h>

namespace Core {

namespace {

// The first block of every file that shares its size with another: files of one size
// mostly differ early (headers, dates), so most are never read further. Files of a size
// that at most `batchSize` files share are compared by this block side by side, in the
// same opening that reads them to the end; more of one size are first sorted by a hash
// of it, so that only those alike are read side by side.
constexpr qint64 headSize = 4096;
// The files that agree in their first block are read side by side in chunks this big,
// at most `batchSize` of them at a time.
constexpr qint64 chunkSize = 128 * 1024;
constexpr size_t batchSize = 16;
constexpr int maximumThreads = 8;
// Steps over every file recorded (a million at most) look at the stop this often.
constexpr size_t stopCheckInterval = 4096;

class FileContentReader final : public ContentReader
{
public:
    explicit FileContentReader(Platform::FileSystem &fileSystem) : m_fileSystem(fileSystem) {}

    // Through the folder, so that a link at the end of the path is refused.
    int open(const QByteArray &path) override
    {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray name = path.mid(slash + 1);
        const QByteArray parent = slash < 0    ? QByteArray(".")
                                  : slash == 0 ? QByteArray("/")
                                               : path.first(slash);
        if (name.isEmpty())
            return -1;
        const Platform::Result<Platform::Directory> folder =
            m_fileSystem.openDirectory(Platform::PathCodec::decode(parent));
        if (!folder)
            return -1;
        const Platform::Result<int> fd = m_fileSystem.openRegularFileAt(*folder, name);
        return fd ? *fd : -1;
    }

    qint64 read(int fd, char *into, qint64 size) override
    {
        const Platform::Result<qint64> got = m_fileSystem.readSome(fd, into, size);
        return got ? *got : -1;
    }

    std::optional<Status> status(int fd) override
    {
        const Platform::Result<Platform::OpenFileStatus> status = m_fileSystem.statusOfOpenFile(fd);
        if (!status)
            return std::nullopt;
        return Status{status->size, status->modified};
    }

    void close(int fd) override { (void)m_fileSystem.closeFile(fd); }

private:
    Platform::FileSystem &m_fileSystem;
};

Q_LOGGING_CATEGORY(lcDuplicates, "com.tessaline.app.duplicates", QtWarningMsg)

// SHA-256 of the cryptography library, loaded with the first search: linked to the
// program, that large library was loaded and relocated at every start.
#define VEL_SHA256_FUNCTIONS(X)                                                                    \
    X(EVP_MD_CTX_new)                                                                              \
    X(EVP_MD_CTX_free)                                                                             \
    X(EVP_MD_CTX_copy_ex)                                                                          \
    X(EVP_sha256)                                                                                  \
    X(EVP_DigestInit_ex)                                                                           \
    X(EVP_DigestUpdate)                                                                            \
    X(EVP_DigestFinal_ex)

struct Sha256Functions
{
    VEL_SHA256_FUNCTIONS(VEL_FUNCTION_MEMBER)

    // Null when the library or one of the functions is missing.
    static const Sha256Functions *load()
    {
        static const std::optional<Sha256Functions> loaded =
            []() -> std::optional<Sha256Functions> {
            QLibrary library(QStringLiteral("crypto"), 3);
            Sha256Functions functions;
            if (!VEL_RESOLVE_FUNCTIONS(VEL_SHA256_FUNCTIONS, library, functions)) {
                qCWarning(lcDuplicates) << "no SHA-256:" << library.errorString();
                return std::nullopt;
            }
            return functions;
        }();
        return loaded ? &*loaded : nullptr;
    }
};

// Only used once findDuplicates has found the functions there.
const Sha256Functions &crypto()
{
    return *Sha256Functions::load();
}

struct DigestDeleter
{
    void operator()(EVP_MD_CTX *context) const { crypto().EVP_MD_CTX_free(context); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

// A file the walk recorded.
struct Candidate
{
    size_t path = 0; // where its path starts in the walk's Paths
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds, as the walk saw it
    size_t head = 0;     // a hash of the first block
    bool readable = true;
};

// One set of files found identical: the contents' digest and the candidates' indices.
struct Match
{
    QByteArray key;
    std::vector<size_t> members;
};

// The paths of every file the walk recorded, as the file system's bytes, each ended
// by a NUL, one after the other: one allocation for all of them rather than one each.
// Decoded only for the files grouped.
class Paths
{
public:
    size_t add(QByteArrayView folder, QByteArrayView name)
    {
        const size_t at = m_bytes.size();
        m_bytes.insert(m_bytes.end(), folder.begin(), folder.end());
        if (!folder.endsWith('/'))
            m_bytes.push_back('/');
        m_bytes.insert(m_bytes.end(), name.begin(), name.end());
        m_bytes.push_back('\0');
        return at;
    }
    // Shares the bytes, NUL-ended; valid while nothing is added.
    QByteArray at(size_t offset) const
    {
        const char *path = m_bytes.data() + offset;
        return QByteArray::fromRawData(path, qsizetype(std::strlen(path)));
    }

private:
    std::vector<char> m_bytes;
};

qint64 modifiedOf(const struct stat &status)
{
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// The walk: every regular, non-empty file, until the limit.
std::vector<Candidate> walk(const DuplicateSearch &search, Paths &paths,
                            const std::stop_token &stop)
{
    std::vector<Candidate> found;
    std::mutex mutex;
    const size_t limit = size_t(std::max(1, search.limit));
    Platform::TreeWalkOptions options;
    options.includeHidden = search.includeHidden;
    options.threads = search.threads;
    options.skipDistantMounts = true;
    Platform::walkTree(search.root, options, stop, [&](const Platform::TreeEntry &entry) {
        if (entry.kind() != Platform::TreeEntry::Kind::RegularFile)
            return Platform::WalkStep::Continue;
        struct stat status;
        if (entry.status(status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1)
            return Platform::WalkStep::Continue;
        std::lock_guard lock(mutex);
        if (found.size() >= limit)
            return Platform::WalkStep::Stop;
        found.push_back(
            {paths.add(entry.folderPath(), entry.name()), status.st_size, modifiedOf(status)});
        return found.size() >= limit ? Platform::WalkStep::Stop : Platform::WalkStep::Continue;
    });
    return found;
}

// Reads exactly `size` bytes; false on an error or when the file ends first.
bool readFully(ContentReader &reader, int fd, char *into, qint64 size)
{
    while (size > 0) {
        const qint64 got = reader.read(fd, into, size);
        if (got <= 0)
            return false;
        into += got;
        size -= got;
    }
    return true;
}

// Whether the open file is still the one the walk measured, read to its end.
bool unchanged(ContentReader &reader, int fd, const Candidate &candidate)
{
    const std::optional<ContentReader::Status> status = reader.status(fd);
    if (!status || status->size != candidate.size || status->modified != candidate.modified)
        return false;
    // A file that grew after its recorded end is not the file that was measured.
    char probe;
    return reader.read(fd, &probe, 1) == 0;
}

void readHead(ContentReader &reader, const Paths &paths, Candidate &candidate,
              std::vector<char> &buffer)
{
    const int fd = reader.open(paths.at(candidate.path));
    if (fd < 0) {
        candidate.readable = false;
        return;
    }
    const qint64 head = std::min(candidate.size, headSize);
    candidate.readable = readFully(reader, fd, buffer.data(), head);
    reader.close(fd);
    if (candidate.readable)
        candidate.head = qHash(QByteArrayView(buffer.data(), head), 0);
}

QByteArray hexDigest(EVP_MD_CTX *context)
{
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    crypto().EVP_DigestFinal_ex(context, bytes, &length);
    return QByteArray(reinterpret_cast<const char *>(bytes), int(length)).toHex();
}

// Files of one size and first block, read side by side and split wherever their bytes
// differ. Each set of files still alike carries one digest of the bytes they share, so
// a set of copies is digested once however many copies it has.
class SideBySide
{
public:
    SideBySide(ContentReader &reader, const Paths &paths, std::vector<Candidate> &candidates,
               std::vector<char> &buffer, const std::stop_token &stop)
        : m_reader(reader), m_paths(paths), m_candidates(candidates), m_buffer(buffer), m_stop(stop)
    {
    }

    // The sets of identical files among `members` (all of one size). With
    // `keepSingles`, files left alone get their digest too, so that the caller can
    // match them with the results of other batches of the same size.
    void compare(const size_t *members, size_t count, bool keepSingles, std::vector<Match> &found)
    {
        m_keepSingles = keepSingles;
        m_size = m_candidates[members[0]].size;
        m_stride = size_t(std::min(m_size, chunkSize));
        if (m_buffer.size() < m_stride * count)
            m_buffer.resize(m_stride * count);
        m_sets.clear();
        Set all;
        for (size_t slot = 0; slot < count; ++slot) {
            Candidate &candidate = m_candidates[members[slot]];
            const int fd = m_reader.open(m_paths.at(candidate.path));
            if (fd < 0)
                candidate.readable = false;
            else
                all.files.push_back({members[slot], fd, slot});
        }
        if (!worthReading(all)) {
            closeAll(all);
            return;
        }
        all.digest.reset(crypto().EVP_MD_CTX_new());
        crypto().EVP_DigestInit_ex(all.digest.get(), crypto().EVP_sha256(), nullptr);
        m_sets.push_back(std::move(all));
        // The first block on its own: files that differ there are read no further.
        for (qint64 at = 0, length = headSize; at < m_size && !m_sets.empty();
             at += length, length = chunkSize) {
            if (m_stop.stop_requested()) {
                for (Set &set : m_sets)
                    closeAll(set);
                return;
            }
            length = std::min(length, m_size - at);
            step(length);
        }
        for (Set &set : m_sets)
            finish(set, found);
    }

private:
    struct File
    {
        size_t index;
        int fd;
        size_t slot; // where its chunk goes in the buffer
    };
    struct Set
    {
        std::vector<File> files;
        Digest digest;
    };

    char *chunkOf(const File &file) { return m_buffer.data() + file.slot * m_stride; }

    bool worthReading(const Set &set) const { return set.files.size() >= (m_keepSingles ? 1 : 2); }

    void drop(const File &file)
    {
        m_reader.close(file.fd);
        m_candidates[file.index].readable = false;
    }

    void closeAll(const Set &set)
    {
        for (const File &file : set.files)
            m_reader.close(file.fd);
    }

    // Reads the next `length` bytes of every file and splits the sets where they differ.
    void step(qint64 length)
    {
        for (size_t s = 0, count = m_sets.size(); s < count; ++s) {
            Set &set = m_sets[s];
            std::erase_if(set.files, [&](const File &file) {
                if (readFully(m_reader, file.fd, chunkOf(file), length))
                    return false;
                drop(file);
                return true;
            });
            // Files that differ from the first one move to sets of their own, each
            // starting from a copy of the digest of what they shared so far.
            const auto differs = [&](const File &file) {
                return std::memcmp(chunkOf(set.files.front()), chunkOf(file), size_t(length)) != 0;
            };
            if (!set.files.empty() && std::any_of(set.files.begin() + 1, set.files.end(), differs))
                split(s, length);
            else
                digestChunk(m_sets[s], length);
        }
        std::erase_if(m_sets, [&](const Set &set) {
            if (worthReading(set))
                return false;
            closeAll(set);
            return true;
        });
    }

    void split(size_t s, qint64 length)
    {
        std::vector<Set> parts;
        for (const File &file : m_sets[s].files) {
            const auto same = [&](const Set &part) {
                return std::memcmp(chunkOf(part.files.front()), chunkOf(file), size_t(length)) == 0;
            };
            const auto part = std::find_if(parts.begin(), parts.end(), same);
            if (part != parts.end())
                part->files.push_back(file);
            else
                parts.push_back({{file}, nullptr});
        }
        for (Set &part : parts) {
            if (!worthReading(part)) {
                closeAll(part);
                part.files.clear();
                continue;
            }
            part.digest.reset(crypto().EVP_MD_CTX_new());
            crypto().EVP_MD_CTX_copy_ex(part.digest.get(), m_sets[s].digest.get());
            digestChunk(part, length);
        }
        m_sets[s].files.clear();
        for (Set &part : parts)
            m_sets.push_back(std::move(part));
    }

    void digestChunk(Set &set, qint64 length)
    {
        if (worthReading(set))
            crypto().EVP_DigestUpdate(set.digest.get(), chunkOf(set.files.front()), size_t(length));
    }

    void finish(Set &set, std::vector<Match> &found)
    {
        Match match;
        for (const File &file : set.files) {
            if (unchanged(m_reader, file.fd, m_candidates[file.index])) {
                m_reader.close(file.fd);
                match.members.push_back(file.index);
            } else {
                drop(file);
            }
        }
        if (match.members.size() < (m_keepSingles ? 1 : 2))
            return;
        match.key = hexDigest(set.digest.get());
        found.push_back(std::move(match));
    }

    ContentReader &m_reader;
    const Paths &m_paths;
    std::vector<Candidate> &m_candidates;
    std::vector<char> &m_buffer;
    const std::stop_token &m_stop;
    std::vector<Set> m_sets;
    qint64 m_size = 0;
    size_t m_stride = 0; // the bytes of one file's chunk in the buffer
    bool m_keepSingles = false;
};

// The identical files among `members`, all of one size and first block. More files
// than are read side by side are compared a batch at a time, and the batches' results
// joined by digest.
std::vector<Match> identicalAmong(SideBySide &sideBySide, const std::vector<size_t> &members)
{
    std::vector<Match> found;
    const bool batched = members.size() > batchSize;
    for (size_t from = 0; from < members.size(); from += batchSize)
        sideBySide.compare(members.data() + from, std::min(batchSize, members.size() - from),
                           batched, found);
    if (!batched)
        return found;
    std::sort(found.begin(), found.end(),
              [](const Match &a, const Match &b) { return a.key < b.key; });
    std::vector<Match> joined;
    for (Match &match : found) {
        if (!joined.empty() && joined.back().key == match.key)
            joined.back().members.insert(joined.back().members.end(), match.members.begin(),
                                         match.members.end());
        else
            joined.push_back(std::move(match));
    }
    std::erase_if(joined, [](const Match &match) { return match.members.size() < 2; });
    return joined;
}

int threadCount(int asked)
{
    if (asked > 0)
        return std::min(asked, maximumThreads);
    return std::min(Platform::usableProcessorCount(), maximumThreads);
}

// Runs `work(i, buffer)` for every i below `count`, on at most `threads` threads, each
// with one buffer of its own, reused.
template <typename Work>
void forEachOnPool(size_t count, int threads, const std::stop_token &stop, Work work)
{
    std::atomic<size_t> next{0};
    const auto run = [&] {
        std::vector<char> buffer(static_cast<size_t>(headSize));
        for (size_t i; (i = next.fetch_add(1)) < count && !stop.stop_requested();)
            work(i, buffer);
    };
    std::vector<std::jthread> helpers;
    const int helping = std::min<int>(threads, int(std::min<size_t>(count, maximumThreads)));
    for (int i = 1; i < helping; ++i)
        helpers.emplace_back(run);
    run();
}

// The runs of two or more of `indices` that agree by `same`, once sorted by `less`; none
// when the stop comes first.
template <typename Less, typename Same>
std::vector<std::vector<size_t>> runsOf(std::vector<size_t> indices, Less less, Same same,
                                        const std::stop_token &stop)
{
    if (!sortUnlessStopped(indices, less, stop))
        return {};
    std::vector<std::vector<size_t>> runs;
    for (size_t from = 0; from < indices.size();) {
        if (from % stopCheckInterval == 0 && stop.stop_requested())
            return {};
        size_t to = from + 1;
        while (to < indices.size() && same(indices[from], indices[to]))
            ++to;
        if (to - from > 1)
            runs.emplace_back(indices.begin() + qsizetype(from), indices.begin() + qsizetype(to));
        from = to;
    }
    return runs;
}

QList<DuplicateGroup> groupsOf(const Paths &paths, const std::vector<Candidate> &candidates,
                               const std::vector<Match> &matches, const std::stop_token &stop)
{
    const QCollator collator = nameCollator();
    QList<DuplicateGroup> groups;
    groups.reserve(qsizetype(matches.size()));
    for (const Match &match : matches) {
        // Decoding and ordering the names of many thousand sets takes its time too.
        if (stop.stop_requested())
            return {};
        DuplicateGroup group;
        group.key = QString::fromLatin1(match.key);
        group.size = candidates[match.members.front()].size;
        for (const size_t i : match.members)
            group.paths.append(Platform::PathCodec::decode(paths.at(candidates[i].path)));
        std::sort(group.paths.begin(), group.paths.end(),
                  [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
        groups.append(group);
    }
    const auto firstName = [](const DuplicateGroup &g) {
        return g.paths.first().section(QLatin1Char('/'), -1);
    };
    const bool sorted = sortUnlessStopped(
        groups,
        [&](const DuplicateGroup &a, const DuplicateGroup &b) {
            if (a.wastedBytes() != b.wastedBytes())
                return a.wastedBytes() > b.wastedBytes();
            return collator.compare(firstName(a), firstName(b)) < 0;
        },
        stop);
    return sorted ? groups : QList<DuplicateGroup>();
}

} // namespace

std::unique_ptr<ContentReader> makeFileContentReader(Platform::FileSystem &fileSystem)
{
    return std::make_unique<FileContentReader>(fileSystem);
}

QList<DuplicateGroup> findDuplicates(const DuplicateSearch &search, ContentReader &reader,
                                     std::stop_token stop)
{
    // Without the digest, batches of files of one size could not be matched: no result
    // rather than a wrong one.
    if (!Sha256Functions::load())
        return {};
    Paths paths;
    std::vector<Candidate> candidates = walk(search, paths, stop);
    const int threads = threadCount(search.threads);

    // Sizes first: a file of a size no other file has is never opened.
    std::vector<size_t> all(candidates.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    const auto bySize = [&](size_t a, size_t b) { return candidates[a].size < candidates[b].size; };
    const auto sameSize = [&](size_t a, size_t b) {
        return candidates[a].size == candidates[b].size;
    };
    // Few files of one size are read side by side at once, their first blocks compared
    // there; the first blocks of many are hashed first, to sort them into sets alike.
    std::vector<std::vector<size_t>> alike;
    std::vector<size_t> sized;
    for (auto &run : runsOf(std::move(all), bySize, sameSize, stop)) {
        if (run.size() <= batchSize)
            alike.push_back(std::move(run));
        else
            sized.insert(sized.end(), run.begin(), run.end());
    }

    forEachOnPool(sized.size(), threads, stop, [&](size_t i, std::vector<char> &buffer) {
        readHead(reader, paths, candidates[sized[i]], buffer);
    });
    std::erase_if(sized, [&](size_t i) { return !candidates[i].readable; });
    const auto byHead = [&](size_t a, size_t b) {
        const Candidate &x = candidates[a];
        const Candidate &y = candidates[b];
        return x.size != y.size ? x.size < y.size : x.head < y.head;
    };
    const auto sameHead = [&](size_t a, size_t b) {
        return candidates[a].size == candidates[b].size && candidates[a].head == candidates[b].head;
    };
    for (auto &run : runsOf(std::move(sized), byHead, sameHead, stop))
        alike.push_back(std::move(run));

    std::vector<std::vector<Match>> found(alike.size());
    forEachOnPool(alike.size(), threads, stop, [&](size_t i, std::vector<char> &buffer) {
        SideBySide sideBySide(reader, paths, candidates, buffer, stop);
        found[i] = identicalAmong(sideBySide, alike[i]);
    });
    if (stop.stop_requested())
        return {};
    std::vector<Match> matches;
    for (std::vector<Match> &some : found)
        std::move(some.begin(), some.end(), std::back_inserter(matches));
    return groupsOf(paths, candidates, matches, stop);
}

} // namespace Core
