#include "testsupport/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {
namespace {

// Removes `name` in `parent` and everything below it, by bytes and by open folder: tests
// leave names that are not UTF-8, folders without write or search access and paths longer
// than the system takes, all of which a removal by path would leave behind in /tmp.
void removeTree(int parent, const char *name)
{
    struct stat status
    {
    };
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(status.st_mode)) {
        ::unlinkat(parent, name, 0);
        return;
    }
    ::fchmodat(parent, name, 0700, 0);
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (DIR *listing = folder >= 0 ? ::fdopendir(folder) : nullptr) {
        while (const dirent *entry = ::readdir(listing)) {
            const char *inner = entry->d_name;
            if (std::strcmp(inner, ".") != 0 && std::strcmp(inner, "..") != 0)
                removeTree(::dirfd(listing), inner);
        }
        ::closedir(listing);
    } else if (folder >= 0) {
        ::close(folder);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace

TempTree::TempTree() = default;

TempTree::~TempTree()
{
    if (m_dir.isValid())
        removeTree(AT_FDCWD, QFile::encodeName(m_dir.path()).constData());
}

QString TempTree::path(const QString &relative) const
{
    return relative.isEmpty() ? root() : root() + QLatin1Char('/') + relative;
}

QString TempTree::file(const QString &relative, const QByteArray &content)
{
    const QString full = path(relative);
    // Unbuffered: a buffered file allocates a buffer for each file written, and tests
    // write thousands of small files.
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        QDir().mkpath(QFileInfo(full).absolutePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return full;
    }
    f.write(content);
    return full;
}

QString TempTree::folder(const QString &relative)
{
    const QString full = path(relative);
    QDir().mkpath(full);
    return full;
}

QString TempTree::symlink(const QString &relative, const QString &target)
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile::link(target, full);
    return full;
}

QByteArray TempTree::read(const QString &relative) const
{
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? f.readAll() : QByteArray{};
}

bool TempTree::exists(const QString &relative) const
{
    return QFileInfo::exists(path(relative)) || QFileInfo(path(relative)).isSymLink();
}

int modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace TestSupport
