#pragma once

#include "core/file_item.h"

#include <QByteArray>
#include <QHash>
#include <QMimeDatabase>

#include <utility>
#include <vector>

namespace Platform {
class Directory;
}

namespace Core {

// Builds records from the file system, without their tags (FileTags reads those in a
// second pass). Keeps the kind texts it has looked up, so a listing asks the MIME
// database once per name ending rather than once per file. One reader per listing;
// not shared between threads.
class FileItemReader
{
public:
    explicit FileItemReader(Platform::FileSystem &fileSystem);

    FileItem read(const QString &path);
    // The entry `name` of the open folder `folder`, whose path with a final "/" is
    // `prefix`.
    FileItem readEntry(const Platform::Directory &folder, const QByteArray &name,
                       const QString &prefix);

private:
    // Reads the status of the entry (through a link to what it points to) into the
    // record's fields, with the kind its name gives.
    template <typename Status>
    void readStatus(Status status, QStringView fileName, const QByteArray &rawName,
                    FileItem::Data &data);
    const QString *kindFor(QStringView fileName, const QByteArray &rawName, bool isDirectory);

    Platform::FileSystem &m_fileSystem;
    QMimeDatabase m_mime;
    static constexpr size_t commonEndings = 32;
    std::vector<std::pair<QByteArray, const QString *>> m_commonEndings;
    QHash<QByteArray, const QString *> m_kindByEnding;
    QString m_lowerName;
    const QString *m_folderKind = nullptr;
};

} // namespace Core
