#pragma once

#include "file_item_block.h"

#include <QByteArray>

#include <stop_token>

namespace Platform {
class Directory;
} // namespace Platform

namespace Core {

// Builds records from the file system, without their tags (FileTags reads those in a
// second pass) and without their kinds, which their names give when asked for
// (FileItem::kindOfName).
class FileItemReader
{
public:
    explicit FileItemReader(Platform::FileSystem &fileSystem) : m_fileSystem(fileSystem) {}

    FileItem read(const QString &path);
    // Records of the entries of the open folder `folder` that the listing shows, whose
    // path with a final "/" is `prefix`, in the order the folder read gives them, all
    // in one block. Nothing once `stop` is asked for, which is looked at before every
    // entry. A folder that fails part way lists what could be read.
    static QList<FileItem> readEntries(Platform::FileSystem &fileSystem,
                                       const Platform::Directory &folder, const QString &prefix,
                                       bool showHidden, const std::stop_token &stop);
    // The same records with no status read but where the entry's type needs it to tell a
    // folder (links and unknown types); the others are marked as not read.
    static QList<FileItem> readNames(Platform::FileSystem &fileSystem,
                                     const Platform::Directory &folder, const QString &prefix,
                                     bool showHidden);

    // Reads the statuses of the first `count` of `items`, as listNames gave them and before
    // any other thread has seen them: their records are still this thread's to fill.
    static void readFirstStatuses(Platform::FileSystem &fileSystem,
                                  const Platform::Directory &folder, QList<FileItem> &items,
                                  qsizetype count);

private:
    // A block of a record for each entry of `folder` the listing shows, named but with
    // nothing else read: those the folder read does not tell the type of, or every one
    // when `typed` is null, are marked StatusPending; `typed` counts the others. Null for
    // a folder with no such entry.
    static FileItem::Block *readFolder(Platform::FileSystem &fileSystem,
                                       const Platform::Directory &folder, const QString &prefix,
                                       bool showHidden, qsizetype *typed);
    // Adds to `block` the record of the entry `name`; false when the block is full.
    static bool addEntry(FileItem::Block &block, QByteArrayView name);
    // Reads the status of a record of the open folder `folder`; false when it cannot be.
    bool readEntry(const Platform::Directory &folder, FileItem::Record &record);

    // Reads the status of the entry (through a link to what it points to) into the
    // record's fields; its kind is then the one its name gives.
    template <typename Status> static bool readStatus(Status status, FileItem::Record &record);

    Platform::FileSystem &m_fileSystem;
};

} // namespace Core
