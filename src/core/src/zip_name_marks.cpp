/*
 * Clears the UTF-8 name flag from every ZIP entry whose name fails the UTF-8 check. It reads
 * through readFd and patches the two flag bytes in place through writeFd, both in the central
 * directory record and in the entry's local header. The central directory is located from the end
 * records, read whole, and walked entry by entry; a local header's offset may come from its ZIP64
 * extra field. Any layout that does not match gives the same "Could not finish the archive"
 * failure with EIO, while a failed write passes on its own error code.
 */
#include "zip_name_marks.h"

#include "core/utf8_check.h"

#include "platform/file_system.h"

#include <QByteArray>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace Core::Archives {

namespace {

constexpr quint32 localHeaderSignature = 0x04034b50;
constexpr quint32 centralHeaderSignature = 0x02014b50;
constexpr quint32 endSignature = 0x06054b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint32 zip64EndSignature = 0x06064b50;
constexpr qsizetype endSize = 22;
constexpr qsizetype zip64LocatorSize = 20;
constexpr qsizetype zip64EndSize = 56;
constexpr qsizetype centralHeaderSize = 46;
constexpr quint16 utf8NameFlag = 0x0800;
constexpr quint16 zip64ExtraId = 0x0001;
constexpr quint32 saturated32 = 0xffffffff;

// Reads `size` bytes from `at` as an unsigned little-endian number, starting from the last byte;
// the bytes 01 02 give 0x0201. The caller keeps `at + size` within `bytes`.
quint64 little(const QByteArray &bytes, qsizetype at, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// libarchive's own output is not what it should be: nothing to mend there.
Unexpected unexpectedLayout()
{
    return fail(QStringLiteral("Could not finish the archive"), EIO);
}

// Fails unless the seek lands exactly on `offset` and the read returns all `size` bytes. The
// value_or(-1) turns a failed seek into a mismatch.
std::optional<QByteArray> readAt(Platform::FileSystem &fileSystem, int fd, qint64 offset,
                                 qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    if (fileSystem.seekFile(fd, offset, SEEK_SET).value_or(-1) != offset)
        return std::nullopt;
    const Platform::Result<qint64> got = fileSystem.readFull(fd, bytes.data(), size);
    if (!got || *got != size)
        return std::nullopt;
    return bytes;
}

// Byte offset of the first central header from the start of the file, and the directory's total
// length.
struct CentralDirectory
{
    qint64 offset = 0;
    qint64 size = 0;
};

// Where the central directory lies, from the end records libarchive writes: no comment,
// and a ZIP64 end record before them when the archive needs one.
std::optional<CentralDirectory> centralDirectory(Platform::FileSystem &fileSystem, int fd)
{
    const auto readAt = [&fileSystem, fd](qint64 offset, qsizetype size) {
        return Archives::readAt(fileSystem, fd, offset, size);
    };
    const Platform::Result<Platform::OpenFileStatus> opened = fileSystem.statusOfOpenFile(fd);
    if (!opened || opened->size < endSize)
        return std::nullopt;
    const Platform::OpenFileStatus &status = *opened;
    const std::optional<QByteArray> end = readAt(status.size - endSize, endSize);
    if (!end || little(*end, 0, 4) != endSignature)
        return std::nullopt;
    // The 32-bit fields of the end record: the directory offset at 16 and its size at 12.
    CentralDirectory directory{qint64(little(*end, 16, 4)), qint64(little(*end, 12, 4))};
    // The ZIP64 locator, when there is one, sits right before the end record.
    if (status.size >= endSize + zip64LocatorSize) {
        const std::optional<QByteArray> locator =
            readAt(status.size - endSize - zip64LocatorSize, zip64LocatorSize);
        if (locator && little(*locator, 0, 4) == zip64LocatorSignature) {
            const auto at = qint64(little(*locator, 8, 8));
            const std::optional<QByteArray> end64 =
                at >= 0 && at < status.size ? readAt(at, zip64EndSize) : std::nullopt;
            if (!end64 || little(*end64, 0, 4) != zip64EndSignature)
                return std::nullopt;
            directory = {qint64(little(*end64, 48, 8)), qint64(little(*end64, 40, 8))};
        }
    }
    // Written as a subtraction so that a huge offset plus size cannot overflow.
    if (directory.offset < 0 || directory.size < 0 ||
        directory.size > status.size - directory.offset)
        return std::nullopt;
    return directory;
}

// The offset of the entry's own header: in its ZIP64 extra field when the 32 bits of
// the central directory do not hold it.
std::optional<qint64> localHeaderOffset(const QByteArray &directory, qsizetype at)
{
    // The 32-bit offset sits at 42; the saturated value sends the search into the extra field,
    // whose length is at 30, after the name whose length is at 28.
    const quint64 offset = little(directory, at + 42, 4);
    if (offset != saturated32)
        return qint64(offset);
    const qsizetype nameSize = qsizetype(little(directory, at + 28, 2));
    qsizetype extra = at + centralHeaderSize + nameSize;
    const qsizetype extraEnd = extra + qsizetype(little(directory, at + 30, 2));
    while (extra + 4 <= extraEnd) {
        const auto id = quint16(little(directory, extra, 2));
        const auto size = qsizetype(little(directory, extra + 2, 2));
        // A block that runs past the extra field is a broken layout.
        if (extra + 4 + size > extraEnd)
            return std::nullopt;
        if (id == zip64ExtraId) {
            // The sizes come first, each only when its 32-bit field is saturated.
            qsizetype field = extra + 4;
            // For example, when both size fields are saturated, the offset is read 16 bytes into
            // the block's data.
            if (little(directory, at + 24, 4) == saturated32)
                field += 8;
            if (little(directory, at + 20, 4) == saturated32)
                field += 8;
            if (field + 8 > extra + 4 + size)
                return std::nullopt;
            return qint64(little(directory, field, 8));
        }
        extra += 4 + size;
    }
    // A saturated offset with no ZIP64 block leaves no place to patch.
    return std::nullopt;
}

QByteArray flagBytes(quint16 flags)
{
    return QByteArray{char(flags & 0xff), char(flags >> 8)};
}

} // namespace

Result<void> unmarkNonUtf8Names(Platform::FileSystem &fileSystem, int readFd, int writeFd)
{
    const std::optional<CentralDirectory> where = centralDirectory(fileSystem, readFd);
    if (!where)
        return unexpectedLayout();
    const std::optional<QByteArray> directory =
        readAt(fileSystem, readFd, where->offset, where->size);
    if (!directory)
        return unexpectedLayout();
    // Stops once fewer bytes than one header remain.
    for (qsizetype at = 0; at + centralHeaderSize <= directory->size();) {
        if (little(*directory, at, 4) != centralHeaderSignature)
            return unexpectedLayout();
        const auto flags = quint16(little(*directory, at + 8, 2));
        const auto nameSize = qsizetype(little(*directory, at + 28, 2));
        // The next header follows the name, the extra field and the comment, whose length is at
        // 32.
        const qsizetype next = at + centralHeaderSize + nameSize +
                               qsizetype(little(*directory, at + 30, 2)) +
                               qsizetype(little(*directory, at + 32, 2));
        if (next > directory->size())
            return unexpectedLayout();
        const QByteArrayView name(directory->constData() + at + centralHeaderSize, nameSize);
        // Only entries that claim UTF-8 are touched, so names without the flag stay as they are.
        if ((flags & utf8NameFlag) && !isValidUtf8(name)) {
            const std::optional<qint64> local = localHeaderOffset(*directory, at);
            // Eight bytes cover the signature and the flags at 6.
            const std::optional<QByteArray> header =
                local ? readAt(fileSystem, readFd, *local, 8) : std::nullopt;
            if (!header || little(*header, 0, 4) != localHeaderSignature)
                return unexpectedLayout();
            const QByteArray central = flagBytes(flags & ~utf8NameFlag);
            // The local flags come from the local header itself, so any bits in which it differs
            // from the central record are kept.
            const QByteArray own = flagBytes(quint16(little(*header, 6, 2)) & ~utf8NameFlag);
            // Directory offsets are relative to the directory, so the file position is its start
            // plus the entry's offset plus 8.
            if (const int error = errorCode(
                    fileSystem.writeAt(writeFd, central.constData(), 2, where->offset + at + 8)))
                return fail(QStringLiteral("Could not finish the archive"), error);
            if (const int error =
                    errorCode(fileSystem.writeAt(writeFd, own.constData(), 2, *local + 6)))
                return fail(QStringLiteral("Could not finish the archive"), error);
        }
        at = next;
    }
    return {};
}

} // namespace Core::Archives
