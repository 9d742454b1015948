#include "core/archives.h"

#include "core/file_ops.h"
#include "core/localized_text.h"
#include "core/url_path.h"

#include "archive_expander.h"
#include "archive_library.h"
#include "partial_item.h"
#include "platform/file_system.h"
#include "platform/native_file.h"
#include "platform/path_codec.h"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <variant>

namespace Core::Archives {

namespace {

constexpr size_t readBlockSize = 1 << 20;

struct ReaderDeleter
{
    void operator()(archive *reader) const { library().archive_read_free(reader); }
};
using ReaderPointer = std::unique_ptr<archive, ReaderDeleter>;

ReaderPointer openReader(int fd)
{
    ReaderPointer reader(library().archive_read_new());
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

// The sum of the sizes a ZIP archive declares for its files, read from its central
// directory without expanding anything; none for other formats, whose sizes are known
// only by reading them whole, and for a ZIP archive that leaves a size out.
std::optional<qint64> declaredZipSize(int fd)
{
    ReaderPointer reader(library().archive_read_new());
    library().archive_read_support_format_zip_seekable(reader.get());
    if (library().archive_read_open_fd(reader.get(), fd, readBlockSize) != ARCHIVE_OK)
        return std::nullopt;
    qint64 total = 0;
    for (;;) {
        archive_entry *entry = nullptr;
        const int status = library().archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return total;
        if (status < ARCHIVE_WARN)
            return std::nullopt;
        if (library().archive_entry_filetype(entry) != AE_IFREG)
            continue;
        if (!library().archive_entry_size_is_set(entry))
            return std::nullopt;
        total = saturatingSum(total, std::max<qint64>(library().archive_entry_size(entry), 0));
    }
}

ExpansionOutcome failed(ExpansionFailure failure, const QString &message, int code)
{
    return {std::nullopt, failure, {message, code}};
}

// What the expansion may write: known before anything is written.
std::variant<ExpansionBudget, ExpansionOutcome> budgetFor(Platform::FileSystem &fileSystem, int fd,
                                                          const QString &folder)
{
    Platform::OpenFileStatus archiveStatus;
    if (const int error = Platform::statusOfOpenFile(fd, archiveStatus))
        return failed(ExpansionFailure::Unreadable, QStringLiteral("Could not read the archive"),
                      error);
    // A disk that does not tell its free space bounds the expansion when it runs full.
    const qint64 free = fileSystem.freeSpace(folder).value_or(std::numeric_limits<qint64>::max());
    ExpansionBudget budget(archiveStatus.size, free);
    const std::optional<qint64> declared = declaredZipSize(fd);
    if (Platform::seekFile(fd, 0, SEEK_SET) != 0)
        return failed(ExpansionFailure::Unreadable, QStringLiteral("Could not read the archive"),
                      errno);
    if (declared)
        if (const std::optional<ExpansionFailure> refusal = budget.refusal(*declared))
            return failed(*refusal, QStringLiteral("The contents exceed the space for them"), 0);
    return budget;
}

QString failureNotice(const QString &archiveName, ExpansionFailure failure)
{
    switch (failure) {
    case ExpansionFailure::Unavailable:
        return localizedText(
            QStringLiteral("“{0}”を展開できません: このコンピュータではアーカイブを読めません"),
            QStringLiteral("Could not expand “{0}”: archives cannot be read on this computer"),
            archiveName);
    case ExpansionFailure::Unreadable:
        return localizedText(QStringLiteral("“{0}”を展開できません: アーカイブを開けません"),
                             QStringLiteral("Could not expand “{0}”: the archive cannot be opened"),
                             archiveName);
    case ExpansionFailure::Damaged:
        return localizedText(QStringLiteral("“{0}”を展開できません: アーカイブが壊れています"),
                             QStringLiteral("Could not expand “{0}”: the archive is damaged"),
                             archiveName);
    case ExpansionFailure::NoSpace:
        return localizedText(
            QStringLiteral("“{0}”を展開できません: ディスクの空き領域が足りません"),
            QStringLiteral("Could not expand “{0}”: not enough space on the disk"), archiveName);
    case ExpansionFailure::TooLarge:
        return localizedText(QStringLiteral("“{0}”を展開できません: 中身が大きすぎます"),
                             QStringLiteral("Could not expand “{0}”: its contents are too large"),
                             archiveName);
    case ExpansionFailure::NotWritable:
        break;
    }
    return localizedText(QStringLiteral("“{0}”を展開できません: ファイルを書き込めません"),
                         QStringLiteral("Could not expand “{0}”: a file could not be written"),
                         archiveName);
}

} // namespace

ExpansionOutcome extractZipArchive(Platform::FileSystem &fileSystem, const QString &archivePath)
{
    if (!Library::load())
        return failed(ExpansionFailure::Unavailable,
                      QStringLiteral("Archives cannot be read on this computer"), ENOSYS);
    const QString path = UrlPath::standardized(archivePath);
    const QString folder = UrlPath::parentFolder(path).value_or(QStringLiteral("/"));
    const int fd = fileSystem.openRegularFile(path);
    if (fd < 0)
        return failed(ExpansionFailure::Unreadable, QStringLiteral("Could not open the archive"),
                      -fd);
    struct Closer
    {
        int fd;
        ~Closer() { Platform::closeFile(fd); }
    } closer{fd};
    auto budget = budgetFor(fileSystem, fd, folder);
    if (auto *refused = std::get_if<ExpansionOutcome>(&budget))
        return std::move(*refused);
    const ReaderPointer reader = openReader(fd);
    if (!reader)
        return failed(ExpansionFailure::Damaged, QStringLiteral("Not an archive"), EILSEQ);
    const QString name = nameWithoutExtension(path.section(QLatin1Char('/'), -1));
    Result<PartialItem> partial =
        PartialItem::create(fileSystem, folder, name, PartialItem::Kind::Folder);
    if (!partial)
        return failed(failureOfDiskError(partial.error().code), partial.error().message,
                      partial.error().code);
    Expander expander(fileSystem, reader.get(), partial->path(), std::get<ExpansionBudget>(budget));
    if (!expander.run())
        return {std::nullopt, expander.stop().failure, expander.stop().error};
    const Result<QString> published = partial->publish();
    if (!published)
        return failed(failureOfDiskError(published.error().code), published.error().message,
                      published.error().code);
    return {Expansion{*published, expander.leftOutLinks(), expander.shortenedNames()}, {}, {}};
}

QString expansionNotice(const QString &archiveName, const ExpansionOutcome &outcome)
{
    if (!outcome)
        return failureNotice(archiveName, outcome.failure);
    QStringList notes;
    if (outcome.expansion->leftOutLinks > 0)
        notes.append(
            localizedText(QStringLiteral("フォルダの外を指すリンク {0} 個は作成しませんでした。"),
                          QStringLiteral("Links left out as they pointed outside the folder: {0}."),
                          outcome.expansion->leftOutLinks));
    if (outcome.expansion->shortenedNames > 0)
        notes.append(
            localizedText(QStringLiteral("ディスクに収まらない長い名前 {0} 個を短くしました。"),
                          QStringLiteral("Names shortened to fit the disk: {0}."),
                          outcome.expansion->shortenedNames));
    if (notes.isEmpty())
        return {};
    notes.prepend(localizedText(QStringLiteral("“{0}”を展開しました。"),
                                QStringLiteral("Expanded “{0}”."), archiveName));
    return notes.join(QLatin1Char(' '));
}

QString severalItemsArchiveName()
{
    return localizedText(QStringLiteral("アーカイブ.zip"), QStringLiteral("Archive.zip"));
}

} // namespace Core::Archives
