#include "platform/folder_walk.h"

#include "platform/path_codec.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

// Each level keeps its folder open; beyond this depth (far deeper than any real
// folder tree) the walk goes no further, so it never runs out of descriptors.
constexpr int maximumDepth = 200;

class FolderWalk
{
public:
    FolderWalk(std::stop_token stop, const std::function<void(quint32, QStringView)> &visit,
               dev_t device)
        : m_stop(std::move(stop)), m_visit(visit), m_device(device)
    {
    }

    // Takes the descriptor and closes it.
    void walk(int fd, quint32 number, int depth)
    {
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent *entry = ::readdir(dir)) {
            if (m_stop.stop_requested()) {
                m_stopped = true;
                break;
            }
            if (entry->d_name[0] == '.' || !isFolder(::dirfd(dir), entry))
                continue;
            const quint32 child = ++m_count;
            const QString name = PathCodec::decode(QByteArrayView(entry->d_name));
            m_visit(number, name);
            if (depth < maximumDepth)
                enter(::dirfd(dir), entry->d_name, child, depth + 1);
        }
        ::closedir(dir);
    }

    bool stopped() const { return m_stopped; }

private:
    static bool isFolder(int parent, const dirent *entry)
    {
        if (entry->d_type != DT_UNKNOWN)
            return entry->d_type == DT_DIR;
        struct stat st;
        return ::fstatat(parent, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(st.st_mode);
    }

    // Opened relative to its parent without following a link, so a folder swapped for a
    // link since it was listed is not entered.
    void enter(int parent, const char *name, quint32 number, int depth)
    {
        const int fd =
            ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != m_device) {
            ::close(fd);
            return;
        }
        walk(fd, number, depth);
    }

    std::stop_token m_stop;
    const std::function<void(quint32, QStringView)> &m_visit;
    dev_t m_device;
    quint32 m_count = 0;
    bool m_stopped = false;
};

} // namespace

bool walkFolders(const QString &root, std::stop_token stop,
                 const std::function<void(quint32 parent, QStringView name)> &visit)
{
    const int fd = ::open(PathCodec::encode(root).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return !stop.stop_requested();
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return !stop.stop_requested();
    }
    FolderWalk walk(std::move(stop), visit, st.st_dev);
    walk.walk(fd, 0, 0);
    return !walk.stopped();
}

} // namespace Platform
