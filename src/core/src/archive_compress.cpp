#include "core/archives.h"

#include "core/file_ops.h"
#include "core/url_path.h"
#include "core/utf8_check.h"

#include "archive_library.h"
#include "folder_levels.h"
#include "partial_item.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/heap_growth.h"
#include "platform/path_codec.h"
#include "zip_name_marks.h"

#include <QSet>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace Core::Archives {

namespace {

using Platform::Directory;
using Platform::EntryStatus;
using Platform::Links;

constexpr size_t readBlockSize = 1 << 20;
// The ZIP format holds names of up to 65535 bytes, but libarchive keeps each entry's
// record of the central directory, with its fixed fields and extra fields, in a block of
// 64 KiB, and one longer than that overruns the block. A path that long (a tree some 250
// folders deep) cannot be archived.
constexpr size_t longestEntryName = 63 << 10;

struct EntryDeleter
{
    void operator()(archive_entry *entry) const { library().archive_entry_free(entry); }
};
using EntryPointer = std::unique_ptr<archive_entry, EntryDeleter>;

struct WriterDeleter
{
    void operator()(archive *writer) const { library().archive_write_free(writer); }
};
using WriterPointer = std::unique_ptr<archive, WriterDeleter>;

// A failure inside the walk: errno and the entry it happened at.
struct WalkFailure
{
    int error = 0;
    QString path;
};

// Writes the items into one open ZIP writer, folder by folder, through open folders so
// that nothing renamed during the walk is followed. A folder closed on the way down is
// refused when it is no longer the folder it was.
class ZipWalk
{
public:
    ZipWalk(Platform::FileSystem &fileSystem, archive *writer, const EntryStatus &output)
        : m_fileSystem(fileSystem), m_writer(writer), m_output(output), m_buffer(readBlockSize),
          m_levels(fileSystem)
    {
    }

    // The entry `name` of the open `folder` (at `folderPath`) under `entryName`, with
    // everything below it.
    bool add(const Directory &folder, const QString &folderPath, const QByteArray &name,
             const QByteArray &entryName)
    {
        m_path = Platform::PathCodec::encode(
            UrlPath::childPath(folderPath, Platform::PathCodec::decode(name)));
        m_entryName = entryName;
        m_levels.clear();
        if (!addEntry(folder, name))
            return false;
        while (!m_levels.isEmpty()) {
            Level &level = m_levels.deepest();
            if (level.next == level.names.size()) {
                if (!leaveFolder())
                    return false;
                continue;
            }
            const QByteArray child = level.names.at(level.next++);
            m_path.truncate(level.pathSize);
            m_path += '/' + child;
            m_entryName.truncate(level.entryNameSize);
            m_entryName += '/' + child;
            if (!addEntry(level.folder, child))
                return false;
        }
        return true;
    }

    const WalkFailure &failure() const { return m_failure; }
    // Whether an entry was named with bytes that are not UTF-8.
    bool hadNonUtf8Name() const { return m_nonUtf8Name; }

private:
    // A folder being walked: its entries, the next one to add, and where its path and
    // entry name end in m_path and m_entryName.
    struct Level : FolderLevel
    {
        Platform::DirectoryNames names;
        qsizetype next = 0;
        qsizetype pathSize = 0;
        qsizetype entryNameSize = 0;
    };

    bool failed(int error, const QString &path)
    {
        m_failure = {error, path};
        return false;
    }
    bool failedHere(int error) { return failed(error, Platform::PathCodec::decode(m_path)); }

    // The entry `name` of the open `folder`, at m_path, under m_entryName; a folder's
    // entries are added as the walk comes to them.
    bool addEntry(const Directory &folder, const QByteArray &name)
    {
        const Platform::Result<EntryStatus> read =
            m_fileSystem.statusAt(folder, name, Links::DontFollow);
        if (!read)
            return failedHere(read.error().code);
        const EntryStatus &status = *read;
        // The archive being written may lie inside a folder being compressed.
        if (status.isSameEntry(m_output))
            return true;
        if (status.isDirectory())
            return enterFolder(folder, name, status);
        if (status.isRegularFile())
            return addFile(folder, name, status);
        if (status.isSymbolicLink())
            return addLink(folder, name, status);
        // FIFOs, sockets and devices have no contents to keep; opening one could block.
        return true;
    }

    EntryPointer entryFor(const QByteArray &entryName, const EntryStatus &status, mode_t type)
    {
        EntryPointer entry(library().archive_entry_new());
        library().archive_entry_copy_pathname(entry.get(), entryName.constData());
        if (!m_nonUtf8Name && !isValidUtf8(entryName))
            m_nonUtf8Name = true;
        library().archive_entry_set_filetype(entry.get(), type);
        // Set-id and sticky bits mean nothing in another user's hands.
        library().archive_entry_set_perm(entry.get(), status.mode & 0777);
        library().archive_entry_set_mtime(entry.get(), time_t(status.modified / 1000000000),
                                          long(status.modified % 1000000000));
        return entry;
    }

    bool writeHeader(archive_entry *entry)
    {
        if (std::strlen(library().archive_entry_pathname(entry)) > longestEntryName)
            return failedHere(ENAMETOOLONG);
        if (library().archive_write_header(m_writer, entry) < ARCHIVE_WARN)
            return failedHere(library().archive_errno(m_writer) ? library().archive_errno(m_writer)
                                                                : EIO);
        return true;
    }

    bool enterFolder(const Directory &parent, const QByteArray &name, const EntryStatus &status)
    {
        Platform::Result<Directory> folder = m_fileSystem.openDirectoryAt(parent, name);
        if (!folder)
            return failedHere(folder.error().code);
        Platform::Result<Platform::DirectoryNames> names = m_fileSystem.readDirectory(*folder);
        if (!names)
            return failedHere(names.error().code);
        EntryPointer entry = entryFor(m_entryName + '/', status, AE_IFDIR);
        if (!writeHeader(entry.get()))
            return false;
        m_levels.enter({{std::move(*folder), status},
                        std::move(*names),
                        0,
                        m_path.size(),
                        m_entryName.size()});
        return true;
    }

    // Done with the deepest folder.
    bool leaveFolder()
    {
        const Platform::Result<void> left = m_levels.leave();
        if (!left) {
            m_path.truncate(m_levels.deepest().pathSize);
            return failedHere(left.error().code);
        }
        return true;
    }

    // Opened inside its open folder: the whole path of a file deep in a tree can be
    // longer than the system takes.
    bool addFile(const Directory &folder, const QByteArray &name, const EntryStatus &status)
    {
        const Platform::Result<int> opened = m_fileSystem.openRegularFileAt(folder, name);
        if (!opened)
            return failedHere(opened.error().code);
        const int fd = *opened;
        const bool written = writeFile(fd, status);
        (void)m_fileSystem.closeFile(fd);
        return written;
    }

    bool writeFile(int fd, const EntryStatus &status)
    {
        // A file swapped for another since the listing is refused.
        const Platform::Result<Platform::OpenFileStatus> opened = m_fileSystem.statusOfOpenFile(fd);
        if (!opened || opened->device != status.device || opened->inode != status.inode)
            return failedHere(EBUSY);
        EntryPointer entry = entryFor(m_entryName, status, AE_IFREG);
        library().archive_entry_set_size(entry.get(), status.size);
        if (!writeHeader(entry.get()))
            return false;
        qint64 left = status.size;
        while (left > 0) {
            const Platform::Result<qint64> read = m_fileSystem.readSome(
                fd, m_buffer.data(), qMin<qint64>(left, qint64(m_buffer.size())));
            if (!read)
                return failedHere(read.error().code);
            const qint64 got = *read;
            // Shorter than it was when listed: the archive would hold a file that
            // never existed.
            if (got == 0)
                return failedHere(EBUSY);
            if (library().archive_write_data(m_writer, m_buffer.data(), size_t(got)) < 0)
                return failedHere(
                    library().archive_errno(m_writer) ? library().archive_errno(m_writer) : EIO);
            left -= got;
        }
        char probe;
        if (const Platform::Result<qint64> more = m_fileSystem.readSome(fd, &probe, 1);
            !more || *more != 0)
            return failedHere(EBUSY);
        return true;
    }

    bool addLink(const Directory &parent, const QByteArray &name, const EntryStatus &status)
    {
        const Platform::Result<QByteArray> link = m_fileSystem.readLinkAt(parent, name);
        if (!link)
            return failedHere(link.error().code);
        const QByteArray &target = *link;
        EntryPointer entry = entryFor(m_entryName, status, AE_IFLNK);
        library().archive_entry_set_perm(entry.get(), 0777);
        library().archive_entry_copy_symlink(entry.get(), target.constData());
        return writeHeader(entry.get());
    }

    Platform::FileSystem &m_fileSystem;
    archive *m_writer;
    EntryStatus m_output;
    std::vector<char> m_buffer;
    // The folders being walked, the deepest last.
    FolderLevels<Level> m_levels;
    // The path of the entry being added, encoded, and its name in the archive: one
    // buffer each for the whole walk, so a deep tree costs no copy of its path a level.
    QByteArray m_path;
    QByteArray m_entryName;
    WalkFailure m_failure;
    bool m_nonUtf8Name = false;
};

QString nameOf(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

// Every item under its own name; equal names take the numbered form in item order.
QStringList entryNames(const QStringList &items)
{
    QSet<QString> taken;
    QStringList names;
    for (const QString &item : items) {
        const QString name = freeName(
            nameOf(item), [&](const QString &candidate) { return taken.contains(candidate); });
        taken.insert(name);
        names.append(name);
    }
    return names;
}

// libarchive starts a deflate stream for every entry and ends it after the entry's data:
// some 270 kB taken and given back per file. Under glibc's default trim threshold
// (128 kB) each give-back shrinks the heap, and the next entry faults the same pages in
// again, which for a folder of small files costs about a tenth of the whole time. A few
// megabytes kept free at the top of the heap end that. The setting is the process's,
// so it is made once; it also leaves the mmap threshold where it stands.
void keepCompressorMemory()
{
    static std::once_flag once;
    std::call_once(once, [] { Platform::keepFreeHeapTop(4 << 20); });
}

// The finished archive at `path` (open for writing as `fd`) with the UTF-8 mark taken off
// the names that are not.
Result<void> unmarkNonUtf8NamesOf(Platform::FileSystem &fileSystem, const QString &path, int fd)
{
    const Platform::Result<int> reading = fileSystem.openRegularFile(path);
    if (!reading)
        return failFromErrno(QStringLiteral("Could not finish the archive"), reading.error().code);
    Result<void> unmarked = unmarkNonUtf8Names(fileSystem, *reading, fd);
    (void)fileSystem.closeFile(*reading);
    return unmarked;
}

Result<void> writeItems(Platform::FileSystem &fileSystem, const QStringList &items,
                        const PartialItem &partial, const EntryStatus &output)
{
    const int fd = partial.fd();
    keepCompressorMemory();
    WriterPointer writer(library().archive_write_new());
    library().archive_write_set_format_zip(writer.get());
    // libarchive's 10 kB tape blocks would mean a write call for every 10 kB.
    library().archive_write_set_bytes_per_block(writer.get(), 1 << 16);
    library().archive_write_set_bytes_in_last_block(writer.get(), 1);
    if (library().archive_write_open_fd(writer.get(), fd) != ARCHIVE_OK)
        return fail(QStringLiteral("Could not start the archive"), EIO);
    ZipWalk walk(fileSystem, writer.get(), output);
    QStringList standardized;
    for (const QString &item : items)
        standardized.append(UrlPath::standardized(item));
    const QStringList names = entryNames(standardized);
    for (qsizetype i = 0; i < standardized.size(); ++i) {
        const QString &item = standardized.at(i);
        const QString folderPath = UrlPath::parentFolder(item).value_or(QStringLiteral("/"));
        const Platform::Result<Directory> folder = fileSystem.openDirectory(folderPath);
        if (!folder)
            return failFromErrno(QStringLiteral("Could not open the folder of an item"),
                                 folder.error().code);
        if (!walk.add(*folder, folderPath, Platform::PathCodec::encode(nameOf(item)),
                      Platform::PathCodec::encode(names.at(i))))
            return failFromErrno(walk.failure().error == ENAMETOOLONG
                                     ? QStringLiteral("An item holds a path too long for a ZIP "
                                                      "archive")
                                     : QStringLiteral("Could not read an item"),
                                 walk.failure().error);
    }
    if (library().archive_write_close(writer.get()) != ARCHIVE_OK)
        return fail(QStringLiteral("Could not finish the archive"), EIO);
    if (walk.hadNonUtf8Name())
        return unmarkNonUtf8NamesOf(fileSystem, partial.path(), fd);
    return {};
}

} // namespace

Result<QString> makeZipArchive(Platform::FileSystem &fileSystem, const QStringList &items,
                               const QString &severalItemsName)
{
    if (items.isEmpty())
        return fail(QStringLiteral("Nothing to compress"), EINVAL);
    if (!Library::load())
        return fail(QStringLiteral("Archives cannot be made on this computer"), ENOSYS);
    const QString first = UrlPath::standardized(items.first());
    const QString folder = UrlPath::parentFolder(first).value_or(QStringLiteral("/"));
    // A name near the longest a name may be is cut to leave room for the extension.
    const QString name = items.size() == 1
                             ? Platform::FileNames::decorated(
                                   nameWithoutExtension(nameOf(first)) + QStringLiteral(".zip"),
                                   [](const QString &base) -> QString { return base; })
                             : severalItemsName;
    Result<PartialItem> partial =
        PartialItem::create(fileSystem, folder, name, PartialItem::Kind::File);
    if (!partial)
        return Unexpected{partial.error()};
    const Platform::OpenFileStatus output =
        fileSystem.statusOfOpenFile(partial->fd()).value_or(Platform::OpenFileStatus{});
    EntryStatus outputStatus;
    outputStatus.device = output.device;
    outputStatus.inode = output.inode;
    outputStatus.mode = output.mode;
    if (Result<void> written = writeItems(fileSystem, items, *partial, outputStatus); !written)
        return Unexpected{written.error()};
    return partial->publish();
}

} // namespace Core::Archives
