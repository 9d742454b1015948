/*
 * Makes owner-only folders and files and checks whether a path is open to other users.
 * ensurePrivateFolder creates the missing parents, then the folder with mode 0700, and checks
 * through checkFolder that it is a real folder of this user, tightening its mode if needed.
 * writePrivateFile writes to a hidden temporary file beside the target and renames it over the
 * target once it is synced.
 */
#include "private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Remote::Server {

namespace {

Core::Result<void> checkFolder(const QByteArray &path)
{
    struct stat st
    {
    };
    // lstat does not follow links, so a link to a folder fails the S_ISDIR test and is refused.
    if (::lstat(path.constData(), &st) != 0)
        return Core::failFromErrno(QStringLiteral("cannot look at the folder"));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return Core::fail(QStringLiteral("the folder is not a folder of this user"));
    // chmod runs only when a group or other bit is set: a folder with mode 0755 gives 0755 & 077 =
    // 055, so it is set to 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return Core::failFromErrno(QStringLiteral("cannot make the folder private"));
    return {};
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *bytes = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, bytes, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 is a failure, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        bytes += n;
        left -= n;
    }
    return true;
}

} // namespace

Core::Result<void> ensurePrivateFolder(const QString &path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return Core::fail(QStringLiteral("cannot make the folder %1").arg(parent));
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted so that an existing folder still goes through checkFolder.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return Core::failFromErrno(QStringLiteral("cannot make the folder"));
    return checkFolder(native);
}

Core::Result<void> writePrivateFile(const QString &folder, const QString &name,
                                    const QByteArray &data)
{
    const QByteArray target = QFile::encodeName(folder + QLatin1Char('/') + name);
    // The temporary file sits in the same folder as the target, so rename replaces the target in
    // one step.
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.") + name) + ".XXXXXX";
    // mkostemp creates the file with mode 0600 whatever the umask.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Core::failFromErrno(QStringLiteral("cannot create a file"));
    struct stat st
    {
    };
    // The && chain stops at the first failing step, and the data is synced before the rename makes
    // it visible under the target name.
    const bool written = ::fchmod(fd, 0600) == 0 && ::fstat(fd, &st) == 0 &&
                         (st.st_mode & 07777) == 0600 && writeAll(fd, data) && ::fsync(fd) == 0;
    // errno is saved here because close and unlink may change it.
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.constData());
        return Core::failFromErrno(QStringLiteral("cannot write the file"), writeError);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        // Saved before unlink, which may change errno.
        const int renameError = errno;
        ::unlink(temporary.constData());
        return Core::failFromErrno(QStringLiteral("cannot replace the file"), renameError);
    }
    return {};
}

bool isReadableByOthers(const QString &path)
{
    struct stat st
    {
    };
    // A path that lstat cannot look at counts as not readable by others.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 077) != 0;
}

} // namespace Remote::Server
