#include "partial_item.h"

#include "core/file_ops.h"

#include "file_tree.h"
#include "partial_records.h"
#include "platform/file_system.h"
#include "platform/native_file.h"
#include "platform/path_codec.h"
#include "platform/private_file.h"

#include <cerrno>

namespace Core {

namespace {

// A few tries at the free name: another program may take each one just before the
// rename, and then the next is looked for.
constexpr int publishAttempts = 100;

// 0, or the errno value of the entry made at `path`.
int makeEntry(Platform::FileSystem &fileSystem, const QString &path,
              std::optional<PartialItem::Kind> kind, int &fd)
{
    fd = -1;
    if (!kind)
        return FileTree::exists(fileSystem, path) ? EEXIST : 0;
    if (*kind == PartialItem::Kind::Folder)
        return fileSystem.makeDirectory(path, 0777);
    fd = Platform::createNewFile(Platform::PathCodec::encode(path).constData(), 0666);
    return fd < 0 ? -fd : 0;
}

} // namespace

Result<PartialItem> PartialItem::create(Platform::FileSystem &fileSystem, const QString &folder,
                                        const QString &name, Kind kind)
{
    return make(fileSystem, folder, name, kind);
}

Result<PartialItem> PartialItem::reserve(Platform::FileSystem &fileSystem, const QString &folder,
                                         const QString &name)
{
    return make(fileSystem, folder, name, std::nullopt);
}

Result<PartialItem> PartialItem::make(Platform::FileSystem &fileSystem, const QString &folder,
                                      const QString &name, std::optional<Kind> kind)
{
    const Result<QString> resolved = fileSystem.realPath(folder);
    if (!resolved)
        return failFromErrno(QStringLiteral("Could not reach the folder"), resolved.error().code);
    const QString &real = *resolved;
    Platform::EntryStatus folderStatus;
    const std::optional<dev_t> device =
        fileSystem.status(real, Platform::Links::Follow, folderStatus) == 0
            ? std::optional<dev_t>(folderStatus.device)
            : std::nullopt;
    const PartialRecords records(PartialRecords::standardFolder());
    records.removeStale(fileSystem, real);
    const QString base = real.endsWith(QLatin1Char('/')) ? real : QString(real + u'/');
    for (int attempt = 0; attempt < publishAttempts; ++attempt) {
        const QString path = base + PartialRecords::hiddenName(name);
        // On record before it exists, so that no moment leaves it unrecorded.
        std::unique_ptr<Platform::HeldRecordFile> record = records.add(real, device, path);
        int fd = -1;
        const int error = makeEntry(fileSystem, path, kind, fd);
        if (error != 0 && record)
            (void)record->remove();
        if (error == EEXIST)
            continue;
        if (error)
            return failFromErrno(QStringLiteral("Could not create the new item"), error);
        PartialItem partial(fileSystem, real, name, path, fd, std::move(record));
        partial.m_made = kind.has_value();
        return partial;
    }
    return failFromErrno(QStringLiteral("Could not create the new item"), EEXIST);
}

PartialItem::PartialItem(Platform::FileSystem &fileSystem, QString folder, QString name,
                         QString path, int fd, std::unique_ptr<Platform::HeldRecordFile> record)
    : m_fileSystem(&fileSystem), m_folder(std::move(folder)), m_name(std::move(name)),
      m_path(std::move(path)), m_fd(fd), m_record(std::move(record))
{
}

PartialItem::PartialItem(PartialItem &&other) noexcept
    : m_fileSystem(other.m_fileSystem), m_folder(std::move(other.m_folder)),
      m_name(std::move(other.m_name)), m_path(std::move(other.m_path)), m_fd(other.m_fd),
      m_made(other.m_made), m_record(std::move(other.m_record))
{
    other.m_path.clear();
    other.m_fd = -1;
    other.m_made = false;
}

PartialItem::~PartialItem()
{
    discard();
}

// A partial that could not be removed keeps its record, for the next sweep.
void PartialItem::discard()
{
    if (m_fd >= 0)
        Platform::closeFile(m_fd);
    m_fd = -1;
    FileTree::WalkError left;
    if (!m_path.isEmpty() && m_made)
        left = FileTree::removeTree(*m_fileSystem, m_path);
    m_path.clear();
    if (m_record && !left)
        (void)m_record->remove();
    m_record.reset();
}

// The data on the disk before the name shows it: a crash of the whole system after the
// rename then finds the item whole. A tree is flushed with its file system in one wait.
int PartialItem::flush() const
{
    if (m_fd >= 0)
        return Platform::syncFile(m_fd);
    Platform::EntryStatus status;
    if (const int error = m_fileSystem->status(m_path, Platform::Links::DontFollow, status))
        return error;
    if (status.isDirectory()) {
        Platform::Directory folder;
        if (const int error = m_fileSystem->openDirectory(m_path, folder))
            return error;
        return Platform::syncFileSystemOf(folder.fd());
    }
    if (!status.isRegularFile())
        return 0; // a link or a FIFO holds no data
    const int fd = m_fileSystem->openRegularFile(m_path);
    if (fd < 0)
        return -fd;
    const int error = Platform::syncFile(fd);
    (void)Platform::closeFile(fd);
    return error;
}

Result<QString> PartialItem::publish(const NameChooser &choose, Flush flushing)
{
    const int flushed = flushing == Flush::Now ? flush() : 0;
    const int closed = m_fd >= 0 ? Platform::closeFile(m_fd) : 0;
    m_fd = -1;
    if (flushed || closed)
        return failFromErrno(QStringLiteral("Could not write the new item"),
                             flushed ? flushed : closed);
    for (int attempt = 0; attempt < publishAttempts; ++attempt) {
        const QString target = choose ? choose() : uniquePath(*m_fileSystem, m_name, m_folder);
        const int error = m_fileSystem->renameNoReplace(m_path, target);
        if (error == EEXIST)
            continue;
        if (error)
            return failFromErrno(QStringLiteral("Could not name the new item"), error);
        m_path.clear();
        if (m_record)
            (void)m_record->remove();
        m_record.reset();
        return target;
    }
    return failFromErrno(QStringLiteral("Could not name the new item"), EEXIST);
}

} // namespace Core
