#include "core/file_ops.h"

#include "core/localized_text.h"

#include "file_tree.h"

namespace Core {
namespace {

struct NameParts
{
    QString base;
    QString extension;
};

// The extension follows the last ".", unless that "." starts the name (".profile") or
// ends it ("name." has none, and dropping the dot would name a different item).
NameParts split(const QString &name)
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

QString join(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name)
                                             : QString(folder + QLatin1Char('/') + name);
}

} // namespace

QString freeName(const QString &name, const std::function<bool(const QString &)> &isTaken)
{
    if (!isTaken(name))
        return name;
    const NameParts parts = split(name);
    for (qint64 n = 2;; ++n) {
        QString candidate =
            withExtension(parts.base + QLatin1Char(' ') + QString::number(n), parts.extension);
        if (!isTaken(candidate))
            return candidate;
    }
}

QString uniquePath(Platform::FileSystem &fileSystem, const QString &name, const QString &folder)
{
    return join(folder, freeName(name, [&](const QString &candidate) {
                    return FileTree::exists(fileSystem, join(folder, candidate));
                }));
}

QString nameWithoutExtension(const QString &name)
{
    return split(name).base;
}

QString FileOps::uniquePath(const QString &name, const QString &folder) const
{
    return Core::uniquePath(m_fileSystem, name, folder);
}

QString FileOps::duplicatePath(const QString &name, const QString &folder,
                               const QString &pattern) const
{
    const QString copyPattern = pattern.isEmpty() ? localizedText(QStringLiteral("{0}のコピー{1}"),
                                                                  QStringLiteral("{0} copy{1}"))
                                                  : pattern;
    const NameParts parts = split(name);
    // One pass over the pattern: a base that itself contains "{1}" stays as it is.
    const QString first =
        join(folder, withExtension(fillPlaceholders(copyPattern, {parts.base, QString()}),
                                   parts.extension));
    if (!FileTree::exists(m_fileSystem, first))
        return first;
    for (qint64 n = 2;; ++n) {
        const QString number = QLatin1Char(' ') + QString::number(n);
        QString candidate =
            join(folder, withExtension(fillPlaceholders(copyPattern, {parts.base, number}),
                                       parts.extension));
        if (!FileTree::exists(m_fileSystem, candidate))
            return candidate;
    }
}

bool FileOps::isValidFileName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed != QStringLiteral(".") &&
           trimmed != QStringLiteral("..") && !trimmed.contains(QLatin1Char('/')) &&
           !trimmed.contains(QLatin1Char(':')) && !trimmed.contains(QChar(u'\0'));
}

} // namespace Core
