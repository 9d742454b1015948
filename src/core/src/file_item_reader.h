#pragma once

#include "core/file_item.h"

#include <QHash>
#include <QMimeDatabase>

namespace Core {

// Builds records from the file system. Keeps the kind texts it has looked up, so a
// listing asks the MIME database once per file-name suffix rather than once per file.
// One reader per listing; not shared between threads.
class FileItemReader
{
public:
    FileItemReader();

    FileItem read(const QString &path);
    // An entry of the open folder `folderFd`, whose path is `path`.
    FileItem readEntry(int folderFd, const char *name, const QString &path);

private:
    FileItem build(int folderFd, const char *name, const QString &path);
    QString kindFor(const QString &fileName, bool isDirectory);

    QMimeDatabase m_mime;
    QHash<QString, QString> m_kindBySuffix;
    QString m_folderKind;
};

} // namespace Core
