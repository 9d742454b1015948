#include "core/file_item.h"

#include "core/interface_locale.h"
#include "core/url_path.h"

#include "file_item_block.h"

#include "platform/native_memory.h"

#include <QHashFunctions>
#include <QMutex>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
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

GrowingBytes::~GrowingBytes()
{
    if (m_mapped)
        Platform::releasePages(m_data, m_capacity);
    else
        std::free(m_data);
}

char *GrowingBytes::extend(std::size_t bytes)
{
    const std::size_t at = m_size;
    // Nothing to add: a buffer with nothing in it yet has no memory to point into.
    if (bytes == 0)
        return m_data + at;
    if (m_capacity - m_size < bytes)
        grow(m_size + bytes);
    m_size += bytes;
    if (m_mapped) {
        // The pages of a slice ahead go in place in one call.
        constexpr std::size_t slice = std::size_t(256) << 10;
        if (m_size > m_present) {
            const std::size_t upTo = std::min(m_capacity, std::max(m_size, m_present + slice));
            Platform::populatePages(m_data + m_present, upTo - m_present);
            m_present = upTo;
        }
    } else {
        std::memset(m_data + at, 0, bytes);
    }
    return m_data + at;
}

void GrowingBytes::grow(std::size_t needed)
{
    // Below this the heap serves quicker than a mapping of its own.
    constexpr std::size_t mapFrom = 256 * 1024;
    constexpr std::size_t page = 4096;
    std::size_t capacity = std::max({needed, m_capacity * 2, std::size_t(256)});
    if (capacity >= mapFrom)
        capacity = (capacity + page - 1) / page * page;
    void *moved = nullptr;
    if (m_mapped) {
        moved = Platform::resizePages(m_data, m_capacity, capacity);
    } else if (capacity >= mapFrom) {
        moved = Platform::allocatePages(capacity);
        if (moved) {
            Platform::populatePages(moved, m_size);
            std::memcpy(moved, m_data, m_size);
            std::free(m_data);
            m_mapped = true;
            m_present = (m_size + page - 1) / page * page;
        }
    } else {
        moved = std::realloc(m_data, capacity);
    }
    if (!moved)
        qBadAlloc();
    m_data = static_cast<char *>(moved);
    m_capacity = capacity;
}

namespace {

// FNV-1a over UTF-16 code units, so that a path hashes alike however its parts are kept.
constexpr size_t hashStart = size_t(14695981039346656037ULL);
constexpr size_t hashPrime = size_t(1099511628211ULL);

template <typename Unit> size_t hashUnits(size_t hash, const Unit *units, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        hash ^= size_t(char16_t(std::make_unsigned_t<Unit>(units[i])));
        hash *= hashPrime;
    }
    return hash;
}

} // namespace

FileItem::Block::Block(QString folderPath)
    : folder(std::move(folderPath)), folderHash(hashUnits(hashStart, folder.utf16(), folder.size()))
{
    static_assert(sizeof(Record) == 56);
    static_assert(alignof(Record) <= linkSize);
    Block *const self = this;
    std::memcpy(m_records.extend(linkSize), &self, linkSize);
}

FileItem::Block::~Block()
{
    // Records and tails are plain values: nothing to destroy in them.
    static_assert(std::is_trivially_destructible_v<Record>);
}

bool FileItem::Block::add(QLatin1String tail)
{
    return add(tail.data(), tail.size(), false);
}

bool FileItem::Block::add(QStringView tail)
{
    return add(tail.utf16(), tail.size(), true);
}

bool FileItem::Block::add(const void *tail, qsizetype length, bool wide)
{
    if (length > maxTailLength || m_count >= qsizetype(std::numeric_limits<quint32>::max()))
        return false;
    // A wide tail starts on an even byte.
    const std::size_t padding = wide ? m_tails.size() % 2 : 0;
    const std::size_t bytes = padding + std::size_t(length) * (wide ? 2 : 1);
    if (m_tails.size() + bytes > std::numeric_limits<quint32>::max())
        return false;
    const auto offset = quint32(m_tails.size() + padding);
    char *const to = m_tails.extend(bytes) + padding;
    if (length > 0)
        std::memcpy(to, tail, bytes - padding);
    auto *record = reinterpret_cast<Record *>(m_records.extend(sizeof(Record)));
    *record = Record{};
    record->tail = offset;
    record->index = quint32(m_count++);
    record->tailLength = quint8(length);
    record->flags = wide ? WideTail : 0;
    return true;
}

void FileItem::Block::keepForLast(Extra extra)
{
    Record &record = last();
    record.flags |= HasExtra;
    m_extras.emplace_back(record.index, std::move(extra));
}

const FileItem::Extra *FileItem::Block::extraOf(const Record &record) const
{
    const auto found = std::lower_bound(
        m_extras.cbegin(), m_extras.cend(), record.index,
        [](const std::pair<quint32, Extra> &kept, quint32 index) { return kept.first < index; });
    return found != m_extras.cend() && found->first == record.index ? &found->second : nullptr;
}

QList<FileItem> FileItem::Block::handOut()
{
    references.storeRelaxed(int(m_count));
    QList<FileItem> items;
    items.reserve(m_count);
    Record *const all = records();
    for (qsizetype i = 0; i < m_count; ++i)
        items.append(FileItem(&all[i]));
    return items;
}

const FileItem::Record *FileItem::emptyRecord()
{
    static Block *const block = [] {
        auto *made = new Block(QString());
        made->immortal = true;
        (void)made->add(QLatin1String());
        return made;
    }();
    return &block->records()[0];
}

void FileItem::retain() const
{
    Block &block = r->block();
    if (!block.immortal)
        block.references.ref();
}

void FileItem::release() const
{
    // The record lives inside its block: once the block goes, it must not be read.
    Block &block = r->block();
    if (!block.immortal && !block.references.deref())
        delete &block;
}

const FileItem::Extra *FileItem::extra() const
{
    return (r->flags & HasExtra) ? r->block().extraOf(*r) : nullptr;
}

FileItem::FileItem() : r(emptyRecord()) {}

FileItem FileItem::single(const Record &fields, const QString &path, qsizetype folderLength,
                          std::optional<Extra> extra)
{
    const QStringView tail = QStringView(path).sliced(folderLength);
    auto *block = new Block(path.left(folderLength));
    // A tail of ASCII characters is kept a byte a character, as a listing keeps it.
    const bool ascii =
        std::all_of(tail.begin(), tail.end(), [](QChar c) { return c.unicode() < 0x80; });
    QByteArray narrow;
    if (ascii)
        narrow = tail.toLatin1();
    const bool added = ascii ? block->add(QLatin1String(narrow)) : block->add(tail);
    Q_ASSERT(added);
    Record &record = block->last();
    const quint16 wide = record.flags & WideTail;
    const quint32 at = record.tail;
    const quint8 length = record.tailLength;
    record = fields;
    record.tail = at;
    record.index = 0;
    record.tailLength = length;
    record.flags = (fields.flags & ~quint16(WideTail | HasExtra | StatusPending)) | wide;
    if (extra)
        block->keepForLast(std::move(*extra));
    return block->handOut().first();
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
    const QString &folder = r->block().folder;
    QString path;
    path.reserve(folder.size() + r->tailLength);
    path += folder;
    const char *tail = r->block().tails() + r->tail;
    if (r->flags & WideTail)
        path.append(QStringView(reinterpret_cast<const char16_t *>(tail), r->tailLength));
    else
        path.append(QLatin1String(tail, r->tailLength));
    return path;
}

bool FileItem::hasSamePath(const FileItem &other) const
{
    const QString &folder = r->block().folder;
    const QString &otherFolder = other.r->block().folder;
    if (folder.size() + r->tailLength != otherFolder.size() + qsizetype(other.r->tailLength))
        return false;
    // Records of one folder split their paths alike; others are rare enough to join.
    if (folder.size() == otherFolder.size())
        return r->tailView() == other.r->tailView() && folder == otherFolder;
    return path() == other.path();
}

bool FileItem::hasPath(QStringView path) const
{
    const QString &folder = r->block().folder;
    if (path.size() != folder.size() + qsizetype(r->tailLength))
        return false;
    // Paths of one listing share their folder: the names tell them apart first.
    return r->tailView() == path.sliced(folder.size()) && path.first(folder.size()) == folder;
}

size_t FileItem::pathHash(QStringView path)
{
    return hashUnits(hashStart, path.utf16(), path.size());
}

size_t FileItem::pathHash() const
{
    const size_t hash = r->block().folderHash;
    const char *tail = r->block().tails() + r->tail;
    if (r->flags & WideTail)
        return hashUnits(hash, reinterpret_cast<const char16_t *>(tail), r->tailLength);
    return hashUnits(hash, tail, r->tailLength);
}

QAnyStringView FileItem::nameView() const
{
    return (r->flags & NamesApart) ? QAnyStringView(extra()->name) : r->tailView();
}

QAnyStringView FileItem::fileNameView() const
{
    return (r->flags & NamesApart) ? QAnyStringView(extra()->fileName) : r->tailView();
}

QString FileItem::name() const
{
    return (r->flags & NamesApart) ? extra()->name : r->tailView().toString();
}

QString FileItem::fileName() const
{
    return (r->flags & NamesApart) ? extra()->fileName : r->tailView().toString();
}

const QStringList &FileItem::tagNames() const
{
    const Extra *kept = extra();
    return kept ? kept->tagNames : noTags();
}

const QString *FileItem::kindPointer() const
{
    if (r->flags & KindFromName) {
        if (isDirectory())
            return kindOfName({}, true);
        // Asked for every kind painted and every row sorted by kind: the name as kept,
        // widened on the stack when kept a byte a character, never a string of its own.
        return fileNameView().visit([](auto name) -> const QString * {
            if constexpr (std::is_same_v<decltype(name), QStringView>) {
                return kindOfName(name, false);
            } else if constexpr (std::is_same_v<decltype(name), QLatin1StringView>) {
                QVarLengthArray<char16_t, maxTailLength + 1> wide(name.size());
                std::transform(name.begin(), name.end(), wide.begin(),
                               [](char c) { return char16_t(uchar(c)); });
                return kindOfName(QStringView(wide.data(), wide.size()), false);
            } else {
                return kindOfName(name.toString(), false);
            }
        });
    }
    const Extra *kept = extra();
    return kept ? kept->kind : nullptr;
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
    const Extra *kept = extra();
    Extra changed = kept ? *kept : Extra{};
    changed.tagNames = tagNames;
    const bool needed = !changed.tagNames.isEmpty() || (r->flags & NamesApart) || changed.kind;
    return single(*r, path(), r->block().folder.size(),
                  needed ? std::optional(std::move(changed)) : std::nullopt);
}

bool FileItem::operator==(const FileItem &other) const
{
    if (r == other.r)
        return true;
    const Record &a = *r;
    const Record &b = *other.r;
    // A kind given by hand equals the one a name gives when their texts do; the
    // flags agree on every other bit but those of how the record is kept.
    const auto otherThanKind = [](quint16 flags) {
        return flags & ~quint16(KindFromName | HasExtra | WideTail | StatusPending);
    };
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
    // Equal records agree on these; the rest only narrows what is already rare. The
    // name is hashed as the text it is, however it is kept.
    return qHashMulti(seed, item.fileName(), item.inode(), item.sizeForSort(),
                      item.modifiedForSort(), item.createdForSort(), item.isDirectory(),
                      item.tagNames());
}

} // namespace Core
