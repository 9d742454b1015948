#include "core/archives.h"

#include "core/file_ops.h"
#include "core/localized_text.h"
#include "core/url_path.h"

#include "archive_library.h"
#include "partial_item.h"
#include "platform/file_system.h"
#include "platform/native_file.h"
#include "platform/path_codec.h"

#include <cerrno>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace Core::Archives {

namespace {

constexpr size_t readBlockSize = 1 << 20;

struct ReaderDeleter
{
    void operator()(archive *reader) const { library().archive_read_free(reader); }
};
struct DiskDeleter
{
    void operator()(archive *disk) const { library().archive_write_free(disk); }
};

// No owners (the user owns what they expand), no set-id bits (ARCHIVE_EXTRACT_PERM is
// left out for that), never over an existing entry, never through a link the archive
// made, never ".." or an absolute path.
constexpr int extractFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_NO_OVERWRITE |
                             ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

std::unique_ptr<archive, ReaderDeleter> openReader(int fd)
{
    std::unique_ptr<archive, ReaderDeleter> reader(library().archive_read_new());
    // The formats people send each other. Not every format: some (mtree) read other
    // files of this machine by the names they hold.
    library().archive_read_support_format_zip(reader.get());
    library().archive_read_support_format_tar(reader.get());
    library().archive_read_support_format_gnutar(reader.get());
    library().archive_read_support_format_7zip(reader.get());
    library().archive_read_support_filter_gzip(reader.get());
    library().archive_read_support_filter_bzip2(reader.get());
    library().archive_read_support_filter_xz(reader.get());
    library().archive_read_support_filter_zstd(reader.get());
    if (library().archive_read_open_fd(reader.get(), fd, readBlockSize) != ARCHIVE_OK)
        return nullptr;
    return reader;
}

// The entry's name cleaned of "./" and doubled slashes, or none for an entry that is
// left out: one that would land outside the folder (absolute, or with ".."), the
// folder itself, and the resource forks and metadata of another platform's archiver.
std::optional<QByteArray> safeEntryName(const char *raw)
{
    if (!raw || raw[0] == '/')
        return std::nullopt;
    QByteArray clean;
    for (const QByteArray &part : QByteArray(raw).split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == ".." || part.startsWith("._") || (clean.isEmpty() && part == "__MACOSX"))
            return std::nullopt;
        if (!clean.isEmpty())
            clean += '/';
        clean += part;
    }
    if (clean.isEmpty())
        return std::nullopt;
    return clean;
}

bool isKeptType(mode_t type)
{
    return type == AE_IFREG || type == AE_IFDIR || type == AE_IFLNK;
}

// Moves one entry's data from the archive to the disk. False when the archive is
// damaged or the disk refuses the data.
bool copyData(archive *reader, archive *disk)
{
    for (;;) {
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = library().archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return true;
        if (status < ARCHIVE_WARN)
            return false;
        if (library().archive_write_data_block(disk, block, size, offset) < ARCHIVE_WARN)
            return false;
    }
}

enum class EntryOutcome
{
    Written,
    Skipped,
    Damaged
};

EntryOutcome extractEntry(archive *reader, archive *disk, archive_entry *entry,
                          const QByteArray &into)
{
    const std::optional<QByteArray> name = safeEntryName(library().archive_entry_pathname(entry));
    if (!name || !isKeptType(library().archive_entry_filetype(entry))) {
        return library().archive_read_data_skip(reader) == ARCHIVE_OK ? EntryOutcome::Skipped
                                                                      : EntryOutcome::Damaged;
    }
    const char *linkTarget = library().archive_entry_hardlink(entry);
    if (linkTarget) {
        const std::optional<QByteArray> target = safeEntryName(linkTarget);
        if (!target)
            return library().archive_read_data_skip(reader) == ARCHIVE_OK ? EntryOutcome::Skipped
                                                                          : EntryOutcome::Damaged;
        library().archive_entry_copy_hardlink(entry, QByteArray(into + '/' + *target).constData());
    }
    library().archive_entry_copy_pathname(entry, QByteArray(into + '/' + *name).constData());
    mode_t permissions = library().archive_entry_perm(entry) & 0777;
    // A folder the user could not write into could not be filled.
    if (library().archive_entry_filetype(entry) == AE_IFDIR)
        permissions |= 0700;
    library().archive_entry_set_perm(entry, permissions);
    if (library().archive_write_header(disk, entry) < ARCHIVE_WARN) {
        // The entry would overwrite another or reach outside: it is left out.
        return library().archive_read_data_skip(reader) == ARCHIVE_OK ? EntryOutcome::Skipped
                                                                      : EntryOutcome::Damaged;
    }
    if (library().archive_entry_size(entry) > 0 && !copyData(reader, disk))
        return EntryOutcome::Damaged;
    return library().archive_write_finish_entry(disk) < ARCHIVE_WARN ? EntryOutcome::Damaged
                                                                     : EntryOutcome::Written;
}

Result<void> extractInto(archive *reader, const QString &folder)
{
    std::unique_ptr<archive, DiskDeleter> disk(library().archive_write_disk_new());
    library().archive_write_disk_set_options(disk.get(), extractFlags);
    const QByteArray into = Platform::PathCodec::encode(folder);
    for (;;) {
        archive_entry *entry = nullptr;
        const int status = library().archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            return fail(QStringLiteral("The archive is damaged"), EILSEQ);
        if (extractEntry(reader, disk.get(), entry, into) == EntryOutcome::Damaged)
            return fail(QStringLiteral("The archive is damaged"), EILSEQ);
    }
    if (library().archive_write_close(disk.get()) != ARCHIVE_OK)
        return fail(QStringLiteral("Could not finish the expanded folder"), EIO);
    return {};
}

} // namespace

Result<QString> extractZipArchive(Platform::FileSystem &fileSystem, const QString &archivePath)
{
    if (!Library::load())
        return fail(QStringLiteral("Archives cannot be read on this computer"), ENOSYS);
    const QString path = UrlPath::standardized(archivePath);
    const QString folder = UrlPath::parentFolder(path).value_or(QStringLiteral("/"));
    const int fd = fileSystem.openRegularFile(path);
    if (fd < 0)
        return failFromErrno(QStringLiteral("Could not open the archive"), -fd);
    struct Closer
    {
        int fd;
        ~Closer() { Platform::closeFile(fd); }
    } closer{fd};
    const auto reader = openReader(fd);
    if (!reader)
        return fail(QStringLiteral("Not an archive"), EILSEQ);
    const QString name = nameWithoutExtension(path.section(QLatin1Char('/'), -1));
    Result<PartialItem> partial =
        PartialItem::create(fileSystem, folder, name, PartialItem::Kind::Folder);
    if (!partial)
        return Unexpected{partial.error()};
    if (Result<void> extracted = extractInto(reader.get(), partial->path()); !extracted)
        return Unexpected{extracted.error()};
    return partial->publish();
}

QString severalItemsArchiveName()
{
    return localizedText(QStringLiteral("アーカイブ.zip"), QStringLiteral("Archive.zip"));
}

} // namespace Core::Archives
