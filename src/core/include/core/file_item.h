#pragma once

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <limits>
#include <optional>

namespace Platform {
class ExtendedAttributes;
class FileSystem;
} // namespace Platform

namespace Core {

// The record of one entry of a folder listing: what the views list, sort, select and
// drag. An immutable value; two records of the same path are the same item (same id)
// but compare unequal as soon as any metadata differs. A record is one pointer to
// shared, never-changing fields, so listings of many thousand records copy and sort
// cheaply.
class FileItem
{
public:
    // A time no file has: stands for an absent date and sorts before every real one.
    static constexpr qint64 absentTime = std::numeric_limits<qint64>::min();

    // Every field, for building records from a listing or by hand in tests. Times are
    // nanoseconds since the epoch or absentTime; a size of -1 or a null kind is absent.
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

    // Reads the item at `path` from disk. Never fails: what cannot be read is absent.
    static FileItem fromPath(const Services &services, const QString &path);

    const QString &id() const { return d->fields.path; }
    const QString &path() const { return d->fields.path; }
    // The file URL; a name that is not UTF-8 keeps its bytes in it.
    QUrl url() const;
    // The name for people: bytes that are not UTF-8 show as replacement characters.
    const QString &name() const { return d->fields.name; }
    // The name as it is on disk (see Platform::PathCodec).
    const QString &fileName() const { return d->fields.fileName; }
    // Symbolic links answer for what they point to; isSymbolicLink tells them apart.
    bool isDirectory() const { return d->fields.isDirectory; }
    // Linux has no bundles that list as one item, so this stays false here.
    bool isPackage() const { return d->fields.isPackage; }
    bool isSymbolicLink() const { return d->fields.isSymbolicLink; }
    bool isUbiquitous() const { return d->fields.isUbiquitous; }
    bool notDownloaded() const { return d->fields.notDownloaded; }
    std::optional<qint64> size() const
    {
        return d->fields.size >= 0 ? std::optional(d->fields.size) : std::nullopt;
    }
    std::optional<QDateTime> modified() const { return dateOf(d->fields.modified); }
    std::optional<QDateTime> created() const { return dateOf(d->fields.created); }
    std::optional<QString> kind() const
    {
        return d->fields.kind.isNull() ? std::nullopt : std::optional(d->fields.kind);
    }
    const QStringList &tagNames() const { return d->fields.tagNames; }
    const Fields &fields() const { return d->fields; }

    // Texts for the list's columns; "--" where the value is absent.
    QString kindText() const;
    QString modifiedText() const;
    QString createdText() const;

    // Sort keys: the distant past for absent dates, -1 for an absent size, "--" for an
    // absent kind.
    qint64 modifiedForSort() const { return d->fields.modified; }
    qint64 createdForSort() const { return d->fields.created; }
    qint64 sizeForSort() const { return d->fields.size; }
    QString kindForSort() const { return kindText(); }

    bool operator==(const FileItem &other) const
    {
        return d == other.d || d->fields == other.d->fields;
    }

    // The folders whose entries make up the listing of `folder`: the folder itself.
    static QStringList listingFolders(const QString &folder);
    // The entries of `folder` (one level), sorted by name. Reads the disk and never
    // reports an error: an unreadable folder lists as empty.
    static QList<FileItem> list(const Services &services, const QString &folder, bool showHidden);

    // "yyyy/MM/dd HH:mm" in local time, or "--".
    static QString dateText(qint64 nanoseconds);

private:
    static std::optional<QDateTime> dateOf(qint64 nanoseconds);

    struct Data : QSharedData
    {
        Fields fields;
    };

    QExplicitlySharedDataPointer<const Data> d;
};

size_t qHash(const FileItem &item, size_t seed = 0);

} // namespace Core
