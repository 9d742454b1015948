#include "platform/file_names.h"

#include "platform/path_codec.h"

namespace Platform::FileNames {
namespace {

// Longer than ".numbers" or ".download" by some way: beyond this an extension names no
// file type, and keeping it whole could leave no room for the base.
constexpr qsizetype keptExtensionLimit = 16;

void chopLastCharacter(QString &text)
{
    const bool pair = text.size() >= 2 && text.back().isLowSurrogate() &&
                      text.at(text.size() - 2).isHighSurrogate();
    text.chop(pair ? 2 : 1);
}

} // namespace

Parts split(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {name, {}};
    return {name.left(dot), name.mid(dot + 1)};
}

QString withExtension(const QString &base, const QString &extension)
{
    return extension.isEmpty() ? base : QString(base + QLatin1Char('.') + extension);
}

qsizetype byteSize(const QString &name)
{
    return PathCodec::encode(name).size();
}

QString decorated(const QString &name, const std::function<QString(const QString &)> &decorate,
                  qsizetype limit)
{
    Parts parts = split(name);
    QString whole = withExtension(decorate(parts.base), parts.extension);
    if (byteSize(whole) <= limit)
        return whole;
    if (byteSize(parts.extension) + 1 > keptExtensionLimit)
        parts = {name, {}};
    QString base = parts.base;
    while (!base.isEmpty()) {
        chopLastCharacter(base);
        whole = withExtension(decorate(base), parts.extension);
        if (byteSize(whole) <= limit)
            return whole;
    }
    // Even the decoration alone does not fit: the name fails where it is used.
    return whole;
}

QString numbered(const QString &name, qint64 n, qsizetype limit)
{
    if (n <= 1)
        return decorated(
            name, [](const QString &base) { return base; }, limit);
    const QString number = QLatin1Char(' ') + QString::number(n);
    return decorated(
        name, [&](const QString &base) { return base + number; }, limit);
}

} // namespace Platform::FileNames
