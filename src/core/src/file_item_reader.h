#pragma once

#include "core/file_item.h"
#include "core/file_tags.h"

#include <QHash>
#include <QMimeDatabase>

namespace Platform {
class Directory;
}

namespace Core {

// Builds records from the file system. Keeps the kind texts it has looked up, so a
// listing asks the MIME database once per name ending rather than once per file.
// One reader per listing; not shared between threads.
class FileItemReader
{
public:
    explicit FileItemReader(const FileItem::Services &services);

    FileItem read(const QString &path);
    // An entry of the open folder `folder`, whose path is `path`.
    FileItem readEntry(const Platform::Directory &folder, const QByteArray &name,
                       const QString &path);

private:
    FileItem build(const Platform::Directory *folder, const QByteArray &name, const QString &path);
    QString kindFor(const QString &fileName, bool isDirectory);

    Platform::FileSystem &m_fileSystem;
    FileTags m_tags;
    QMimeDatabase m_mime;
    QHash<QString, QString> m_kindByEnding;
    QString m_folderKind;
};

} // namespace Core
