#include "core/file_item.h"

#include "core/url_path.h"

#include "file_item_reader.h"

#include <QHashFunctions>

namespace Core {

FileItem::FileItem()
{
    static const QExplicitlySharedDataPointer<const Data> empty(new Data);
    d = empty;
}

FileItem::FileItem(Fields fields)
{
    auto *data = new Data;
    data->fields = std::move(fields);
    d = QExplicitlySharedDataPointer<const Data>(data);
}

FileItem FileItem::fromPath(const Services &services, const QString &path)
{
    FileItemReader reader(services);
    return reader.read(path);
}

QUrl FileItem::url() const
{
    return UrlPath::toUrl(d->fields.path);
}

QString FileItem::kindText() const
{
    return d->fields.kind.isNull() ? QStringLiteral("--") : d->fields.kind;
}

QString FileItem::modifiedText() const
{
    return dateText(d->fields.modified);
}

QString FileItem::createdText() const
{
    return dateText(d->fields.created);
}

QString FileItem::dateText(qint64 nanoseconds)
{
    const std::optional<QDateTime> date = dateOf(nanoseconds);
    return date ? date->toString(QStringLiteral("yyyy/MM/dd HH:mm")) : QStringLiteral("--");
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
    const FileItem::Fields &f = item.fields();
    return qHashMulti(seed, f.path, f.fileName, f.name, f.isDirectory, f.isPackage,
                      f.isSymbolicLink, f.isUbiquitous, f.notDownloaded, f.size, f.modified,
                      f.created, f.kind, f.tagNames);
}

} // namespace Core
