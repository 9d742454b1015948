#include "sidebar/directory_tree_file.h"

#include "core/logging.h"
#include "sidebar/directories_file.h"

#include "platform/file_system.h"
#include "platform/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace Sidebar {

DirectoryTreeFile::DirectoryTreeFile(Platform::FileSystem &fileSystem, const QString &baseDir,
                                     QObject *context)
    : m_fileSystem(fileSystem),
      m_filePath(QDir(baseDir).filePath(QStringLiteral("directories.json"))),
      m_saver(
          [baseDir, filePath = m_filePath,
           unreadable = m_unreadableFileOnDisk](const QByteArray &content) -> Core::Result<void> {
              // The user's folders are never lost to the fallback tree.
              if (auto aside = keepUnreadableFileAside(filePath, *unreadable); !aside)
                  return aside;
              // Created 0600 in a 0700 folder from the start: never readable by others,
              // not even while being written.
              if (auto made = Platform::ensurePrivateFolder(baseDir); !made)
                  return made;
              return Platform::writePrivateFile(baseDir, QStringLiteral("directories.json"),
                                                content);
          },
          context, m_filePath)
{
}

DirectoryTreeFile::Loaded DirectoryTreeFile::load(const std::function<SidebarCategory()> &fallback)
{
    return loadFrom(read(m_fileSystem, m_filePath), fallback);
}

Core::Result<QByteArray> DirectoryTreeFile::read(Platform::FileSystem &fileSystem,
                                                 const QString &filePath)
{
    // Another program keeps its folders in the same file: one that is no regular file (a
    // FIFO would hold the start, waiting for a writer) or longer than any list of folders
    // is unreadable, and kept aside like any other.
    constexpr qint64 longestFile = qint64(16) << 20;
    (void)Core::BackgroundSaver::waitForWrites(filePath);
    return fileSystem.readSmallFile(filePath, longestFile);
}

DirectoryTreeFile::Loaded
DirectoryTreeFile::loadFrom(const Core::Result<QByteArray> &read,
                            const std::function<SidebarCategory()> &fallback)
{
    if (!read) {
        // No file at all is a first start; anything else there is kept.
        const bool unreadable = read.error().code != ENOENT;
        *m_unreadableFileOnDisk = unreadable;
        if (unreadable)
            qCWarning(lcSidebar) << "cannot read the registered-folder file" << m_filePath << ":"
                                 << read.error().message;
        return {{fallback()}, false, unreadable};
    }
    const QByteArray &content = *read;
    if (auto categories = decodeCategories(content)) {
        // Repeated ids are renewed in memory only; the next save stores the new ones.
        renewDuplicateIds(*categories);
        const bool migrated = migrateSymbolNames(*categories);
        return {std::move(*categories), migrated};
    }
    if (auto directories = decodeFlatDirectories(content)) {
        SidebarCategory general = fallback();
        renewDuplicateIds(*directories);
        general.directories = std::move(*directories);
        return {{general}, true};
    }
    *m_unreadableFileOnDisk = true;
    qCWarning(lcSidebar) << "the registered-folder file" << m_filePath
                         << "is not a list of folders; it is kept aside before the next save";
    return {{fallback()}, false, true};
}

Core::Result<void> DirectoryTreeFile::keepUnreadableFileAside(const QString &filePath,
                                                              std::atomic<bool> &unreadableOnDisk)
{
    if (!unreadableOnDisk)
        return {};
    if (!QFileInfo::exists(filePath)) {
        unreadableOnDisk = false;
        return {};
    }
    QString aside = filePath + QStringLiteral(".broken");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = filePath + QStringLiteral(".broken-%1").arg(n);
    if (!QFile::rename(filePath, aside))
        return Core::fail(QStringLiteral("cannot keep the unreadable file aside"));
    // It holds the user's folders as the file did, so it is as private as the file.
    if (QFileInfo(aside).isFile() && !QFileInfo(aside).isSymLink())
        QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qCWarning(lcSidebar) << "kept an unreadable registered-folder file aside as" << aside;
    unreadableOnDisk = false;
    return {};
}

void DirectoryTreeFile::save(const QList<SidebarCategory> &categories,
                             Core::BackgroundSaver::Done done, Core::BackgroundSaver::Then then)
{
    const auto report = [done = std::move(done)](const Core::Result<void> &written) {
        if (!written)
            qCWarning(lcSidebar).noquote()
                << QStringLiteral("登録ディレクトリの保存に失敗: %1").arg(written.error().message);
        if (done)
            done(written);
    };
    // Written once the file is read, with the tree of then.
    if (m_unread)
        return;
    m_saver.save(encodeCategories(categories), report, std::move(then));
}

} // namespace Sidebar
