#pragma once

#include "file_item_block.h"

#include <QByteArray>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>

#include <deque>
#include <stop_token>
#include <utility>
#include <vector>

namespace Platform {
class Directory;
class DirectoryNames;
} // namespace Platform

namespace Core {

// Builds records from the file system, without their tags (FileTags reads those in a
// second pass). Keeps the kind texts it has looked up, so a listing asks the MIME
// database once per name ending rather than once per file. One reader per listing;
// not shared between threads.
class FileItemReader
{
public:
    // The kinds the readers of one listing have looked up, so that the readers of its
    // ranges ask the MIME database once between them. Safe on any thread.
    class SharedKinds
    {
    public:
        const QString *folderKind();
        const QString *find(QByteArrayView ending) const;
        void add(const QByteArray &ending, const QString *kind);

    private:
        mutable QMutex m_mutex;
        const QString *m_folderKind = nullptr;
        QHash<QByteArray, const QString *> m_kinds;
    };

    explicit FileItemReader(Platform::FileSystem &fileSystem, SharedKinds *shared = nullptr);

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
    // Starts `record` of `block` for the entry `name`, whose name goes to `tail`, which
    // has room for as many characters as the name has bytes.
    static void startRecord(const QByteArray &name, FileItem::Block &block,
                            FileItem::Record &record, char16_t *tail);
    // Fills `record` of `block` with the entry `name` of `folder`; its name goes to
    // `tail`, which has room for as many characters as the name has bytes.
    void readEntry(const Platform::Directory &folder, const QByteArray &name,
                   FileItem::Block &block, FileItem::Record &record, char16_t *tail);

    // Reads the status of the entry (through a link to what it points to) into the
    // record's fields, with the kind its name gives.
    template <typename Status>
    void readStatus(Status status, QStringView fileName, const QByteArray &rawName,
                    FileItem::Record &record);
    const QString *kindFor(QStringView fileName, const QByteArray &rawName, bool isDirectory);

    // What the names of one ending (from the first dot on) share: their kind, once a
    // name of the ending has been looked up, and whether some whole-name glob may
    // match a name of that ending, so that each such name is checked.
    struct EndingKind
    {
        const QString *kind = nullptr;
        bool wholeNameMatters = false;
    };
    EndingKind &endingKind(QStringView fileName, QByteArrayView ending);

    Platform::FileSystem &m_fileSystem;
    SharedKinds *m_shared;
    QMimeDatabase m_mime;
    static constexpr size_t commonEndings = 32;
    std::deque<EndingKind> m_endings; // stays in place as it grows
    std::vector<std::pair<QByteArray, EndingKind *>> m_commonEndings;
    QHash<QByteArray, EndingKind *> m_kindByEnding;
    QString m_lowerName;
    const QString *m_folderKind = nullptr;
};

} // namespace Core
