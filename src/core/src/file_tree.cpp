#include "file_tree.h"

#include "core/url_path.h"

#include "platform/file_system.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Core::FileTree {
namespace {

// Entry names of a folder, read whole before anything below it changes.
int entryNames(const QString &folder, QList<QByteArray> &names)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return errno;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return 0;
}

QString child(const QString &folder, const QByteArray &name)
{
    return folder + QLatin1Char('/') + QFile::decodeName(name);
}

std::optional<QString> realPath(const QString &path)
{
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

} // namespace

bool exists(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isFolder(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isSameOrInside(const QString &path, const QString &folder)
{
    const std::optional<QString> realFolder = realPath(folder);
    const std::optional<QString> realTarget = realPath(path);
    if (!realFolder || !realTarget)
        return UrlPath::isDescendant(path, folder);
    if (*realFolder == QStringLiteral("/"))
        return true;
    return *realTarget == *realFolder || realTarget->startsWith(*realFolder + QLatin1Char('/'));
}

CopyOutcome copyTree(Platform::FileSystem &fileSystem, const QString &source, const QString &target)
{
    struct stat info
    {
    };
    const QByteArray encoded = QFile::encodeName(source);
    if (::lstat(encoded.constData(), &info) != 0)
        return {errno, false};
    if (S_ISREG(info.st_mode)) {
        const int error = fileSystem.copyFile(source, target);
        return {error, error == 0};
    }
    if (S_ISLNK(info.st_mode)) {
        QByteArray link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(encoded.constData(), link.data(), size_t(link.size()));
        if (length < 0)
            return {errno, false};
        link.truncate(length);
        const int error = fileSystem.makeSymbolicLink(link, target);
        return {error, error == 0};
    }
    if (S_ISFIFO(info.st_mode)) {
        const int error = fileSystem.makeFifo(target, info.st_mode & 0777);
        return {error, error == 0};
    }
    if (!S_ISDIR(info.st_mode))
        return {EOPNOTSUPP, false};

    // Owner access while filling the folder; its own permissions come last.
    if (const int error = fileSystem.makeDirectory(target, 0700))
        return {error, false};
    QList<QByteArray> names;
    if (const int error = entryNames(source, names))
        return {error, true};
    for (const QByteArray &name : names) {
        const CopyOutcome inner = copyTree(fileSystem, child(source, name), child(target, name));
        if (inner.error != 0)
            return {inner.error, true};
    }
    (void)fileSystem.copyUserAttributes(source, target);
    if (::chmod(QFile::encodeName(target).constData(), info.st_mode & 01777) != 0)
        return {errno, true};
    return {0, true};
}

int removeTree(Platform::FileSystem &fileSystem, const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno;
    int firstError = 0;
    if (S_ISDIR(info.st_mode)) {
        QList<QByteArray> names;
        firstError = entryNames(path, names);
        for (const QByteArray &name : names) {
            const int error = removeTree(fileSystem, child(path, name));
            if (firstError == 0)
                firstError = error;
        }
    }
    const int error = fileSystem.removeEntry(path);
    return firstError != 0 ? firstError : error;
}

} // namespace Core::FileTree
