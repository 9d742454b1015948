#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {
class ExtendedAttributes;
}

namespace Core {

class FileItem;
class NotificationCenter;

// Colour tags of files and folders, kept in the extended attribute that other systems
// use for them, so tags survive copying between them. The value is a property list of
// texts, each a tag name optionally followed by a line feed and a colour number
// (1 gray, 2 green, 3 purple, 4 blue, 5 yellow, 6 red, 7 orange). Symbolic links
// answer for the item they point to. Reads and writes go through the attributes it is
// given; a change is announced on the centre it is given (none: a reader only).
class FileTags
{
public:
    explicit FileTags(Platform::ExtendedAttributes &attributes,
                      NotificationCenter *center = nullptr)
        : m_attributes(attributes), m_center(center)
    {
    }

    struct StandardTag
    {
        QString name;
        int index = 0;
        QColor color;
    };

    // The attribute, without the "user." namespace prefix that Linux adds.
    static QByteArray attributeName();

    // The seven colour tags in menu order, named in the interface language of first use.
    static const QList<StandardTag> &standardTags();

    // The item's tag texts; empty when it has none or they cannot be read.
    QStringList tags(const QString &path) const;
    // Replaces the item's tags (an empty list removes the attribute) and announces the
    // change. Returns 0 or the errno of a failed write.
    int setTags(const QStringList &tags, const QString &path);
    bool hasTag(int colorIndex, const QString &path) const;
    // Adds the colour to items without it and removes it from items with it. An item
    // whose attribute exists but cannot be read or understood is left untouched, so
    // its tags are never lost. Returns the items left untouched or not written.
    QStringList toggleTag(const QString &name, int colorIndex, const QStringList &paths);

    // The colour number of a tag text, when its second line is a decimal number.
    static std::optional<qint64> colorIndex(const QString &tag);
    // The drawing colour of a standard tag name (either language), else nothing.
    static std::optional<QColor> color(const QString &tag);
    // The names of tag texts, without their colour parts.
    static QStringList tagNames(const QStringList &tags);

    // The second pass of a listing: gives each record the names of its tags. A record
    // of `previous` (an earlier listing) for the same entry, untouched since (same
    // inode and status change time, which every change of an attribute moves), lends
    // its tags; only the others are read, on several threads for large listings.
    static void readTagsInto(QList<FileItem> &items, Platform::ExtendedAttributes &attributes,
                             const QList<FileItem> &previous);
    // Only the lending, without reading anything: gives the records `previous` holds
    // untouched their tags and says how many records are left whose tags are unknown.
    // Quickest when `previous` is sorted as `items` are. A record missed (only when the
    // two differ in many places) is counted as unknown: its tags are read again.
    static qsizetype lendTagsInto(QList<FileItem> &items, const QList<FileItem> &previous);

private:
    Platform::ExtendedAttributes &m_attributes;
    NotificationCenter *m_center;
};

} // namespace Core
