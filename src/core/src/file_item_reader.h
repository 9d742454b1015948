#pragma once

#include "file_item_block.h"

#include <QByteArray>

#include <stop_token>

namespace Platform {
class Directory;
class DirectoryNames;
} // namespace Platform

namespace Core {

// Builds records from the file system, without their tags (FileTags reads those in a
// second pass) and without their kinds, which their names give when asked for
// (FileItem::kindOfName). One reader per listing; not shared between threads.
class FileItemReader
{
public:
    explicit FileItemReader(Platform::FileSystem &fileSystem) : m_fileSystem(fileSystem) {}

    FileItem read(const QString &path);
    // Records of the named entries of the open folder `folder`, whose path with a final
    // "/" is `prefix`, in the order of the names, all in one block. Nothing once `stop` is
    // asked for, which is looked at before every entry.
    static QList<FileItem> readEntries(Platform::FileSystem &fileSystem,
                                       const Platform::Directory &folder, const QString &prefix,
                                       const Platform::DirectoryNames &names,
                                       const std::stop_token &stop);
    // The same records with no status read but where the entry's type needs it to tell a
    // folder (links and unknown types); the others are marked as not read.
    static QList<FileItem> readNames(Platform::FileSystem &fileSystem,
                                     const Platform::Directory &folder, const QString &prefix,
                                     const Platform::DirectoryNames &names);

private:
    // Starts `record` of `block` for the entry `name`, whose name goes to the block's
    // tails at `tail`, where there is room for as many characters as the name has bytes.
    static void startRecord(const QByteArray &name, FileItem::Block &block,
                            FileItem::Record &record, quint32 tail);
    // Fills `record` of `block` with the entry `name` of `folder`; its name goes to the
    // block's tails at `tail`.
    void readEntry(const Platform::Directory &folder, const QByteArray &name,
                   FileItem::Block &block, FileItem::Record &record, quint32 tail);

    // Reads the status of the entry (through a link to what it points to) into the
    // record's fields; its kind is then the one its name gives.
    template <typename Status> static void readStatus(Status status, FileItem::Record &record);

    Platform::FileSystem &m_fileSystem;
};

} // namespace Core
