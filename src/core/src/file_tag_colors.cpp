#include "core/file_tags.h"

#include "core/localized_text.h"

#include <QHash>

// The colours of the tags, apart from reading and writing them: a program that only lists
// folders (and reads their tags) then needs nothing of the drawing library.
namespace Core {
namespace {

struct TagColor
{
    const char *japanese;
    const char *english;
    int index;
    QRgb rgb;
};

// The seven colours in menu order.
constexpr TagColor tagColors[] = {
    {"レッド", "Red", 6, 0xFF3B30},      {"オレンジ", "Orange", 7, 0xFF9500},
    {"イエロー", "Yellow", 5, 0xFFCC00}, {"グリーン", "Green", 2, 0x28CD41},
    {"ブルー", "Blue", 4, 0x007AFF},     {"パープル", "Purple", 3, 0xAF52DE},
    {"グレイ", "Gray", 1, 0x8E8E93},
};

const QHash<QString, QColor> &colorsByName()
{
    static const QHash<QString, QColor> names = [] {
        QHash<QString, QColor> map;
        for (const TagColor &c : tagColors) {
            map.insert(QString::fromUtf8(c.japanese), QColor(c.rgb));
            map.insert(QString::fromUtf8(c.english), QColor(c.rgb));
        }
        map.insert(QStringLiteral("グレー"), QColor(0x8E8E93));
        map.insert(QStringLiteral("Grey"), QColor(0x8E8E93));
        return map;
    }();
    return names;
}

} // namespace

const QList<FileTags::StandardTag> &FileTags::standardTags()
{
    static const QList<StandardTag> tags = [] {
        QList<StandardTag> list;
        for (const TagColor &c : tagColors)
            list.append({localizedText(QString::fromUtf8(c.japanese), QString::fromUtf8(c.english)),
                         c.index, QColor(c.rgb)});
        return list;
    }();
    return tags;
}

std::optional<QColor> FileTags::color(const QString &tag)
{
    const QString name = tag.section(QLatin1Char('\n'), 0, 0);
    const auto found = colorsByName().constFind(name);
    return found == colorsByName().cend() ? std::nullopt : std::optional(*found);
}

} // namespace Core
