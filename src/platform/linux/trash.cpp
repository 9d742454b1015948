#include <gio/gio.h>

#include "platform/file_system.h"
#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

const QByteArray infoSuffix = QByteArrayLiteral(".trashinfo");

// Names in a trash's info folder that begin with the trashed item's name: the trash
// names a new entry after the item, with a number added when the name is taken.
QSet<QByteArray> infoNamesStartingWith(const QString &trashDirectory, const QByteArray &prefix)
{
    QSet<QByteArray> names;
    const QByteArray info = QFile::encodeName(trashDirectory + QStringLiteral("/info"));
    DIR *dir = ::opendir(info.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix) && name.endsWith(infoSuffix))
            names.insert(name);
    }
    ::closedir(dir);
    return names;
}

// The top folder of the volume that holds `path`: the highest ancestor on its device.
QString volumeTop(const QString &path)
{
    struct stat item
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &item) != 0)
        return QStringLiteral("/");
    QString top = QFileInfo(path).absolutePath();
    while (top != QStringLiteral("/")) {
        const QString parent = QFileInfo(top).absolutePath();
        struct stat above
        {
        };
        if (::stat(QFile::encodeName(parent).constData(), &above) != 0 ||
            above.st_dev != item.st_dev)
            break;
        top = parent;
    }
    return top;
}

QStringList trashDirectoriesFor(const QString &path)
{
    const QString uid = QString::number(::getuid());
    const QString top = volumeTop(path);
    const QString base = top == QStringLiteral("/") ? QString() : top;
    return {QFile::decodeName(g_get_user_data_dir()) + QStringLiteral("/Trash"),
            base + QStringLiteral("/.Trash/") + uid, base + QStringLiteral("/.Trash-") + uid};
}

// The volume top that relative Path= entries of a trash folder are taken below.
QString topDirectoryOfTrash(const QString &trashDirectory)
{
    const QFileInfo trash(trashDirectory);
    if (trash.fileName().startsWith(QStringLiteral(".Trash-")))
        return trash.absolutePath();
    const QFileInfo parent(trash.absolutePath());
    if (parent.fileName() == QStringLiteral(".Trash"))
        return parent.absolutePath();
    return QStringLiteral("/");
}

class DesktopTrash final : public Trash
{
public:
    TrashOutcome moveToTrash(const QString &path) override
    {
        const QString cleanPath = QDir::cleanPath(path);
        const QByteArray prefix = QFile::encodeName(QFileInfo(cleanPath).fileName());
        const QStringList candidates = trashDirectoriesFor(cleanPath);
        QList<QSet<QByteArray>> before;
        for (const QString &dir : candidates)
            before.append(infoNamesStartingWith(dir, prefix));

        GFile *file = g_file_new_for_path(QFile::encodeName(cleanPath).constData());
        GError *error = nullptr;
        const bool trashed = g_file_trash(file, nullptr, &error);
        g_object_unref(file);
        if (!trashed) {
            const int code =
                error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_FOUND ? ENOENT
                                                                                            : EIO;
            g_clear_error(&error);
            return {code, std::nullopt};
        }
        return {0, findNewEntry(cleanPath, prefix, candidates, before)};
    }

    int putBack(const QString &trashedPath, const QString &formerPath) override
    {
        const QFileInfo trashed(trashedPath);
        const QString filesDir = trashed.absolutePath();
        if (QFileInfo(filesDir).fileName() != QStringLiteral("files"))
            return EINVAL;
        if (const int error = fileSystem().renameNoReplace(trashedPath, formerPath))
            return error;
        ::unlink(QFile::encodeName(infoPathOf(trashedPath)).constData());
        return 0;
    }

    std::optional<QString> originalPath(const QString &trashedPath) override
    {
        QFile info(infoPathOf(trashedPath));
        if (!info.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QString trashDirectory =
            QFileInfo(QFileInfo(trashedPath).absolutePath()).absolutePath();
        return parseTrashInfo(info.read(qint64(64) * 1024), topDirectoryOfTrash(trashDirectory));
    }

private:
    static QString infoPathOf(const QString &trashedPath)
    {
        const QFileInfo trashed(trashedPath);
        const QString trashDirectory = QFileInfo(trashed.absolutePath()).absolutePath();
        return trashDirectory + QStringLiteral("/info/") + trashed.fileName() +
               QString::fromLatin1(infoSuffix);
    }

    std::optional<QString> findNewEntry(const QString &path, const QByteArray &prefix,
                                        const QStringList &candidates,
                                        const QList<QSet<QByteArray>> &before)
    {
        for (int i = 0; i < candidates.size(); ++i) {
            const QSet<QByteArray> now = infoNamesStartingWith(candidates[i], prefix);
            for (const QByteArray &name : now) {
                if (before[i].contains(name))
                    continue;
                const QString entry = QFile::decodeName(name.chopped(infoSuffix.size()));
                const QString location = candidates[i] + QStringLiteral("/files/") + entry;
                if (originalPath(location) == path)
                    return location;
            }
        }
        return std::nullopt;
    }
};

Trash *s_installed = nullptr;

} // namespace

Trash &trash()
{
    static DesktopTrash desktop;
    return s_installed ? *s_installed : desktop;
}

void setTrash(Trash *trash)
{
    s_installed = trash;
}

std::optional<QString> parseTrashInfo(const QByteArray &contents, const QString &topDirectory)
{
    bool inGroup = false;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup || !line.startsWith("Path="))
            continue;
        const QByteArray decoded = QByteArray::fromPercentEncoding(line.mid(5));
        if (decoded.isEmpty() || decoded.contains('\0'))
            return std::nullopt;
        const QString value = QFile::decodeName(decoded);
        if (value.startsWith(QLatin1Char('/')))
            return QDir::cleanPath(value);
        return QDir::cleanPath(topDirectory + QLatin1Char('/') + value);
    }
    return std::nullopt;
}

} // namespace Platform
