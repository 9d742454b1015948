#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Core {

// Colour tags of files and folders, kept in the extended attribute that other systems
// use for them, so tags survive copying between them. The value is a property list of
// texts, each a tag name optionally followed by a line feed and a colour number
// (1 gray, 2 green, 3 purple, 4 blue, 5 yellow, 6 red, 7 orange). Symbolic links
// answer for the item they point to.
class FileTags
{
public:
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
    static QStringList tags(const QString &path);
    // Replaces the item's tags (an empty list removes the attribute) and announces the
    // change. Write failures are ignored.
    static void setTags(const QStringList &tags, const QString &path);
    static bool hasTag(int colorIndex, const QString &path);
    // Adds the colour to items without it and removes it from items with it. An item
    // whose attribute exists but cannot be read or understood is left untouched and
    // answered with the error sound, so its tags are never lost.
    static void toggleTag(const QString &name, int colorIndex, const QStringList &paths);

    // The colour number of a tag text, when its second line is a decimal number.
    static std::optional<qint64> colorIndex(const QString &tag);
    // The drawing colour of a standard tag name (either language), else nothing.
    static std::optional<QColor> color(const QString &tag);
    // The names of tag texts, without their colour parts.
    static QStringList tagNames(const QStringList &tags);
};

} // namespace Core
