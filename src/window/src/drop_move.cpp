/*
 * Moves dropped files and folders into a destination folder without ever overwriting anything.
 * Each item is renamed with renameat2 and RENAME_NOREPLACE. If the name is taken, it tries
 * numbered names such as "name 2" and "name 3". Items already in the destination are skipped
 * silently. A failed move beeps, and the count of moved items is returned.
 */
#include "window/drop_move.h"

#include "core/registered_directory.h"
#include "platform/sound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Window {

namespace {

bool renameNoReplace(const QString &from, const QString &to, int &error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the existence check and the rename one atomic step, so a file that
    // appears between attempts is never overwritten.
    if (::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                  RENAME_NOREPLACE) == 0)
        return true;
    // errno is read right after the failed call, before anything else can change it.
    error = errno;
    return false;
}

bool isSameOrBelow(const QString &path, const QString &folder)
{
    // The added '/' keeps "/a/bc" from counting as below "/a/b".
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool moveOne(const QString &path, const QString &destination)
{
    const QFileInfo info(path);
    const QString source = Core::standardizedPath(info.absoluteFilePath());
    const QString target = Core::standardizedPath(destination);
    if (QFileInfo(source).absolutePath() == target)
        return true; // already there: nothing to do and nothing to report
    // A real folder cannot go into itself or any folder below it; a symlink to a folder is moved
    // as a plain entry.
    if (info.isDir() && !info.isSymLink() && isSameOrBelow(target, source))
        return false;
    const bool isFolder = info.isDir() && !info.isSymLink();
    // For "report.txt" it tries "report.txt", "report 2.txt" and so on up to 9999. Only EEXIST
    // moves on; any other error, such as EXDEV across file systems, gives up at once.
    for (int number = 1; number < 10000; ++number) {
        int error = 0;
        const QString candidate =
            QDir(target).filePath(numberedName(info.fileName(), number, isFolder));
        if (renameNoReplace(source, candidate, error))
            return true;
        if (error != EEXIST)
            return false;
    }
    return false;
}

} // namespace

QString numberedName(const QString &name, int number, bool isFolder)
{
    if (number <= 1)
        return name;
    // Folders take the number at the end. A dot at 0 or none (-1) also does, so ".bashrc" becomes
    // ".bashrc 2" and "a.tar.gz" with 3 becomes "a.tar 3.gz".
    const qsizetype dot = isFolder ? -1 : name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QLatin1Char(' ') + QString::number(number);
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

int moveDroppedItems(const QStringList &paths, const QString &destination)
{
    int moved = 0;
    const QString target = Core::standardizedPath(destination);
    for (const QString &path : paths) {
        // This is the same test moveOne makes, repeated here so that items already in place
        // neither count as moved nor beep.
        const bool alreadyThere =
            QFileInfo(Core::standardizedPath(QFileInfo(path).absoluteFilePath())).absolutePath() ==
            target;
        if (alreadyThere)
            continue;
        if (moveOne(path, destination))
            ++moved;
        else
            Platform::systemSound().beep();
    }
    return moved;
}

} // namespace Window
