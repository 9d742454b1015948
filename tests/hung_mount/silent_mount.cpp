/*
 * Mounts a FUSE file system whose server answers only the kernel's opening FUSE_INIT request, so
 * every later call below the mount blocks; `enterOwnMountNamespace` keeps such mounts out of other
 * processes' view. `mount` opens /dev/fuse, mounts with that descriptor, and makes a stop pipe;
 * the constructor then starts a reader thread that polls the device and the pipe. The destructor
 * detaches the mount, closes the pipe's write end to stop the reader, joins it, and only then
 * closes the device.
 */
#include "silent_mount.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport {

QString enterOwnMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("no mount namespace of its own: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    // Mounts made here must not travel back to the namespace this one was copied from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("the mounts cannot be made private: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

std::unique_ptr<SilentMount> SilentMount::mount(const QString &path, QString &why)
{
    const auto failed = [&why](const char *step) {
        why = QStringLiteral("%1: %2").arg(QLatin1String(step),
                                           QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    };
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0)
        return failed("/dev/fuse cannot be opened");
    // `fd` names the connection that serves this mount; `rootmode` makes its root a directory, and
    // the ids give ownership to the calling user.
    const QByteArray options = "fd=" + QByteArray::number(device) +
                               ",rootmode=40000,user_id=" + QByteArray::number(::getuid()) +
                               ",group_id=" + QByteArray::number(::getgid());
    if (::mount("silent", QFile::encodeName(path).constData(), "fuse.silent", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        // `failed` must run before `close`, which could overwrite errno.
        std::unique_ptr<SilentMount> none = failed("a FUSE file system cannot be mounted");
        ::close(device);
        return none;
    }
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        std::unique_ptr<SilentMount> none = failed("no pipe");
        ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
        ::close(device);
        return none;
    }
    // The object now owns the device and both pipe ends, and closes them when it goes.
    return std::unique_ptr<SilentMount>(new SilentMount(path, device, stop[0], stop[1]));
}

// `m_reader` is declared last, so every other field is set before the thread starts.
SilentMount::SilentMount(QString path, int device, int stopRead, int stopWrite)
    : m_path(std::move(path)), m_device(device), m_stopRead(stopRead), m_stopWrite(stopWrite),
      m_reader([this] { answerGreetingOnly(); })
{
}

SilentMount::~SilentMount()
{
    ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    ::close(m_stopWrite);
    // The join comes before the device closes, so the reader never polls or reads a closed
    // descriptor.
    m_reader.join();
    // The last descriptor of the connection going aborts it: the calls still waiting fail.
    ::close(m_device);
    ::close(m_stopRead);
}

void SilentMount::answerGreetingOnly()
{
    // The kernel hands over whole requests only into a buffer this large.
    std::vector<char> request(std::max<size_t>(FUSE_MIN_READ_BUFFER, 1 << 20));
    for (;;) {
        pollfd watched[2] = {{m_device, POLLIN, 0}, {m_stopRead, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            return;
        // Closing the write end makes the read end report a hang-up, so any event on it means
        // stop.
        if (watched[1].revents != 0)
            return;
        if ((watched[0].revents & (POLLERR | POLLHUP)) != 0)
            return;
        if ((watched[0].revents & POLLIN) == 0)
            continue;
        const ssize_t got = ::read(m_device, request.data(), request.size());
        if (got < ssize_t(sizeof(fuse_in_header)))
            continue;
        fuse_in_header header;
        std::memcpy(&header, request.data(), sizeof header);
        // Requests other than INIT are read and dropped unanswered, which leaves their callers
        // waiting.
        if (header.opcode != FUSE_INIT || size_t(got) < sizeof header + sizeof(fuse_init_in))
            continue; // never answered
        fuse_init_in greeting;
        std::memcpy(&greeting, request.data() + sizeof header, sizeof greeting);
        struct
        {
            fuse_out_header header;
            fuse_init_out init;
        } reply{};
        reply.header.len = sizeof reply;
        reply.header.unique = header.unique;
        reply.init.major = FUSE_KERNEL_VERSION;
        // Takes the lower minor version, e.g. 38 from the kernel against 31 in this header gives
        // 31.
        reply.init.minor = std::min<uint32_t>(greeting.minor, FUSE_KERNEL_MINOR_VERSION);
        reply.init.max_readahead = greeting.max_readahead;
        reply.init.max_write = 4096;
        reply.init.max_background = 16;
        reply.init.congestion_threshold = 12;
        if (::write(m_device, &reply, sizeof reply) != ssize_t(sizeof reply))
            return;
    }
}

} // namespace TestSupport
