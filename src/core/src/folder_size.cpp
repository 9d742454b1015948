#include "core/folder_size.h"

#include "core/url_path.h"

#include "platform/file_system.h"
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
// links, which count once, for the first owner (by `isBefore`) that holds one of them.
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
    template <typename Before> std::vector<qint64> totals(Before isBefore)
    {
        std::vector<qint64> sizes;
        sizes.reserve(m_sizes.size());
        for (const auto &size : m_sizes)
            sizes.push_back(size.load(std::memory_order_relaxed));
        QHash<QPair<dev_t, ino_t>, const LinkedFile *> first;
        for (const LinkedFile &file : m_linked) {
            const LinkedFile *&seen = first[{file.device, file.inode}];
            if (!seen || isBefore(file.owner, seen->owner))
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

bool isHidden(QByteArrayView name)
{
    return name.startsWith('.');
}

// How often a long listing looks whether it should stop.
constexpr qsizetype stopCheckInterval = 4096;

// The names directly inside `folder` (hidden ones only with `showHidden`), with the
// kind of each as the listing gave it.
bool listInto(FolderSizeScan &scan, Platform::FileSystem &fileSystem,
              const Platform::Directory &directory, bool showHidden,
              std::vector<Platform::EntryType> &types)
{
    const Platform::Result<void> read = fileSystem.readDirectoryEntries(
        directory, [&](QByteArrayView name, Platform::EntryType type) {
            if (!showHidden && isHidden(name))
                return;
            scan.add(name, type == Platform::EntryType::Folder);
            types.push_back(type);
        });
    return read.has_value();
}

// Reads the kind and size of the item at `index`, which the listing did not say is a
// folder: a regular file counts through the tally (it may have other links), anything
// else with its own size. An item that cannot be read counts as nothing.
void measureItem(Platform::FileSystem &fileSystem, FolderSizeScan &scan, SizeTally &tally,
                 const Platform::Directory &directory, qsizetype index)
{
    struct stat status;
    if (!fileSystem.entryStatusAt(directory.fd(), scan.rawName(index).data(), status))
        return;
    if (S_ISDIR(status.st_mode))
        scan.setDirectory(index);
    else if (S_ISREG(status.st_mode))
        tally.add(int(index), status);
    else
        scan.addSize(index, status.st_size);
}

} // namespace

void FolderSizeScan::add(QByteArrayView name, bool isDirectory, qint64 size)
{
    Item item;
    item.size = size;
    item.nameStart = quint64(m_names.size());
    item.nameLength = quint64(name.size());
    item.isDirectory = isDirectory ? 1 : 0;
    m_items.push_back(item);
    // Each name ends with a NUL, so that it can be handed to the system as it lies.
    m_names.append(name.data(), name.size()).append('\0');
}

bool FolderSizeScan::isBefore(const Item &a, const Item &b) const
{
    if (a.size != b.size)
        return a.size > b.size;
    return QByteArrayView(m_names.constData() + a.nameStart, qsizetype(a.nameLength)) <
           QByteArrayView(m_names.constData() + b.nameStart, qsizetype(b.nameLength));
}

void FolderSizeScan::sort()
{
    std::sort(m_items.begin(), m_items.end(),
              [this](const Item &a, const Item &b) { return isBefore(a, b); });
    m_total = 0;
    for (const Item &item : m_items)
        m_total += item.size;
}

QByteArrayView FolderSizeScan::rawName(qsizetype row) const
{
    const Item &item = m_items[size_t(row)];
    return {m_names.constData() + item.nameStart, qsizetype(item.nameLength)};
}

QString FolderSizeScan::name(qsizetype row) const
{
    return Platform::PathCodec::decode(rawName(row));
}

QString FolderSizeScan::path(qsizetype row) const
{
    return UrlPath::childPath(m_folder, name(row));
}

FolderSizeEntry FolderSizeScan::entry(qsizetype row) const
{
    FolderSizeEntry entry;
    entry.id = path(row);
    entry.url = Platform::PathCodec::fileUrl(entry.id);
    entry.name = name(row);
    entry.isDirectory = isDirectory(row);
    entry.size = sizeAt(row);
    return entry;
}

QList<FolderSizeEntry> FolderSizeScan::entries() const
{
    QList<FolderSizeEntry> rows;
    rows.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        rows.append(entry(row));
    return rows;
}

bool FolderSizeScan::operator==(const FolderSizeScan &other) const
{
    return m_total == other.m_total && entries() == other.entries();
}

FolderSizeScan FolderSizeEntry::scan(Platform::FileSystem &fileSystem, const QString &folder,
                                     bool showHidden, int threads, std::stop_token stop)
{
    const Platform::Result<Platform::Directory> opened = fileSystem.openDirectory(folder);
    if (!opened)
        return {};
    const Platform::Directory &directory = *opened;
    FolderSizeScan result(folder);
    std::vector<Platform::EntryType> types;
    if (!listInto(result, fileSystem, directory, showHidden, types))
        return {};

    SizeTally tally(result.size());
    QStringList roots;
    QList<int> owners;
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (i % stopCheckInterval == 0 && stop.stop_requested())
            return {};
        // A folder adds only what lies below it, so only other items need a look.
        if (types[size_t(i)] != Platform::EntryType::Folder)
            measureItem(fileSystem, result, tally, directory, i);
        if (result.isDirectory(i)) {
            roots.append(result.path(i));
            owners.append(int(i));
        }
    }
    types = {};
    walkInto(tally, roots, owners, folder, showHidden, threads, stop);
    if (stop.stop_requested())
        return {};
    const std::vector<qint64> sizes =
        tally.totals([&](int a, int b) { return result.rawName(a) < result.rawName(b); });
    for (qsizetype i = 0; i < result.size(); ++i)
        result.addSize(i, sizes[size_t(i)]);
    result.sort();
    return result;
}

qint64 folderSize(const QString &folder, bool showHidden, int threads, std::stop_token stop)
{
    SizeTally tally(1);
    walkInto(tally, {folder}, {0}, folder, showHidden, threads, std::move(stop));
    return tally.totals([](int a, int b) { return a < b; }).front();
}

} // namespace Core
