#include "core/duplicate_finder.h"

#include "core/file_sort_order.h"

#include "platform/path_codec.h"
#include "platform/tree_walk.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Core {

namespace {

// The first part of a file that is digested before any file is read to its end: files
// of one size mostly differ early (headers, dates), so most never need a second read.
constexpr qint64 headSize = 64 * 1024;
constexpr qint64 blockSize = 1024 * 1024;
constexpr int maximumThreads = 8;

class FileContentReader final : public ContentReader
{
public:
    int open(const QString &path) override
    {
        const int fd = ::open(Platform::PathCodec::encode(path).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat status;
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return -1;
        }
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return fd;
    }

    qint64 read(int fd, char *into, qint64 size) override
    {
        for (;;) {
            const ssize_t got = ::read(fd, into, size_t(size));
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

    void close(int fd) override { ::close(fd); }
};

struct DigestDeleter
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

// A file the walk recorded, and what reading it found.
struct Candidate
{
    QString path;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds, as the walk saw it
    bool readable = true;
    QByteArray headKey; // the digest of the first part (the whole key for small files)
    Digest rest;        // the digest state after the first part, for larger files
    QByteArray key;
};

qint64 modifiedOf(const struct stat &status)
{
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// The walk: every regular, non-empty file, until the limit.
std::vector<Candidate> walk(const DuplicateSearch &search, const std::stop_token &stop)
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
        Candidate candidate;
        candidate.path = entry.path();
        candidate.size = status.st_size;
        candidate.modified = modifiedOf(status);
        std::lock_guard lock(mutex);
        if (found.size() >= limit)
            return Platform::WalkStep::Stop;
        found.push_back(std::move(candidate));
        return found.size() >= limit ? Platform::WalkStep::Stop : Platform::WalkStep::Continue;
    });
    return found;
}

QByteArray hexDigest(EVP_MD_CTX *context)
{
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, bytes, &length);
    return QByteArray(reinterpret_cast<const char *>(bytes), int(length)).toHex();
}

// Reads `candidate` from `from` to `to` into `context`. False on any error, or when the
// file ended early or changed (size or modification time) since the walk saw it.
bool readRange(ContentReader &reader, int fd, EVP_MD_CTX *context, qint64 to,
               std::vector<char> &buffer, const Candidate &candidate, qint64 from)
{
    for (qint64 at = from; at < to;) {
        const qint64 got =
            reader.read(fd, buffer.data(), std::min<qint64>(qint64(buffer.size()), to - at));
        if (got <= 0)
            return false;
        EVP_DigestUpdate(context, buffer.data(), size_t(got));
        at += got;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || status.st_size != candidate.size ||
        modifiedOf(status) != candidate.modified)
        return false;
    // A file that grew after its recorded end is not the file that was measured.
    if (to == candidate.size) {
        char probe;
        if (reader.read(fd, &probe, 1) != 0)
            return false;
    }
    return true;
}

// The first stage of one file: its head digested; a small file is then done.
void readHead(ContentReader &reader, Candidate &candidate, std::vector<char> &buffer)
{
    const int fd = reader.open(candidate.path);
    if (fd < 0) {
        candidate.readable = false;
        return;
    }
    Digest context(EVP_MD_CTX_new());
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    const qint64 head = std::min(candidate.size, headSize);
    candidate.readable = readRange(reader, fd, context.get(), head, buffer, candidate, 0);
    reader.close(fd);
    if (!candidate.readable)
        return;
    Digest copy(EVP_MD_CTX_new());
    EVP_MD_CTX_copy_ex(copy.get(), context.get());
    candidate.headKey = hexDigest(copy.get());
    if (candidate.size <= headSize)
        candidate.key = candidate.headKey;
    else
        candidate.rest = std::move(context);
}

// The second stage: the rest of the file, from where the head ended, into the same
// digest, so that no byte is read twice.
void readRest(ContentReader &reader, Candidate &candidate, std::vector<char> &buffer)
{
    const int fd = reader.open(candidate.path);
    if (fd < 0 || ::lseek(fd, headSize, SEEK_SET) != headSize) {
        if (fd >= 0)
            reader.close(fd);
        candidate.readable = false;
        return;
    }
    candidate.readable =
        readRange(reader, fd, candidate.rest.get(), candidate.size, buffer, candidate, headSize);
    reader.close(fd);
    if (candidate.readable)
        candidate.key = hexDigest(candidate.rest.get());
    candidate.rest.reset();
}

int threadCount(int asked)
{
    if (asked > 0)
        return std::min(asked, maximumThreads);
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::clamp(CPU_COUNT(&set), 1, maximumThreads);
}

// Runs `work` on each of the candidates at `indices`, on at most `threads` threads.
template <typename Work>
void forEachOnPool(std::vector<Candidate> &candidates, const std::vector<size_t> &indices,
                   int threads, const std::stop_token &stop, Work work)
{
    std::atomic<size_t> next{0};
    const auto run = [&] {
        std::vector<char> buffer(static_cast<size_t>(blockSize));
        for (size_t i; (i = next.fetch_add(1)) < indices.size() && !stop.stop_requested();)
            work(candidates[indices[i]], buffer);
    };
    std::vector<std::jthread> helpers;
    const int count = std::min<int>(threads, int(indices.size()));
    for (int i = 1; i < count; ++i)
        helpers.emplace_back(run);
    run();
}

// The indices of candidates that share their key (as `keyOf` gives it) with another.
template <typename KeyOf>
std::vector<std::vector<size_t>> sharedKeys(const std::vector<Candidate> &candidates,
                                            const std::vector<size_t> &indices, KeyOf keyOf)
{
    QHash<QByteArray, std::vector<size_t>> byKey;
    for (const size_t i : indices)
        if (candidates[i].readable)
            byKey[keyOf(candidates[i])].push_back(i);
    std::vector<std::vector<size_t>> shared;
    for (auto &members : byKey)
        if (members.size() > 1)
            shared.push_back(std::move(members));
    return shared;
}

QByteArray sizeKey(const Candidate &c)
{
    return QByteArray::number(c.size);
}

QList<DuplicateGroup> groupsOf(const std::vector<Candidate> &candidates,
                               const std::vector<std::vector<size_t>> &sets)
{
    const QCollator collator = nameCollator();
    QList<DuplicateGroup> groups;
    for (const std::vector<size_t> &set : sets) {
        DuplicateGroup group;
        group.key = QString::fromLatin1(candidates[set.front()].key);
        group.size = candidates[set.front()].size;
        for (const size_t i : set)
            group.paths.append(candidates[i].path);
        std::sort(group.paths.begin(), group.paths.end(),
                  [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
        groups.append(group);
    }
    const auto firstName = [](const DuplicateGroup &g) {
        return g.paths.first().section(QLatin1Char('/'), -1);
    };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const DuplicateGroup &a, const DuplicateGroup &b) {
                         if (a.wastedBytes() != b.wastedBytes())
                             return a.wastedBytes() > b.wastedBytes();
                         return collator.compare(firstName(a), firstName(b)) < 0;
                     });
    return groups;
}

std::vector<size_t> flatten(const std::vector<std::vector<size_t>> &sets)
{
    std::vector<size_t> all;
    for (const auto &set : sets)
        all.insert(all.end(), set.begin(), set.end());
    return all;
}

} // namespace

std::unique_ptr<ContentReader> makeFileContentReader()
{
    return std::make_unique<FileContentReader>();
}

QList<DuplicateGroup> findDuplicates(const DuplicateSearch &search, ContentReader &reader,
                                     std::stop_token stop)
{
    std::vector<Candidate> candidates = walk(search, stop);
    std::vector<size_t> all(candidates.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    const int threads = threadCount(search.threads);

    const std::vector<size_t> sameSize = flatten(sharedKeys(candidates, all, sizeKey));
    forEachOnPool(candidates, sameSize, threads, stop,
                  [&](Candidate &c, std::vector<char> &buffer) { readHead(reader, c, buffer); });
    const auto sameHead = sharedKeys(candidates, sameSize, [](const Candidate &c) -> QByteArray {
        return sizeKey(c) + ' ' + c.headKey;
    });
    std::vector<size_t> toFinish;
    for (const size_t i : flatten(sameHead))
        if (candidates[i].size > headSize)
            toFinish.push_back(i);
    forEachOnPool(candidates, toFinish, threads, stop,
                  [&](Candidate &c, std::vector<char> &buffer) { readRest(reader, c, buffer); });
    if (stop.stop_requested())
        return {};
    const auto sameContents =
        sharedKeys(candidates, flatten(sameHead),
                   [](const Candidate &c) -> QByteArray { return sizeKey(c) + ' ' + c.key; });
    return groupsOf(candidates, sameContents);
}

} // namespace Core
