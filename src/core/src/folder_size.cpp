#include "core/folder_size.h"

#include "core/url_path.h"

#include "platform/file_system.h"
#include "platform/native_file.h"
#include "platform/path_codec.h"
#include "platform/tree_walk.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <sys/stat.h>

namespace Core {

namespace {

using Platform::TreeEntry;

// A file with more than one hard link, met under the root (or entry) `owner`.
struct LinkedFile
{
    dev_t device;
    ino_t inode;
    qint64 size;
    int owner;
};

// Sizes by owner: the regular files below each root, plus files met with several
// links, which count once, for the lowest owner that holds one of their links.
class SizeTally
{
public:
    explicit SizeTally(qsizetype owners) : m_sizes(size_t(owners)) {}

    void add(int owner, const struct stat &status)
    {
        if (status.st_nlink > 1) {
            std::lock_guard lock(m_mutex);
            m_linked.push_back({status.st_dev, status.st_ino, qint64(status.st_size), owner});
            return;
        }
        m_sizes[size_t(owner)].fetch_add(status.st_size, std::memory_order_relaxed);
    }

    // Once every walk is done.
    std::vector<qint64> totals()
    {
        std::vector<qint64> sizes;
        for (const auto &size : m_sizes)
            sizes.push_back(size.load(std::memory_order_relaxed));
        QHash<QPair<dev_t, ino_t>, const LinkedFile *> first;
        for (const LinkedFile &file : m_linked) {
            const LinkedFile *&seen = first[{file.device, file.inode}];
            if (!seen || file.owner < seen->owner)
                seen = &file;
        }
        for (const LinkedFile *file : first)
            sizes[size_t(file->owner)] += file->size;
        return sizes;
    }

private:
    std::vector<std::atomic<qint64>> m_sizes;
    std::mutex m_mutex;
    std::vector<LinkedFile> m_linked;
};

void walkInto(SizeTally &tally, const QStringList &roots, const QList<int> &owners,
              const QString &scope, bool showHidden, int threads, std::stop_token stop)
{
    if (roots.isEmpty())
        return;
    Platform::TreeWalkOptions options;
    options.includeHidden = showHidden;
    options.threads = threads;
    options.skipDistantMounts = true;
    Platform::walkTrees(roots, scope, options, std::move(stop), [&](const TreeEntry &entry) {
        // Folders add nothing themselves; links and special files neither.
        if (entry.kind() != TreeEntry::Kind::RegularFile)
            return Platform::WalkStep::Continue;
        struct stat status;
        if (entry.status(status) == 0 && S_ISREG(status.st_mode))
            tally.add(owners.at(entry.root()), status);
        return Platform::WalkStep::Continue;
    });
}

bool isHidden(const QByteArray &name)
{
    return name.startsWith('.');
}

} // namespace

FolderSizeEntry::Scan FolderSizeEntry::scan(Platform::FileSystem &fileSystem, const QString &folder,
                                            bool showHidden, int threads, std::stop_token stop)
{
    Platform::Directory directory;
    Platform::DirectoryNames names;
    if (fileSystem.openDirectory(folder, directory) != 0 ||
        fileSystem.readDirectory(directory, names) != 0)
        return {};
    QList<QByteArray> listed = names.toList();
    std::sort(listed.begin(), listed.end());
    listed.removeIf([&](const QByteArray &entry) { return !showHidden && isHidden(entry); });

    Scan result;
    QStringList roots;
    QList<int> owners;
    SizeTally tally(listed.size());
    for (const QByteArray &name : listed) {
        if (stop.stop_requested())
            return {};
        FolderSizeEntry entry;
        entry.id = UrlPath::childPath(folder, Platform::PathCodec::decode(name));
        entry.url = Platform::PathCodec::fileUrl(entry.id);
        entry.name = Platform::PathCodec::decode(name);
        Platform::EntryStatus status;
        if (fileSystem.statusAt(directory, name, Platform::Links::DontFollow, status) == 0) {
            entry.isDirectory = status.isDirectory();
            // The link count decides whether the file counts here or in another entry.
            struct stat linked;
            if (status.isRegularFile() &&
                Platform::entryStatusAt(directory.fd(), name.constData(), linked) == 0 &&
                S_ISREG(linked.st_mode))
                tally.add(int(result.entries.size()), linked);
            else if (!entry.isDirectory)
                entry.size = status.isRegularFile() ? 0 : status.size;
        }
        if (entry.isDirectory) {
            roots.append(entry.id);
            owners.append(int(result.entries.size()));
        }
        result.entries.append(entry);
    }
    walkInto(tally, roots, owners, folder, showHidden, threads, std::move(stop));
    const std::vector<qint64> sizes = tally.totals();
    for (qsizetype i = 0; i < result.entries.size(); ++i) {
        result.entries[i].size += sizes[size_t(i)];
        result.total += result.entries[i].size;
    }
    std::stable_sort(
        result.entries.begin(), result.entries.end(),
        [](const FolderSizeEntry &a, const FolderSizeEntry &b) { return a.size > b.size; });
    return result;
}

qint64 folderSize(const QString &folder, bool showHidden, int threads, std::stop_token stop)
{
    SizeTally tally(1);
    walkInto(tally, {folder}, {0}, folder, showHidden, threads, std::move(stop));
    return tally.totals().front();
}

} // namespace Core
