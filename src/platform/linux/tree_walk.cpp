#include "platform/tree_walk.h"

#include "platform/mount_table.h"
#include "platform/path_codec.h"
#include "platform/processors.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int maximumThreads = 8;
constexpr qsizetype binarySniffSize = 4096;

QByteArray childPath(QByteArrayView folder, QByteArrayView name)
{
    QByteArray path;
    path.reserve(folder.size() + name.size() + 1);
    path.append(folder);
    if (!path.endsWith('/'))
        path.append('/');
    path.append(name);
    return path;
}

// Pseudo file systems hold no user files, and reading them can block or never end
// (/proc/kmsg, trace pipes). Most are known by the type the kernel reports; devtmpfs
// reports the type of an ordinary tmpfs, so the mount table names those.
bool isPseudoType(unsigned long type)
{
    static constexpr unsigned long types[] = {PROC_SUPER_MAGIC,
                                              SYSFS_MAGIC,
                                              DEVPTS_SUPER_MAGIC,
                                              CGROUP_SUPER_MAGIC,
                                              CGROUP2_SUPER_MAGIC,
                                              DEBUGFS_MAGIC,
                                              TRACEFS_MAGIC,
                                              SECURITYFS_MAGIC,
                                              SELINUX_MAGIC,
                                              SMACK_MAGIC,
                                              PSTOREFS_MAGIC,
                                              EFIVARFS_MAGIC,
                                              BINFMTFS_MAGIC,
                                              NSFS_MAGIC,
                                              BPF_FS_MAGIC,
                                              0x62656570 /* configfs */,
                                              0x65735543 /* fusectl */,
                                              0x19800202 /* mqueue */,
                                              HUGETLBFS_MAGIC};
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// An open folder. Its children are opened relative to it, so a folder renamed or
// swapped for a link during the walk is never followed; it stays open while any of
// its subfolders waits in the queue.
struct OpenFolder
{
    DIR *dir = nullptr;
    QByteArray path;
    dev_t device = 0;
    int root = 0; // which of the walk's roots it lies below

    ~OpenFolder()
    {
        if (dir)
            ::closedir(dir);
    }
    int fd() const { return ::dirfd(dir); }
};

struct PendingFolder
{
    std::shared_ptr<OpenFolder> parent; // none for a root
    QByteArray name;                    // the root's path for a root
    int root = 0;
};

// The folders still to read, shared by the threads of one walk. The walk is over when
// nothing is queued and no thread is reading a folder (which could queue more).
class FolderQueue
{
public:
    std::optional<PendingFolder> take()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_stopped || !m_folders.empty() || m_busy == 0; });
        if (m_stopped || m_folders.empty())
            return std::nullopt;
        PendingFolder next = std::move(m_folders.back());
        m_folders.pop_back();
        ++m_busy;
        return next;
    }
    void finish(std::vector<PendingFolder> &found)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopped)
                found.clear();
            // Newest first keeps the walk close to depth first, which bounds the
            // number of folders held open.
            for (PendingFolder &folder : found)
                m_folders.push_back(std::move(folder));
            --m_busy;
        }
        found.clear();
        m_ready.notify_all();
    }
    void push(PendingFolder folder)
    {
        std::lock_guard lock(m_mutex);
        m_folders.push_back(std::move(folder));
    }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
            m_folders.clear();
        }
        m_ready.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<PendingFolder> m_folders;
    int m_busy = 0;
    bool m_stopped = false;
};

TreeEntry::Kind kindOf(int folderFd, const dirent &entry)
{
    switch (entry.d_type) {
    case DT_DIR:
        return TreeEntry::Kind::Folder;
    case DT_REG:
        return TreeEntry::Kind::RegularFile;
    case DT_LNK:
        return TreeEntry::Kind::SymbolicLink;
    case DT_UNKNOWN:
        break;
    default:
        return TreeEntry::Kind::Other;
    }
    // Some file systems do not report the type while listing.
    struct stat status;
    if (::fstatat(folderFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return TreeEntry::Kind::Other;
    if (S_ISDIR(status.st_mode))
        return TreeEntry::Kind::Folder;
    if (S_ISREG(status.st_mode))
        return TreeEntry::Kind::RegularFile;
    if (S_ISLNK(status.st_mode))
        return TreeEntry::Kind::SymbolicLink;
    return TreeEntry::Kind::Other;
}

class Walk
{
public:
    Walk(const TreeWalkOptions &options, std::stop_token stop,
         const std::function<WalkStep(const TreeEntry &)> &visit, const QByteArray &scope)
        : m_options(options), m_stop(std::move(stop)), m_visit(visit), m_mounts(readMountTable())
    {
        struct stat status;
        if (m_options.skipDistantMounts && ::stat(scope.constData(), &status) == 0)
            m_mounts.distant.remove(status.st_dev);
    }

    void run(const QList<QByteArray> &roots, int threads)
    {
        for (qsizetype i = roots.size() - 1; i >= 0; --i)
            m_queue.push({nullptr, roots.at(i), int(i)});
        std::vector<std::jthread> helpers;
        for (int i = 1; i < threads; ++i) {
            // Without another thread the walk goes on with those it has.
            try {
                helpers.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                break;
            }
        }
        work();
    }

private:
    void work()
    {
        std::vector<PendingFolder> found;
        while (std::optional<PendingFolder> next = m_queue.take()) {
            if (std::shared_ptr<OpenFolder> folder = open(*next))
                read(*folder, folder, found);
            next.reset(); // lets the parent close once its last subfolder is open
            m_queue.finish(found);
        }
    }

    std::shared_ptr<OpenFolder> open(const PendingFolder &pending)
    {
        // The root may be reached through a link the user followed; nothing below it is.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
        const int fd = pending.parent ? ::openat(pending.parent->fd(), pending.name.constData(),
                                                 flags | O_NOFOLLOW)
                                      : ::open(pending.name.constData(), flags);
        if (fd < 0)
            return nullptr;
        struct stat status;
        if (::fstat(fd, &status) != 0 ||
            ((!pending.parent || status.st_dev != pending.parent->device) &&
             isSkippedDevice(fd, status.st_dev))) {
            ::close(fd);
            return nullptr;
        }
        auto folder = std::make_shared<OpenFolder>();
        folder->dir = ::fdopendir(fd);
        if (!folder->dir) {
            ::close(fd);
            return nullptr;
        }
        folder->device = status.st_dev;
        folder->root = pending.root;
        folder->path =
            pending.parent ? childPath(pending.parent->path, pending.name) : pending.name;
        return folder;
    }

    bool isSkippedDevice(int fd, dev_t device) const
    {
        if (m_mounts.pseudo.contains(device))
            return true;
        if (m_options.skipDistantMounts && m_mounts.distant.contains(device))
            return true;
        struct statfs info;
        return ::fstatfs(fd, &info) == 0 && isPseudoType(static_cast<unsigned long>(info.f_type));
    }

    void read(const OpenFolder &folder, const std::shared_ptr<OpenFolder> &shared,
              std::vector<PendingFolder> &found)
    {
        const int fd = folder.fd();
        while (const dirent *entry = ::readdir(folder.dir)) {
            // Before anything is skipped: a folder of a million hidden names is long too.
            if (m_stop.stop_requested()) {
                m_queue.stop();
                return;
            }
            const char *name = entry->d_name;
            if (name[0] == '.' &&
                (!m_options.includeHidden || name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            const TreeEntry::Kind kind = kindOf(fd, *entry);
            if (m_visit(TreeEntry(fd, folder.path, name, kind, folder.root)) == WalkStep::Stop) {
                m_queue.stop();
                return;
            }
            if (kind == TreeEntry::Kind::Folder)
                found.push_back({shared, QByteArray(name), folder.root});
        }
    }

    const TreeWalkOptions &m_options;
    std::stop_token m_stop;
    const std::function<WalkStep(const TreeEntry &)> &m_visit;
    MountDevices m_mounts;
    FolderQueue m_queue;
};

} // namespace

QString TreeEntry::path() const
{
    return PathCodec::decode(childPath(m_folderPath, m_name));
}

bool TreeEntry::readText(qint64 sizeCap, QByteArray &contents) const
{
    if (m_kind != Kind::RegularFile)
        return false;
    const int fd =
        ::openat(m_folderFd, m_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= sizeCap;
    if (ok) {
        contents.resize(qsizetype(status.st_size));
        qsizetype done = 0;
        while (ok && done < contents.size()) {
            // The first block alone tells most binary files, before the rest is read.
            const qsizetype want =
                done == 0 ? std::min(contents.size(), binarySniffSize) : contents.size() - done;
            const ssize_t got = ::read(fd, contents.data() + done, size_t(want));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ok = got == 0; // a file that shrank meanwhile is read as it is now
                break;
            }
            if (done == 0 && std::memchr(contents.constData(), 0, size_t(got)))
                ok = false;
            done += got;
        }
        contents.truncate(done);
    }
    ::close(fd);
    return ok;
}

int TreeEntry::status(struct stat &into) const
{
    return ::fstatat(m_folderFd, m_name, &into, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

void walkTrees(const QStringList &roots, const QString &scope, const TreeWalkOptions &options,
               std::stop_token stop, const std::function<WalkStep(const TreeEntry &)> &visit)
{
    QList<QByteArray> paths;
    for (const QString &root : roots) {
        QByteArray path = PathCodec::encode(root);
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        paths.append(path);
    }
    if (paths.isEmpty() || paths.contains(QByteArray()) || stop.stop_requested())
        return;
    const int threads = std::clamp(options.threads > 0 ? options.threads : usableProcessorCount(),
                                   1, maximumThreads);
    Walk(options, std::move(stop), visit, PathCodec::encode(scope)).run(paths, threads);
}

void walkTree(const QString &root, const TreeWalkOptions &options, std::stop_token stop,
              const std::function<WalkStep(const TreeEntry &)> &visit)
{
    walkTrees({root}, root, options, std::move(stop), visit);
}

} // namespace Platform
