#include "archive_expander.h"

#include "archive_entry_names.h"
#include "archive_library.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"

#include <QByteArrayList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>

namespace Core::Archives {

namespace {

constexpr qint64 plausibleWithoutRatio = qint64(100) << 20;
constexpr qint64 plausibleRatio = 1000;

// No owners (the user owns what they expand), no set-id bits (ARCHIVE_EXTRACT_PERM is
// left out for that), never over an existing entry, never through a link, never ".." or
// an absolute path.
constexpr int extractFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_NO_OVERWRITE |
                             ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

bool isKeptType(mode_t type)
{
    return type == AE_IFREG || type == AE_IFDIR || type == AE_IFLNK;
}

// Errors after which a file on the disk is not what the archive holds.
bool losesData(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EIO || error == EFBIG;
}

bool isMacOsFolder(const QByteArray &name)
{
    return name == "__MACOSX" || name.startsWith("__MACOSX/");
}

// The name that "dir/._x" goes with: "dir/x".
QByteArray partnerOfMetadata(const QByteArray &name)
{
    QByteArrayList parts = name.split('/');
    for (QByteArray &part : parts)
        if (part.startsWith("._"))
            part.remove(0, 2);
    return parts.join('/');
}

QString libraryMessage(archive *handle)
{
    const char *message = library().archive_error_string(handle);
    return message ? QString::fromLocal8Bit(message) : QString();
}

} // namespace

ExpansionBudget::ExpansionBudget(qint64 archiveSize, qint64 freeSpace)
    : m_plausible(std::max(plausibleWithoutRatio,
                           archiveSize > std::numeric_limits<qint64>::max() / plausibleRatio
                               ? std::numeric_limits<qint64>::max()
                               : archiveSize * plausibleRatio)),
      m_free(freeSpace)
{
}

// More than is plausible is told before a lack of space: the disk is not what is wrong.
std::optional<ExpansionFailure> ExpansionBudget::refusal(qint64 bytes) const
{
    if (bytes > m_plausible)
        return ExpansionFailure::TooLarge;
    if (bytes > m_free)
        return ExpansionFailure::NoSpace;
    return std::nullopt;
}

std::optional<ExpansionFailure> ExpansionBudget::spend(qint64 bytes)
{
    m_spent = saturatingSum(m_spent, bytes);
    if (saturatingSum(m_spent, m_passed) > m_plausible)
        return ExpansionFailure::TooLarge;
    return refusal(m_spent);
}

std::optional<ExpansionFailure> ExpansionBudget::pass(qint64 bytes)
{
    m_passed = saturatingSum(m_passed, bytes);
    if (saturatingSum(m_spent, m_passed) > m_plausible)
        return ExpansionFailure::TooLarge;
    return std::nullopt;
}

// A file-size limit (EFBIG) is the disk refusing a member, not contents too large for
// any real archive.
ExpansionFailure failureOfDiskError(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return ExpansionFailure::NoSpace;
    return ExpansionFailure::NotWritable;
}

void MemberNames::add(const QString &name)
{
    if (count++ < namedAtMost)
        first.append(name);
}

void Expander::DiskDeleter::operator()(archive *disk) const
{
    library().archive_write_free(disk);
}

Expander::Expander(Platform::FileSystem &fileSystem, archive *reader, const QString &folder,
                   ExpansionBudget budget)
    : m_fileSystem(fileSystem), m_reader(reader), m_disk(library().archive_write_disk_new()),
      m_into(Platform::PathCodec::encode(folder)), m_budget(budget)
{
    library().archive_write_disk_set_options(m_disk.get(), extractFlags);
}

Expander::~Expander() = default;

bool Expander::run()
{
    bool entryRead = false;
    bool afterHardLink = false;
    for (;;) {
        archive_entry *entry = nullptr;
        // The data of the member before are read to their end here, never skipped by
        // the library: skipping decompresses as much as reading does, uncounted.
        if (entryRead && !readToEndOfMember())
            return false;
        m_member.clear();
        std::optional<qint64> tarMemberEnd;
        if (entryRead && isTar())
            tarMemberEnd = library().archive_filter_bytes(m_reader, 0);
        int status = library().archive_read_next_header(m_reader, &entry);
        // A hard link of a ustar archive may carry its file's data, where libarchive
        // (like other tar readers) expects none: it reads their blocks as damaged headers,
        // one at a time, and the next member follows them. Anywhere else a damaged header
        // damages the archive.
        while (status == ARCHIVE_RETRY && afterHardLink && isTar())
            status = library().archive_read_next_header(m_reader, &entry);
        if (status == ARCHIVE_EOF) {
            // Nothing read past the last member: its end marker is missing.
            if (tarMemberEnd && library().archive_filter_bytes(m_reader, 0) == *tarMemberEnd)
                return fail(ExpansionFailure::Damaged, QStringLiteral("The archive ends early"),
                            EILSEQ);
            break;
        }
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return fail(ExpansionFailure::Damaged, libraryMessage(m_reader), EILSEQ);
        entryRead = true;
        afterHardLink = library().archive_entry_hardlink(entry) != nullptr;
        m_metHardLink = m_metHardLink || afterHardLink;
        if (!extractEntry(entry))
            return false;
    }
    if (!makeLinks())
        return false;
    countLoneMetadata();
    if (library().archive_write_close(m_disk.get()) != ARCHIVE_OK)
        return failWriting(QStringLiteral("Could not finish the expanded folder"));
    return true;
}

// Whether the archive being read is one of the tar formats (ustar, pax, GNU).
bool Expander::isTar() const
{
    return (library().archive_format(m_reader) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
}

// The data of the member read last, read to their end and counted as decompressed (they
// were not read when the member was left out). Then, in a tar archive, the position is
// where the member's data end: a tar archive ends in blocks of zeros, which libarchive
// reads past without a word, and one cut between two members ends without them, also
// without a word, so the end marker must follow there or members are missing in silence.
bool Expander::readToEndOfMember()
{
    for (;;) {
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = library().archive_read_data_block(m_reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return true;
        if (status != ARCHIVE_OK)
            return fail(ExpansionFailure::Damaged, libraryMessage(m_reader), EILSEQ);
        if (!pass(qint64(size)))
            return false;
    }
}

// An entry left out here has its data read, unwritten, before the next header.
bool Expander::extractEntry(archive_entry *entry)
{
    const char *raw = library().archive_entry_pathname(entry);
    m_member = raw ? QByteArray(raw) : QByteArray();
    const std::optional<QByteArray> name = keptName(entry);
    if (!name)
        return true;
    const mode_t type = library().archive_entry_filetype(entry);
    if (type == AE_IFLNK)
        return extractLink(entry, *name);
    if (!pointHardLink(entry, *name))
        return true;
    switch (placeOf(*name, type == AE_IFDIR)) {
    case Place::Taken:
        leaveOut(LeftOut::NameTaken, m_member);
        return true;
    case Place::FileAgain:
        m_replaced.add(Platform::PathCodec::decode(m_member));
        if (!removeWritten(*name))
            return false;
        break;
    case Place::Free:
    case Place::FolderAgain:
        break;
    }
    mode_t permissions = library().archive_entry_perm(entry) & 0777;
    // A folder the user could not write into could not be filled.
    if (type == AE_IFDIR)
        permissions |= 0700;
    library().archive_entry_set_perm(entry, permissions);
    return writeEntry(entry, *name);
}

// The entry's name below the folder, fitted to the disk; none for an entry left out
// for its name or its kind.
std::optional<QByteArray> Expander::keptName(archive_entry *entry)
{
    const EntryName entryName = safeEntryName(library().archive_entry_pathname(entry));
    switch (entryName.place) {
    case EntryPlace::Itself:
        return std::nullopt;
    case EntryPlace::Outside:
        leaveOut(LeftOut::PathOutside, m_member);
        return std::nullopt;
    case EntryPlace::Metadata:
        if (!isMacOsFolder(entryName.name))
            m_metadata.insert(fitted(partnerOfMetadata(entryName.name), false), m_member);
        return std::nullopt;
    case EntryPlace::Inside:
        break;
    }
    // A hard link of a tar archive comes without a type of its own.
    if (!isKeptType(library().archive_entry_filetype(entry)) &&
        !library().archive_entry_hardlink(entry)) {
        leaveOut(LeftOut::OtherKind, m_member);
        return std::nullopt;
    }
    return fitted(entryName.name, true);
}

// A hard link points at its target's place in the new folder; false when it is left
// out instead.
bool Expander::pointHardLink(archive_entry *entry, const QByteArray &name)
{
    const char *hardLink = library().archive_entry_hardlink(entry);
    if (!hardLink)
        return true;
    const std::optional<QByteArray> target = hardLinkTarget(hardLink);
    if (!target || *target == name) {
        leaveOut(LeftOut::HardLink, m_member);
        return false;
    }
    library().archive_entry_copy_hardlink(entry, QByteArray(m_into + '/' + *target).constData());
    return true;
}

// Links wait for the end; a later link of a name replaces the earlier, and a link that
// comes after a file or folder of its name will find its place taken.
bool Expander::extractLink(archive_entry *entry, const QByteArray &name)
{
    const char *target = library().archive_entry_symlink(entry);
    if (m_links.add(name, target ? QByteArray(target) : QByteArray()))
        m_replaced.add(Platform::PathCodec::decode(m_member));
    m_linkNames.insert(name, m_member);
    return true;
}

// A hard link to a link is left out, as the link is made only at the end; one to an
// entry that was left out goes with it.
std::optional<QByteArray> Expander::hardLinkTarget(const char *target)
{
    const EntryName safe = safeEntryName(target);
    if (safe.place != EntryPlace::Inside)
        return std::nullopt;
    const QByteArray name = fitted(safe.name, false);
    if (m_links.contains(name) || m_written.kind(name) != WrittenNames::Kind::File)
        return std::nullopt;
    return name;
}

Expander::Place Expander::placeOf(const QByteArray &name, bool folder) const
{
    const WrittenNames::Way way = m_written.way(name);
    if (way.belowAFile)
        return Place::Taken;
    if (way.kind == WrittenNames::Kind::Missing)
        return Place::Free;
    if ((way.kind == WrittenNames::Kind::Folder) != folder)
        return Place::Taken;
    return folder ? Place::FolderAgain : Place::FileAgain;
}

// The earlier file of a name goes, so that the later one can take its place. The new
// folder holds no link yet, so the path leads to nothing outside it.
// The folder `name` lies in, opened a part at a time from the new folder: a member
// thousands of folders deep has a path longer than the system takes at once. The folders
// on the way are the expansion's own, never links.
Platform::Result<Platform::Directory> Expander::openFolderOf(const QByteArray &name)
{
    Platform::Result<Platform::Directory> folder =
        m_fileSystem.openDirectory(Platform::PathCodec::decode(m_into));
    qsizetype start = 0;
    for (qsizetype slash = name.indexOf('/'); folder && slash >= 0;
         start = slash + 1, slash = name.indexOf('/', start))
        folder = m_fileSystem.openDirectoryAt(*folder, name.sliced(start, slash - start));
    return folder;
}

bool Expander::removeWritten(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const Platform::Result<Platform::Directory> directory = openFolderOf(name);
    int error = errorCode(directory);
    if (directory)
        error = errorCode(
            m_fileSystem.removeAt(*directory, name.mid(slash + 1), Platform::EntryKind::File));
    if (error == 0)
        return true;
    return fail(failureOfDiskError(error), QStringLiteral("Could not replace a file"), error);
}

// Each folder above `name` that writing it makes takes its block of the disk too, as
// the archive does not name them before it. (A link counts those it shares with another
// link twice.)
bool Expander::writeEntry(archive_entry *entry, const QByteArray &name)
{
    if (!spend(entryDiskCost * (1 + m_written.way(name).newFoldersAbove)))
        return false;
    library().archive_entry_copy_pathname(entry, QByteArray(m_into + '/' + name).constData());
    if (library().archive_write_header(m_disk.get(), entry) < ARCHIVE_WARN) {
        // Refusals of the writer's own rules (through a link, "..") come without a
        // system error: the entry is left out. The system's refusals fail it.
        if (library().archive_errno(m_disk.get()) <= 0) {
            leaveOut(LeftOut::PathOutside, m_member);
            return true;
        }
        return failWriting(QStringLiteral("Could not create an entry"));
    }
    m_written.remember(name, library().archive_entry_filetype(entry) == AE_IFDIR);
    if (library().archive_entry_filetype(entry) == AE_IFREG && !copyData(entry))
        return false;
    return finishEntry();
}

// A member whose data fail their check, or end before their declared size, is damaged:
// the writer would fill the rest with zeros.
bool Expander::copyData(archive_entry *entry)
{
    la_int64_t end = 0;
    for (;;) {
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = library().archive_read_data_block(m_reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) {
            end = std::max(end, offset);
            break;
        }
        if (status != ARCHIVE_OK)
            return fail(ExpansionFailure::Damaged, libraryMessage(m_reader), EILSEQ);
        if (!spend(qint64(size)))
            return false;
        if (library().archive_write_data_block(m_disk.get(), block, size, offset) != ARCHIVE_OK)
            return failWriting(QStringLiteral("Could not write a file"));
        end = std::max(end, la_int64_t(offset + la_int64_t(size)));
    }
    if (library().archive_entry_size_is_set(entry) && end < library().archive_entry_size(entry))
        return fail(ExpansionFailure::Damaged, QStringLiteral("A member ends early"), EILSEQ);
    return true;
}

// A warning here is a time or permission the disk does not keep, unless it tells of
// lost data.
bool Expander::finishEntry()
{
    const int status = library().archive_write_finish_entry(m_disk.get());
    if (status == ARCHIVE_OK ||
        (status == ARCHIVE_WARN && !losesData(library().archive_errno(m_disk.get()))))
        return true;
    return failWriting(QStringLiteral("Could not finish a file"));
}

bool Expander::makeLinks()
{
    // A link whose place a file or folder took (a later member written through it, or
    // one of its name) cannot be made, nor one whose path leads through a file, like
    // any other member of such a path, nor one whose target the system cannot hold.
    for (const QByteArray &path : m_links.paths()) {
        if (!m_links.contains(path))
            continue;
        const QString onDisk = Platform::PathCodec::decode(QByteArray(m_into + '/' + path));
        if (m_fileSystem.status(onDisk, Platform::Links::DontFollow)) {
            m_links.remove(path);
            leaveOut(LeftOut::LinkTaken, m_linkNames.value(path));
        } else if (m_written.way(path).belowAFile) {
            m_links.remove(path);
            leaveOut(LeftOut::NameTaken, m_linkNames.value(path));
        } else if (m_links.target(path).size() >= PATH_MAX) {
            // The system holds no link of such a target: it could never be made.
            m_links.remove(path);
            leaveOut(LeftOut::LinkTooLong, m_linkNames.value(path));
        }
    }
    for (const QByteArray &path : m_links.paths()) {
        if (!m_links.contains(path))
            continue;
        m_member = m_linkNames.value(path);
        if (m_links.leadsOutside(path)) {
            leaveOut(LeftOut::LinkOutside, m_member);
            continue;
        }
        if (!spend(entryDiskCost * (1 + m_written.way(path).newFoldersAbove)))
            return false;
        archive_entry *entry = library().archive_entry_new();
        library().archive_entry_copy_pathname(entry, QByteArray(m_into + '/' + path).constData());
        library().archive_entry_set_filetype(entry, AE_IFLNK);
        library().archive_entry_set_perm(entry, 0777);
        library().archive_entry_copy_symlink(entry, m_links.target(path).constData());
        const int header = library().archive_write_header(m_disk.get(), entry);
        library().archive_entry_free(entry);
        if (header < ARCHIVE_WARN) {
            if (library().archive_errno(m_disk.get()) > 0)
                return failWriting(QStringLiteral("Could not create a link"));
            leaveOut(LeftOut::LinkOutside, m_member);
            continue;
        }
        if (!finishEntry())
            return false;
    }
    m_member.clear();
    return true;
}

// "._x" goes with "x": alone, it may be a file of the user's that only looks like it.
void Expander::countLoneMetadata()
{
    for (auto it = m_metadata.cbegin(); it != m_metadata.cend(); ++it)
        if (!m_written.contains(it.key()) && !m_links.contains(it.key()))
            leaveOut(LeftOut::Metadata, it.value());
}

bool Expander::spend(qint64 bytes)
{
    if (const std::optional<ExpansionFailure> refusal = m_budget.spend(bytes))
        return fail(*refusal, QStringLiteral("The contents exceed the space for them"), 0);
    return true;
}

bool Expander::pass(qint64 bytes)
{
    if (const std::optional<ExpansionFailure> refusal = m_budget.pass(bytes))
        return fail(*refusal, QStringLiteral("The contents exceed the space for them"), 0);
    return true;
}

QByteArray Expander::fitted(const QByteArray &name, bool counted)
{
    FittedName fit = fitToDisk(name);
    if (fit.shortened && counted)
        ++m_shortenedNames;
    return std::move(fit.name);
}

void Expander::leaveOut(LeftOut why, const QByteArray &rawName)
{
    m_leftOut[why].add(Platform::PathCodec::decode(rawName));
}

bool Expander::fail(ExpansionFailure failure, const QString &message, int code)
{
    m_stop = {failure, {message, code}, Platform::PathCodec::decode(m_member)};
    return false;
}

bool Expander::failWriting(const QString &what)
{
    const int error = library().archive_errno(m_disk.get());
    // The writer reports more data than the entry declared with no system error.
    const ExpansionFailure failure =
        error > 0 ? failureOfDiskError(error) : ExpansionFailure::Damaged;
    return fail(failure, what + QStringLiteral(": ") + libraryMessage(m_disk.get()),
                std::max(error, 0));
}

} // namespace Core::Archives
