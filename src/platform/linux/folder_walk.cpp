#include "platform/folder_walk.h"

#include "platform/path_codec.h"

#include <string>
#include <utility>
#include <vector>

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
        : m_stop(std::move(stop)), m_visit(visit), m_device(device), m_buffer(bufferSize)
    {
    }

    // Takes the descriptor and closes it. The folder's entries are read whole with one
    // buffer for the walk (a directory stream per folder would allocate and free its
    // own each time), and its subfolders entered after, relative to it.
    void walk(int fd, quint32 number, int depth)
    {
        std::vector<std::pair<quint32, std::string>> subfolders;
        for (ssize_t got;
             !m_stopped && (got = ::getdents64(fd, m_buffer.data(), bufferSize)) > 0;) {
            for (ssize_t offset = 0; offset < got;) {
                const auto *entry = reinterpret_cast<const dirent64 *>(m_buffer.data() + offset);
                offset += entry->d_reclen;
                if (m_stop.stop_requested()) {
                    m_stopped = true;
                    break;
                }
                if (entry->d_name[0] == '.' || !isFolder(fd, *entry))
                    continue;
                const quint32 child = ++m_count;
                m_visit(number, PathCodec::decode(QByteArrayView(entry->d_name)));
                if (depth < maximumDepth)
                    subfolders.emplace_back(child, entry->d_name);
            }
        }
        for (const auto &[child, name] : subfolders) {
            if (m_stopped)
                break;
            enter(fd, name.c_str(), child, depth + 1);
        }
        ::close(fd);
    }

    bool stopped() const { return m_stopped; }

private:
    static constexpr size_t bufferSize = 64 * 1024;

    static bool isFolder(int parent, const dirent64 &entry)
    {
        if (entry.d_type != DT_UNKNOWN)
            return entry.d_type == DT_DIR;
        struct stat st;
        return ::fstatat(parent, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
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
    std::vector<char> m_buffer;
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
