#include "core/archives.h"

#include "core/file_ops.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"
#include "core/terminal_text.h"
#include "core/url_path.h"

#include "archive_expander.h"
#include "archive_library.h"
#include "partial_item.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <algorithm>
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

// The formats people send each other (or, for `Formats::Raw`, the archive's bytes
// decompressed as one stream). Not every format: some (mtree) read other files of this
// machine by the names they hold.
enum class Formats : quint8
{
    Archives,
    Raw
};

ReaderPointer openReader(int fd, Formats formats = Formats::Archives)
{
    ReaderPointer reader(library().archive_read_new());
    if (formats == Formats::Raw) {
        library().archive_read_support_format_raw(reader.get());
    } else {
        library().archive_read_support_format_zip(reader.get());
        library().archive_read_support_format_tar(reader.get());
        library().archive_read_support_format_gnutar(reader.get());
        library().archive_read_support_format_7zip(reader.get());
    }
    library().archive_read_support_filter_gzip(reader.get());
    library().archive_read_support_filter_bzip2(reader.get());
    library().archive_read_support_filter_xz(reader.get());
    library().archive_read_support_filter_zstd(reader.get());
    if (library().archive_read_open_fd(reader.get(), fd, readBlockSize) != ARCHIVE_OK)
        return nullptr;
    return reader;
}

// The most of a tar archive's tail that is read for members after its end marker.
// Archivers pad the end to their block size, 10 KiB by default, a few MiB at most.
constexpr qint64 tarTailExamined = qint64(16) << 20;

// Whether anything but the zeros that pad a tar archive follows its end marker, `end`
// bytes into the decompressed archive. A tar hard link may carry its file's data, which
// libarchive then reads as headers (as other tar readers do); when that file is itself a
// tar archive, its members come as the outer archive's and its end marker ends the
// reading, and every member after the link would be lost without a word. Its tail tells.
bool tarTailHoldsMembers(Platform::FileSystem &fileSystem, int fd, qint64 end)
{
    if (!fileSystem.seekFile(fd, 0, SEEK_SET))
        return true;
    const ReaderPointer raw = openReader(fd, Formats::Raw);
    archive_entry *entry = nullptr;
    if (!raw || library().archive_read_next_header(raw.get(), &entry) != ARCHIVE_OK)
        return true;
    for (;;) {
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = library().archive_read_data_block(raw.get(), &block, &size, &offset);
        if (status == ARCHIVE_EOF || offset >= end + tarTailExamined)
            return false;
        if (status != ARCHIVE_OK)
            return true;
        const auto *bytes = static_cast<const char *>(block);
        for (qint64 at = std::max<qint64>(end - offset, 0); at < qint64(size); ++at)
            if (bytes[at] != 0)
                return true;
    }
}

// What the central directory at the end of a ZIP archive tells, read without expanding
// anything.
struct ZipDirectory
{
    // The directory is there and whole. The members are read from the start of the file,
    // each after the one before, and a ZIP archive cut anywhere after its last member
    // reads like a whole one: only its missing directory tells.
    bool whole = false;
    // The sum of the sizes the archive declares for its files, and what its entries cost
    // the disk besides; none for other formats, whose sizes are known only by reading
    // them whole, and for an archive that leaves a size out.
    std::optional<qint64> declaredSize;
};

ZipDirectory readZipDirectory(int fd)
{
    ReaderPointer reader(library().archive_read_new());
    library().archive_read_support_format_zip_seekable(reader.get());
    if (library().archive_read_open_fd(reader.get(), fd, readBlockSize) != ARCHIVE_OK)
        return {};
    std::optional<qint64> total = 0;
    for (;;) {
        archive_entry *entry = nullptr;
        const int status = library().archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return {true, total};
        if (status < ARCHIVE_WARN)
            return {};
        if (!total)
            continue;
        total = saturatingSum(*total, entryDiskCost);
        if (library().archive_entry_filetype(entry) != AE_IFREG)
            continue;
        if (!library().archive_entry_size_is_set(entry))
            total.reset();
        else
            total = saturatingSum(*total, std::max<qint64>(library().archive_entry_size(entry), 0));
    }
}

ExpansionOutcome failed(ExpansionFailure failure, const QString &message, int code)
{
    return {std::nullopt, failure, {message, code}, {}};
}

// What the expansion may write: known before anything is written.
std::variant<ExpansionBudget, ExpansionOutcome> budgetFor(Platform::FileSystem &fileSystem, int fd,
                                                          const QString &folder,
                                                          const ZipDirectory &directory)
{
    const Platform::Result<Platform::OpenFileStatus> archiveStatus =
        fileSystem.statusOfOpenFile(fd);
    if (!archiveStatus)
        return failed(ExpansionFailure::Unreadable, QStringLiteral("Could not read the archive"),
                      archiveStatus.error().code);
    // A disk that does not tell its free space bounds the expansion when it runs full.
    const qint64 free = fileSystem.freeSpace(folder).value_or(std::numeric_limits<qint64>::max());
    ExpansionBudget budget(archiveStatus->size, free);
    if (const std::optional<qint64> declared = directory.declaredSize)
        if (const std::optional<ExpansionFailure> refusal = budget.refusal(*declared))
            return failed(*refusal, QStringLiteral("The contents exceed the space for them"), 0);
    return budget;
}

// A member's name as the archive gives it, shown inside a sentence: a control
// character (a line end that would fake a line of its own) shows as a replacement
// character, and the name keeps its own direction.
QString shownName(const QString &name)
{
    QString shown = name;
    for (QChar &c : shown)
        if (TerminalText::isControlCharacter(c))
            c = QChar::ReplacementCharacter;
    return shown.contains(QLatin1Char('/')) ? isolatedPath(shown) : isolatedText(shown);
}

QString failureNotice(const QString &archiveName, const ExpansionOutcome &outcome)
{
    switch (outcome.failure) {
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
    if (!outcome.member.isEmpty())
        return localizedText(QStringLiteral("“{0}”を展開できません: “{1}”を書き込めませんでした"),
                             QStringLiteral("Could not expand “{0}”: “{1}” could not be written"),
                             archiveName, shownName(outcome.member));
    return localizedText(QStringLiteral("“{0}”を展開できません: ファイルを書き込めません"),
                         QStringLiteral("Could not expand “{0}”: a file could not be written"),
                         archiveName);
}

// The first few names, each quoted, and how many more there are.
QString memberList(const MemberNames &members)
{
    QStringList quoted;
    for (const QString &name : members.first)
        quoted.append(localizedText(QStringLiteral("「{0}」"), QStringLiteral("quoted-name|“{0}”"),
                                    shownName(name)));
    const QString list =
        quoted.join(localizedText(QStringLiteral("、"), QStringLiteral("list-separator|, ")));
    const int more = members.count - int(members.first.size());
    if (more <= 0)
        return list;
    return localizedCount(QStringLiteral("{1} ほか {0} 個"), QStringLiteral("{1} and {0} more"),
                          QStringLiteral("{1} and {0} more"), more, list);
}

QString leftOutNote(LeftOut why, const QString &members)
{
    switch (why) {
    case LeftOut::PathOutside:
        return localizedText(
            QStringLiteral("フォルダの外を指すパスの項目は作成しませんでした: {0}。"),
            QStringLiteral("Left out as their paths lead outside the folder: {0}."), members);
    case LeftOut::LinkOutside:
        return localizedText(
            QStringLiteral("フォルダの外を指すリンクは作成しませんでした: {0}。"),
            QStringLiteral("Links left out as they point outside the folder: {0}."), members);
    case LeftOut::LinkTaken:
        return localizedText(
            QStringLiteral("後の項目が同じ場所に書き込まれたため作成しなかったリンク: {0}。"),
            QStringLiteral("Links left out as later members were written in their place: {0}."),
            members);
    case LeftOut::LinkTooLong:
        return localizedText(
            QStringLiteral("リンク先がシステムの上限より長いため作成しなかったリンク: {0}。"),
            QStringLiteral("Links left out as their targets are too long for the system: {0}."),
            members);
    case LeftOut::NameTaken:
        return localizedText(
            QStringLiteral(
                "先に種類の違う項目が同じ名前で書き込まれたため作成しませんでした: {0}。"),
            QStringLiteral("Left out as an earlier member of another kind has their name: {0}."),
            members);
    case LeftOut::OtherKind:
        return localizedText(
            QStringLiteral(
                "ファイル・フォルダ・リンクのどれでもない項目は作成しませんでした: {0}。"),
            QStringLiteral("Left out as they are not files, folders or links: {0}."), members);
    case LeftOut::HardLink:
        return localizedText(
            QStringLiteral(
                "リンク先がリンクか作成しなかった項目のため、作成しなかったハードリンク: {0}。"),
            QStringLiteral(
                "Hard links left out as what they link to is a link or was left out: {0}."),
            members);
    case LeftOut::Metadata:
        break;
    }
    return localizedText(
        QStringLiteral("別のシステムのメタデータと見なして作成しませんでした: {0}。"),
        QStringLiteral("Left out as they look like another system's metadata: {0}."), members);
}

} // namespace

ExpansionOutcome extractZipArchive(Platform::FileSystem &fileSystem, const QString &archivePath)
{
    if (!Library::load())
        return failed(ExpansionFailure::Unavailable,
                      QStringLiteral("Archives cannot be read on this computer"), ENOSYS);
    const QString path = UrlPath::standardized(archivePath);
    const QString folder = UrlPath::parentFolder(path).value_or(QStringLiteral("/"));
    const Platform::Result<int> opened = fileSystem.openRegularFile(path);
    if (!opened)
        return failed(ExpansionFailure::Unreadable, QStringLiteral("Could not open the archive"),
                      opened.error().code);
    const int fd = *opened;
    struct Closer
    {
        Platform::FileSystem &fileSystem;
        int fd;
        ~Closer() { (void)fileSystem.closeFile(fd); }
    } closer{fileSystem, fd};
    const ZipDirectory directory = readZipDirectory(fd);
    if (const Platform::Result<qint64> start = fileSystem.seekFile(fd, 0, SEEK_SET); !start)
        return failed(ExpansionFailure::Unreadable, QStringLiteral("Could not read the archive"),
                      start.error().code);
    auto budget = budgetFor(fileSystem, fd, folder, directory);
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
        return {std::nullopt, expander.stop().failure, expander.stop().error,
                expander.stop().member};
    if ((library().archive_format(reader.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP &&
        !directory.whole)
        return failed(ExpansionFailure::Damaged,
                      QStringLiteral("The archive's central directory is missing or cut off"),
                      EILSEQ);
    if ((library().archive_format(reader.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR &&
        expander.metHardLink() &&
        tarTailHoldsMembers(fileSystem, fd, library().archive_filter_bytes(reader.get(), 0)))
        return failed(ExpansionFailure::Damaged,
                      QStringLiteral("Members follow the archive's end marker"), EILSEQ);
    const Result<QString> published = partial->publish();
    if (!published)
        return failed(failureOfDiskError(published.error().code), published.error().message,
                      published.error().code);
    return {
        Expansion{*published, expander.leftOut(), expander.replaced(), expander.shortenedNames()},
        {},
        {},
        {}};
}

QString expansionNotice(const QString &archiveName, const ExpansionOutcome &outcome)
{
    if (!outcome)
        return failureNotice(archiveName, outcome);
    const Expansion &expansion = *outcome.expansion;
    QStringList notes;
    for (auto group = expansion.leftOut.cbegin(); group != expansion.leftOut.cend(); ++group)
        notes.append(leftOutNote(group.key(), memberList(*group)));
    if (expansion.replaced.count > 0)
        notes.append(
            localizedText(QStringLiteral("二度入っていた名前は後のほうを残しました: {0}。"),
                          QStringLiteral("Names that came twice keep the later member: {0}."),
                          memberList(expansion.replaced)));
    if (expansion.shortenedNames > 0)
        notes.append(localizedText(
            QStringLiteral("ディスクに収まらない長い名前 {0} 個を短くしました。"),
            QStringLiteral("Names shortened to fit the disk: {0}."), expansion.shortenedNames));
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
