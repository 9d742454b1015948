#pragma once

#include <QAnyStringView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <limits>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace Platform {
class ExtendedAttributes;
class FileSystem;
} // namespace Platform

namespace Core {

struct FileSortComparator;

// The record of one entry of a folder listing: what the views list, sort, select and
// drag. An immutable value; two records of the same path are the same item (same id)
// but compare unequal as soon as any metadata differs. A record is one pointer to
// shared, never-changing fields, so listings of many thousand records copy and sort
// cheaply. Folders hold a million of them, so the records of one listing live together
// in one block that holds their fields, their names end to end and the folder path they
// share: a listing costs a few allocations, not two per entry, and the block goes when
// the last record of it goes. The path is the folder's path and the name, put together
// when asked for. A name of ASCII characters, as nearly every name is, is kept a byte a
// character. Kind texts are shared by every record of the kind; tags and unusual names
// are kept apart, only where there are any.
class FileItem
{
public:
    // A time no file has: stands for an absent date and sorts before every real one.
    static constexpr qint64 absentTime = std::numeric_limits<qint64>::min();

    // Every field, for building records from a listing or by hand in tests. Times are
    // nanoseconds since the epoch or absentTime; a size of -1 or a null kind is absent.
    // `changed` (the status change time) and `inode` tell whether the entry was touched
    // in any way since an earlier record of it; 0 when unknown.
    struct Fields
    {
        QString path;
        QString fileName;
        QString name;
        bool isDirectory = false;
        bool isPackage = false;
        bool isSymbolicLink = false;
        bool isUbiquitous = false;
        bool notDownloaded = false;
        qint64 size = -1;
        qint64 modified = absentTime;
        qint64 created = absentTime;
        QString kind;
        QStringList tagNames;
        qint64 changed = 0;
        quint64 inode = 0;
        bool statusKnown = true;

        bool operator==(const Fields &) const = default;
    };

    // What records are read through.
    struct Services
    {
        Platform::FileSystem &fileSystem;
        Platform::ExtendedAttributes &attributes;
    };

    FileItem();
    explicit FileItem(Fields fields);
    FileItem(const FileItem &other) noexcept : r(other.r) { retain(); }
    FileItem(FileItem &&other) noexcept : r(std::exchange(other.r, emptyRecord())) {}
    FileItem &operator=(const FileItem &other) noexcept
    {
        FileItem(other).swap(*this);
        return *this;
    }
    FileItem &operator=(FileItem &&other) noexcept
    {
        FileItem(std::move(other)).swap(*this);
        return *this;
    }
    ~FileItem() { release(); }
    void swap(FileItem &other) noexcept { std::swap(r, other.r); }

    // Reads the item at `path` from disk. Never fails: what cannot be read is absent.
    static FileItem fromPath(const Services &services, const QString &path);

    // The path: the folder's path and the name, put together on each call. Loops over
    // many records that only compare paths use hasSamePath.
    QString id() const { return path(); }
    QString path() const;
    bool hasSamePath(const FileItem &other) const;
    // Whether the path is `path`, compared where its parts are kept: lists of a million
    // records are searched without a path put together for each.
    bool hasPath(QStringView path) const;
    // A hash of the path, made from where its parts are kept; pathHash(path()) gives the
    // same.
    size_t pathHash() const;
    static size_t pathHash(QStringView path);
    // The file URL; a name that is not UTF-8 keeps its bytes in it.
    QUrl url() const;
    // The name for people: bytes that are not UTF-8 show as replacement characters.
    // The view is of Latin-1 text for a name of ASCII characters, else of UTF-16 text.
    QString name() const;
    QAnyStringView nameView() const;
    // The name as it is on disk (see Platform::PathCodec).
    QString fileName() const;
    QAnyStringView fileNameView() const;
    // Symbolic links answer for what they point to; isSymbolicLink tells them apart.
    bool isDirectory() const { return r->flags & IsDirectory; }
    // Linux has no bundles that list as one item, so this stays false here.
    bool isPackage() const { return r->flags & IsPackage; }
    // A folder the browser goes into, expands and drops into: a package lists as one item.
    bool isPlainFolder() const { return isDirectory() && !isPackage(); }
    bool isSymbolicLink() const { return r->flags & IsSymbolicLink; }
    bool isUbiquitous() const { return r->flags & IsUbiquitous; }
    bool notDownloaded() const { return r->flags & NotDownloaded; }
    // False for a record of a names-only listing whose status is not read yet: its size,
    // dates and the rest are absent for now, not absent on disk. Its name, kind and
    // whether it is a folder are known.
    bool statusKnown() const { return !(r->flags & StatusUnknown); }
    std::optional<qint64> size() const
    {
        return r->size >= 0 ? std::optional(r->size) : std::nullopt;
    }
    std::optional<QDateTime> modified() const { return dateOf(r->modified); }
    std::optional<QDateTime> created() const { return dateOf(r->created); }
    // The kind of a listed entry is the one its name gives, looked up in the MIME
    // database when first asked for (a listing itself never opens the database).
    std::optional<QString> kind() const;
    const QStringList &tagNames() const;
    qint64 changedForCompare() const { return r->changed; }
    quint64 inode() const { return r->inode; }
    Fields fields() const;

    // Texts for the list's columns; "--" where the value is absent, nothing where the
    // status is not read yet.
    QString kindText() const;
    QString modifiedText() const;
    QString createdText() const;

    // Sort keys: the distant past for absent dates, -1 for an absent size, "--" for an
    // absent kind.
    qint64 modifiedForSort() const { return r->modified; }
    qint64 createdForSort() const { return r->created; }
    qint64 sizeForSort() const { return r->size; }
    QString kindForSort() const { return kindText(); }

    // The same record with other tag names (the second pass of a listing adds them).
    FileItem withTagNames(const QStringList &tagNames) const;

    bool operator==(const FileItem &other) const;

    // The folders whose entries make up the listing of `folder`: the folder itself.
    static QStringList listingFolders(const QString &folder);
    // The entries of `folder` (one level), sorted by name, with their colour tags.
    // Reads the disk and never reports an error: an unreadable folder lists as empty.
    // Entries of `previous` (an earlier listing of the folder) that were not touched
    // since lend their tags, so only new and changed entries are asked for theirs. A
    // listing stopped part way by `stop` gives nothing: part of a folder is never taken
    // for the whole of it.
    static QList<FileItem> list(const Services &services, const QString &folder, bool showHidden,
                                const QList<FileItem> &previous = {}, std::stop_token stop = {});
    // The same without the tags: the part a listing cannot do without. The tags follow
    // with FileTags::readTagsInto.
    static QList<FileItem> listEntries(const Services &services, const QString &folder,
                                       bool showHidden, std::stop_token stop = {});
    // The entries of `folder` as the folder read alone tells them: names, kinds and
    // folders, with no status read but for links and entries of an unknown type (a link
    // to a folder lists as a folder), and for the first `statusRows` entries in `order`,
    // the rows a window shows first. Sorted by name as listEntries sorts, then by `order`
    // (an order that needs sizes or dates cannot be given). Quick enough to show a large
    // folder's first screen while its full listing is read. Empty where the folder read
    // tells the type of few entries: the names would cost what the full listing does.
    static QList<FileItem> listNames(Platform::FileSystem &fileSystem, const QString &folder,
                                     bool showHidden, const QList<FileSortComparator> &order,
                                     qsizetype statusRows);

    // Makes the table every listing needs once per process (the order of names in the
    // interface language), so that the first listing is as quick as the next. Safe on
    // any thread; listings wait for what is in the making.
    static void prepareListing();
    // Opens the MIME database that kinds are looked up in, which a listing never needs
    // but the first kind shown does. Safe on any thread.
    static void prepareKinds();

    // "yyyy/MM/dd HH:mm" in local time, or "--".
    static QString dateText(qint64 nanoseconds);

private:
    // The reader of a listing builds records in place, without going through Fields.
    friend class FileItemReader;

    static std::optional<QDateTime> dateOf(qint64 nanoseconds);
    // The one copy of a kind text that records share; null for an absent kind.
    static const QString *sharedKind(const QString &kind);
    // The shared kind text the name of a file, or of a folder, gives.
    static const QString *kindOfName(QStringView fileName, bool isDirectory);
    class KindLookup;
    // The record's shared kind text, null when absent.
    const QString *kindPointer() const;

    enum Flag : quint16
    {
        IsDirectory = 1,
        IsPackage = 2,
        IsSymbolicLink = 4,
        IsUbiquitous = 8,
        NotDownloaded = 16,
        NamesApart = 32, // the names are not the path's last component
        StatusUnknown = 64,
        KindFromName = 128, // else the kind is the extra's, or absent without one
        HasExtra = 256,
        WideTail = 512,      // the tail is UTF-16, else one byte a character (ASCII)
        StatusPending = 1024 // while a listing is read: the status is still to be read
    };

    // What few records have: tags, names that differ from the path's end, a kind made
    // by hand.
    struct Extra
    {
        QStringList tagNames;
        QString fileName;
        QString name;
        const QString *kind = nullptr;
    };

    struct Block;

    // The fields of one record, inside the block of its listing: 56 bytes, for a million
    // of them may be held at once. The path is the block's folder followed by the tail,
    // `tail` bytes into the block's tails (the name as on disk, for a listed entry). The
    // record is the `index`th of its block, which it finds by that (Block::of).
    struct Record
    {
        qint64 size = -1;
        qint64 modified = absentTime;
        qint64 created = absentTime;
        qint64 changed = 0;
        quint64 inode = 0;
        quint32 tail = 0;
        quint32 index = 0;
        quint16 flags = 0;
        quint8 tailLength = 0; // a name has at most 255 bytes; longer tails go apart

        Block &block() const;
        QAnyStringView tailView() const;
    };
    // The longest tail a record holds in place.
    static constexpr qsizetype maxTailLength = 0xFF;

    static const Record *emptyRecord();
    // A block of one record with these fields and `path` split after `folderLength`
    // characters.
    static FileItem single(const Record &fields, const QString &path, qsizetype folderLength,
                           std::optional<Extra> extra);
    void retain() const;
    void release() const;

    explicit FileItem(const Record *record) : r(record) {}
    // The record's extra, null when it has none.
    const Extra *extra() const;

    const Record *r;
};

size_t qHash(const FileItem &item, size_t seed = 0);

} // namespace Core

Q_DECLARE_TYPEINFO(Core::FileItem, Q_RELOCATABLE_TYPE);
