#include "core/file_item.h"

#include "core/interface_locale.h"
#include "core/url_path.h"

#include "file_item_reader.h"

#include <QHashFunctions>
#include <QMutex>

#include <set>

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

FileItem::FileItem()
{
    static const QExplicitlySharedDataPointer<const Data> empty(new Data);
    d = empty;
}

FileItem::FileItem(Fields fields)
{
    auto *data = new Data;
    data->flags = (fields.isDirectory ? IsDirectory : 0) | (fields.isPackage ? IsPackage : 0) |
                  (fields.isSymbolicLink ? IsSymbolicLink : 0) |
                  (fields.isUbiquitous ? IsUbiquitous : 0) |
                  (fields.notDownloaded ? NotDownloaded : 0);
    data->size = fields.size;
    data->modified = fields.modified;
    data->created = fields.created;
    data->changed = fields.changed;
    data->inode = fields.inode;
    data->kind = sharedKind(fields.kind);
    const qsizetype start = fields.path.size() - fields.fileName.size();
    const bool namesFromPath = start >= 0 && start <= 0xFFFF &&
                               QStringView(fields.path).sliced(start) == fields.fileName &&
                               fields.name == fields.fileName;
    data->path = std::move(fields.path);
    auto extra = std::make_unique<Extra>();
    if (namesFromPath) {
        data->nameStart = quint16(start);
    } else {
        data->flags |= NamesApart;
        extra->fileName = std::move(fields.fileName);
        extra->name = std::move(fields.name);
    }
    extra->tagNames = std::move(fields.tagNames);
    if (!namesFromPath || !extra->tagNames.isEmpty())
        data->extra = std::move(extra);
    d = QExplicitlySharedDataPointer<const Data>(data);
}

FileItem::Fields FileItem::fields() const
{
    Fields f;
    f.path = d->path;
    f.fileName = fileName();
    f.name = name();
    f.isDirectory = isDirectory();
    f.isPackage = isPackage();
    f.isSymbolicLink = isSymbolicLink();
    f.isUbiquitous = isUbiquitous();
    f.notDownloaded = notDownloaded();
    f.size = d->size;
    f.modified = d->modified;
    f.created = d->created;
    f.kind = d->kind ? *d->kind : QString();
    f.tagNames = tagNames();
    f.changed = d->changed;
    f.inode = d->inode;
    return f;
}

QStringView FileItem::nameView() const
{
    return (d->flags & NamesApart) ? QStringView(d->extra->name)
                                   : QStringView(d->path).sliced(d->nameStart);
}

QStringView FileItem::fileNameView() const
{
    return (d->flags & NamesApart) ? QStringView(d->extra->fileName)
                                   : QStringView(d->path).sliced(d->nameStart);
}

QString FileItem::name() const
{
    return (d->flags & NamesApart) ? d->extra->name : nameView().toString();
}

QString FileItem::fileName() const
{
    return (d->flags & NamesApart) ? d->extra->fileName : fileNameView().toString();
}

const QStringList &FileItem::tagNames() const
{
    return d->extra ? d->extra->tagNames : noTags();
}

FileItem FileItem::withTagNames(const QStringList &tagNames) const
{
    if (tagNames == this->tagNames())
        return *this;
    Fields f = fields();
    f.tagNames = tagNames;
    return FileItem(std::move(f));
}

bool FileItem::operator==(const FileItem &other) const
{
    if (d == other.d)
        return true;
    const Data &a = *d;
    const Data &b = *other.d;
    return a.flags == b.flags && a.size == b.size && a.modified == b.modified &&
           a.created == b.created && a.changed == b.changed && a.inode == b.inode &&
           a.kind == b.kind && a.path == b.path && nameView() == other.nameView() &&
           fileNameView() == other.fileNameView() && tagNames() == other.tagNames();
}

QUrl FileItem::url() const
{
    return UrlPath::toUrl(d->path);
}

QString FileItem::kindText() const
{
    return d->kind ? *d->kind : QStringLiteral("--");
}

QString FileItem::modifiedText() const
{
    return dateText(d->modified);
}

QString FileItem::createdText() const
{
    return dateText(d->created);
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
    return qHashMulti(seed, item.path(), item.sizeForSort(), item.modifiedForSort(),
                      item.createdForSort(), item.isDirectory(), item.tagNames());
}

} // namespace Core
