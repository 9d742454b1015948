#include "partial_item.h"

#include "core/file_ops.h"

#include "file_tree.h"
#include "partial_records.h"
#include "platform/file_system.h"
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
        return 0; // the caller makes it, exclusively
    if (*kind == PartialItem::Kind::Folder)
        return errorCode(fileSystem.makeDirectory(path, 0777));
    const Result<int> made = fileSystem.createNewFile(path, 0666);
    if (!made)
        return made.error().code;
    fd = *made;
    return 0;
}

} // namespace

// The record the partials of one folder of a batch share, held while any of them lives.
class SharedRecord
{
public:
    explicit SharedRecord(std::unique_ptr<Platform::HeldRecordFile> file) : m_file(std::move(file))
    {
    }
    SharedRecord(const SharedRecord &) = delete;
    SharedRecord &operator=(const SharedRecord &) = delete;
    // Removed with the last holder, unless a partial on it was left behind.
    ~SharedRecord()
    {
        if (m_file && !m_partialLeft)
            (void)m_file->remove();
    }

    void partialLeft() { m_partialLeft = true; }

private:
    std::unique_ptr<Platform::HeldRecordFile> m_file;
    bool m_partialLeft = false;
};

Result<PartialItem> PartialItem::create(Platform::FileSystem &fileSystem, const QString &folder,
                                        const QString &name, Kind kind)
{
    Result<PartialFolder> place = PartialFolder::open(fileSystem, folder);
    if (!place)
        return Unexpected{place.error()};
    return place->add(name, kind);
}

Result<PartialItem> PartialItem::reserve(Platform::FileSystem &fileSystem, const QString &folder,
                                         const QString &name)
{
    Result<PartialFolder> place = PartialFolder::open(fileSystem, folder);
    if (!place)
        return Unexpected{place.error()};
    return place->add(name, std::nullopt);
}

Result<PartialFolder> PartialFolder::open(Platform::FileSystem &fileSystem, const QString &folder)
{
    const Result<QString> resolved = fileSystem.realPath(folder);
    if (!resolved)
        return failFromErrno(QStringLiteral("Could not reach the folder"), resolved.error().code);
    const QString &real = *resolved;
    const Result<Platform::EntryStatus> folderStatus =
        fileSystem.status(real, Platform::Links::Follow);
    const std::optional<dev_t> device =
        folderStatus ? std::optional<dev_t>(folderStatus->device) : std::nullopt;
    PartialRecords(PartialRecords::standardFolder()).removeStale(fileSystem, real);
    return PartialFolder(fileSystem, real, device);
}

PartialFolder::PartialFolder(Platform::FileSystem &fileSystem, QString folder,
                             std::optional<dev_t> device)
    : m_fileSystem(&fileSystem), m_folder(std::move(folder)), m_device(device),
      m_token(PartialRecords::newToken())
{
}

// On record before any hidden partial exists, so that no moment leaves one unrecorded.
const std::shared_ptr<SharedRecord> &PartialFolder::record()
{
    if (!m_record)
        m_record = std::make_shared<SharedRecord>(
            PartialRecords(PartialRecords::standardFolder()).add(m_folder, m_device, m_token));
    return m_record;
}

PartialItem PartialFolder::adoptUnnamed(const QString &name, int fd)
{
    PartialItem partial(*m_fileSystem, m_folder, name, {}, fd, nullptr);
    partial.m_unnamed = true;
    return partial;
}

Result<PartialItem> PartialFolder::add(const QString &name, std::optional<PartialItem::Kind> kind)
{
    const QString base = m_folder.endsWith(QLatin1Char('/')) ? m_folder : QString(m_folder + u'/');
    // The hidden name is taken when the batch has another item of that name, or when an
    // entry of that form is there already: the next number is tried.
    const std::shared_ptr<SharedRecord> &shared = record();
    for (int attempt = 0; attempt < publishAttempts; ++attempt) {
        const QString hidden = PartialRecords::hiddenName(name, m_token, attempt);
        if (m_given.contains(hidden))
            continue;
        const QString path = base + hidden;
        int fd = -1;
        const int error = makeEntry(*m_fileSystem, path, kind, fd);
        if (error == EEXIST)
            continue;
        m_given.insert(hidden);
        if (error)
            return failFromErrno(QStringLiteral("Could not create the new item"), error);
        PartialItem partial(*m_fileSystem, m_folder, name, path, fd, shared);
        partial.m_made = kind.has_value();
        return partial;
    }
    return failFromErrno(QStringLiteral("Could not create the new item"), EEXIST);
}

PartialItem::PartialItem(Platform::FileSystem &fileSystem, QString folder, QString name,
                         QString path, int fd, std::shared_ptr<SharedRecord> record)
    : m_fileSystem(&fileSystem), m_folder(std::move(folder)), m_name(std::move(name)),
      m_path(std::move(path)), m_fd(fd), m_record(std::move(record))
{
}

PartialItem::PartialItem(PartialItem &&other) noexcept
    : m_fileSystem(other.m_fileSystem), m_folder(std::move(other.m_folder)),
      m_name(std::move(other.m_name)), m_path(std::move(other.m_path)), m_fd(other.m_fd),
      m_made(other.m_made), m_unnamed(other.m_unnamed), m_record(std::move(other.m_record))
{
    other.m_path.clear();
    other.m_fd = -1;
    other.m_made = false;
    other.m_unnamed = false;
}

PartialItem::~PartialItem()
{
    discard();
}

// A partial that could not be removed keeps its record, for the next sweep.
void PartialItem::discard()
{
    if (m_fd >= 0)
        (void)m_fileSystem->closeFile(m_fd);
    m_fd = -1;
    FileTree::WalkError left;
    if (!m_path.isEmpty() && m_made)
        left = FileTree::removeTree(*m_fileSystem, m_path);
    m_path.clear();
    if (m_record && left)
        m_record->partialLeft();
    m_record.reset();
}

// The data on the disk before the name shows it: a crash of the whole system after the
// rename then finds the item whole. A tree is flushed with its file system in one wait.
int PartialItem::flush() const
{
    if (m_fd >= 0)
        return errorCode(m_fileSystem->syncFile(m_fd));
    const Result<Platform::EntryStatus> status =
        m_fileSystem->status(m_path, Platform::Links::DontFollow);
    if (!status)
        return status.error().code;
    if (status->isDirectory()) {
        const Result<Platform::Directory> folder = m_fileSystem->openDirectory(m_path);
        if (!folder)
            return folder.error().code;
        return errorCode(m_fileSystem->syncFileSystemOf(folder->fd()));
    }
    if (!status->isRegularFile())
        return 0; // a link or a FIFO holds no data
    const Result<int> fd = m_fileSystem->openRegularFile(m_path);
    if (!fd)
        return fd.error().code;
    const int error = errorCode(m_fileSystem->syncFile(*fd));
    (void)m_fileSystem->closeFile(*fd);
    return error;
}

Result<QString> PartialItem::publish(const NameChooser &choose, Flush flushing,
                                     const QString &firstChoice)
{
    const int flushed = flushing == Flush::Now ? flush() : 0;
    // A file with no name stays open until it has one: closing it would take it away.
    const int closed =
        m_fd >= 0 && !m_unnamed ? errorCode(m_fileSystem->closeFile(std::exchange(m_fd, -1))) : 0;
    if (flushed || closed)
        return failFromErrno(QStringLiteral("Could not write the new item"),
                             flushed ? flushed : closed);
    for (int attempt = 0; attempt < publishAttempts; ++attempt) {
        const QString name = target(choose, firstChoice, attempt);
        const Result<void> named = giveName(name);
        if (errorCode(named) == EEXIST)
            continue;
        if (!named)
            return Unexpected{named.error()};
        if (m_unnamed) {
            // Its data was on the disk before it got the name: what a late close could
            // still report is no loss.
            (void)m_fileSystem->closeFile(std::exchange(m_fd, -1));
            m_unnamed = false;
        }
        m_path.clear();
        m_record.reset();
        return name;
    }
    return failFromErrno(QStringLiteral("Could not name the new item"), EEXIST);
}

QString PartialItem::target(const NameChooser &choose, const QString &firstChoice,
                            int attempt) const
{
    if (attempt == 0 && !firstChoice.isEmpty())
        return firstChoice;
    return choose ? choose() : uniquePath(*m_fileSystem, m_name, m_folder);
}

// Never over an entry of that name: EEXIST.
Result<void> PartialItem::giveName(const QString &target)
{
    if (m_unnamed)
        return m_fileSystem->nameFile(m_fd, target);
    return m_fileSystem->renameNoReplace(m_path, target);
}

} // namespace Core
