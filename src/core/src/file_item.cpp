#include "core/file_item.h"

#include "core/interface_locale.h"
#include "core/url_path.h"

#include "file_item_block.h"

#include "platform/native_memory.h"

#include <QHashFunctions>
#include <QMutex>

#include <set>
#include <type_traits>

namespace Core {

namespace {

// Kind texts are few and every record of a kind shares one, so a record keeps a
// pointer. The texts live as long as the process; a set's nodes never move.
const QString *internKind(const QString &kind)
{
    static QMutex mutex;
    static std::set<QString> kinds;
    const QMutexLocker lock(&mutex);
    return &*kinds.insert(kind).first;
}

const QStringList &noTags()
{
    static const QStringList empty;
    return empty;
}

} // namespace

const QString *FileItem::sharedKind(const QString &kind)
{
    return kind.isNull() ? nullptr : internKind(kind);
}

FileItem::Block::Block(QString folderPath, qsizetype count, qsizetype tailUnits)
    : references(int(count)), folder(std::move(folderPath))
{
    static_assert(alignof(Record) >= alignof(char16_t));
    // Below this the heap serves quicker than a mapping of its own.
    constexpr size_t mapFrom = 256 * 1024;
    const size_t recordBytes = sizeof(Record) * size_t(count);
    storageBytes = recordBytes + sizeof(char16_t) * size_t(std::max<qsizetype>(tailUnits, 1));
    void *storage = nullptr;
    if (storageBytes >= mapFrom) {
        storage = Platform::allocatePopulatedPages(storageBytes);
        mapped = storage != nullptr;
    }
    if (!mapped)
        storage = ::operator new(storageBytes);
    records = static_cast<Record *>(storage);
    tails = reinterpret_cast<char16_t *>(static_cast<char *>(storage) + recordBytes);
}

FileItem::Block::~Block()
{
    // Records and tails are plain values: nothing to destroy in them.
    static_assert(std::is_trivially_destructible_v<Record>);
    if (mapped)
        Platform::releasePages(records, storageBytes);
    else
        ::operator delete(records);
}

const FileItem::Record *FileItem::emptyRecord()
{
    static Block *const block = [] {
        auto *made = new Block(QString(), 1, 0);
        made->immortal = true;
        made->records[0] = Record{};
        made->records[0].block = made;
        return made;
    }();
    return &block->records[0];
}

void FileItem::retain() const
{
    if (!r->block->immortal)
        r->block->references.ref();
}

void FileItem::release() const
{
    // The record lives inside its block: once the block goes, it must not be read.
    Block *const block = r->block;
    if (!block->immortal && !block->references.deref())
        delete block;
}

FileItem::FileItem() : r(emptyRecord()) {}

FileItem FileItem::single(const Record &fields, const QString &path, qsizetype folderLength,
                          std::optional<Extra> extra)
{
    const QStringView tail = QStringView(path).sliced(folderLength);
    auto *block = new Block(path.left(folderLength), 1, tail.size());
    std::copy_n(tail.utf16(), tail.size(), block->tails);
    Record &record = block->records[0];
    record = fields;
    record.block = block;
    record.tail = 0;
    Q_ASSERT(tail.size() <= maxTailLength);
    record.tailLength = quint16(tail.size());
    record.extra = extra ? block->keep(std::move(*extra)) : nullptr;
    return FileItem(&record);
}

FileItem::FileItem(Fields fields) : r(emptyRecord())
{
    Record record;
    record.flags =
        (fields.isDirectory ? IsDirectory : 0) | (fields.isPackage ? IsPackage : 0) |
        (fields.isSymbolicLink ? IsSymbolicLink : 0) | (fields.isUbiquitous ? IsUbiquitous : 0) |
        (fields.notDownloaded ? NotDownloaded : 0) | (fields.statusKnown ? 0 : StatusUnknown);
    record.size = fields.size;
    record.modified = fields.modified;
    record.created = fields.created;
    record.changed = fields.changed;
    record.inode = fields.inode;
    const QString *kind = sharedKind(fields.kind);
    const qsizetype start = fields.path.size() - fields.fileName.size();
    const bool namesFromPath = start >= 0 && fields.fileName.size() <= maxTailLength &&
                               QStringView(fields.path).sliced(start) == fields.fileName &&
                               fields.name == fields.fileName;
    std::optional<Extra> extra;
    if (!namesFromPath) {
        record.flags |= NamesApart;
        extra = Extra{std::move(fields.tagNames), std::move(fields.fileName),
                      std::move(fields.name), kind};
    } else if (!fields.tagNames.isEmpty() || kind) {
        extra = Extra{std::move(fields.tagNames), {}, {}, kind};
    }
    *this =
        single(record, fields.path, namesFromPath ? start : fields.path.size(), std::move(extra));
}

FileItem::Fields FileItem::fields() const
{
    Fields f;
    f.path = path();
    f.fileName = fileName();
    f.name = name();
    f.isDirectory = isDirectory();
    f.isPackage = isPackage();
    f.isSymbolicLink = isSymbolicLink();
    f.isUbiquitous = isUbiquitous();
    f.notDownloaded = notDownloaded();
    f.size = r->size;
    f.modified = r->modified;
    f.created = r->created;
    const QString *kind = kindPointer();
    f.kind = kind ? *kind : QString();
    f.tagNames = tagNames();
    f.changed = r->changed;
    f.inode = r->inode;
    f.statusKnown = statusKnown();
    return f;
}

QString FileItem::path() const
{
    return r->block->folder + r->tailView();
}

bool FileItem::hasSamePath(const FileItem &other) const
{
    const QString &folder = r->block->folder;
    const QString &otherFolder = other.r->block->folder;
    if (folder.size() + r->tailLength != otherFolder.size() + qsizetype(other.r->tailLength))
        return false;
    // Records of one folder split their paths alike; others are rare enough to join.
    if (folder.size() == otherFolder.size())
        return r->tailView() == other.r->tailView() && folder == otherFolder;
    return path() == other.path();
}

QStringView FileItem::nameView() const
{
    return (r->flags & NamesApart) ? QStringView(r->extra->name) : r->tailView();
}

QStringView FileItem::fileNameView() const
{
    return (r->flags & NamesApart) ? QStringView(r->extra->fileName) : r->tailView();
}

QString FileItem::name() const
{
    return (r->flags & NamesApart) ? r->extra->name : r->tailView().toString();
}

QString FileItem::fileName() const
{
    return (r->flags & NamesApart) ? r->extra->fileName : r->tailView().toString();
}

const QStringList &FileItem::tagNames() const
{
    return r->extra ? r->extra->tagNames : noTags();
}

const QString *FileItem::kindPointer() const
{
    if (r->flags & KindFromName)
        return kindOfName(fileNameView(), isDirectory());
    return r->extra ? r->extra->kind : nullptr;
}

std::optional<QString> FileItem::kind() const
{
    const QString *kind = kindPointer();
    return kind ? std::optional(*kind) : std::nullopt;
}

FileItem FileItem::withTagNames(const QStringList &tagNames) const
{
    if (tagNames == this->tagNames())
        return *this;
    // The same record, kind and names as they are, with other tags.
    Extra extra = r->extra ? *r->extra : Extra{};
    extra.tagNames = tagNames;
    const bool needed = !extra.tagNames.isEmpty() || (r->flags & NamesApart) || extra.kind;
    return single(*r, path(), r->block->folder.size(),
                  needed ? std::optional(std::move(extra)) : std::nullopt);
}

bool FileItem::operator==(const FileItem &other) const
{
    if (r == other.r)
        return true;
    const Record &a = *r;
    const Record &b = *other.r;
    // A kind given by hand equals the one a name gives when their texts do; the
    // flags agree on every other bit.
    const auto otherThanKind = [](quint16 flags) { return flags & ~quint16(KindFromName); };
    return otherThanKind(a.flags) == otherThanKind(b.flags) && a.size == b.size &&
           a.modified == b.modified && a.created == b.created && a.changed == b.changed &&
           a.inode == b.inode && hasSamePath(other) && nameView() == other.nameView() &&
           fileNameView() == other.fileNameView() && tagNames() == other.tagNames() &&
           ((a.flags & b.flags & KindFromName) || kindPointer() == other.kindPointer());
}

QUrl FileItem::url() const
{
    return UrlPath::toUrl(path());
}

QString FileItem::kindText() const
{
    const QString *kind = kindPointer();
    return kind ? *kind : QStringLiteral("--");
}

QString FileItem::modifiedText() const
{
    return statusKnown() ? dateText(r->modified) : QString();
}

QString FileItem::createdText() const
{
    return statusKnown() ? dateText(r->created) : QString();
}

QString FileItem::dateText(qint64 nanoseconds)
{
    const std::optional<QDateTime> date = dateOf(nanoseconds);
    // One pattern everywhere, written with the interface language's digits.
    return date ? interfaceLocale().toString(*date, QStringLiteral("yyyy/MM/dd HH:mm"))
                : QStringLiteral("--");
}

std::optional<QDateTime> FileItem::dateOf(qint64 nanoseconds)
{
    if (nanoseconds == absentTime)
        return std::nullopt;
    // Floor division keeps dates before 1970 in the right millisecond.
    qint64 ms = nanoseconds / 1000000;
    if (nanoseconds % 1000000 < 0)
        --ms;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

size_t qHash(const FileItem &item, size_t seed)
{
    // Equal records agree on these; the rest only narrows what is already rare.
    return qHashMulti(seed, item.fileNameView(), item.inode(), item.sizeForSort(),
                      item.modifiedForSort(), item.createdForSort(), item.isDirectory(),
                      item.tagNames());
}

} // namespace Core
