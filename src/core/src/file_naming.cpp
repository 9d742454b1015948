/*
 * Picks names not yet taken in a folder by trying the name itself, then numbered forms from 2
 * upward, and checks names typed for files. uniquePath and duplicatePath ask the file system about
 * each candidate in turn, so every try costs one existence check.
 */
#include "core/file_naming.h"

#include "core/file_ops.h"
#include "core/localized_text.h"

#include "file_tree.h"

#include "platform/file_names.h"

namespace Core {
namespace {

namespace FileNames = Platform::FileNames;

QString join(const QString &folder, const QString &name)
{
    // Puts exactly one slash between the two when the folder already ends in one: "/" and "a" give
    // "/a".
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name)
                                             : QString(folder + QLatin1Char('/') + name);
}

} // namespace

QString freeName(const QString &name, const std::function<bool(const QString &)> &isTaken)
{
    if (!isTaken(name))
        return name;
    // The loop ends only when isTaken answers false for some numbered form.
    for (qint64 n = 2;; ++n) {
        QString candidate = FileNames::numbered(name, n);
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
    return FileNames::split(name).base;
}

QString FileOps::uniquePath(const QString &name, const QString &folder) const
{
    return Core::uniquePath(m_fileSystem, name, folder);
}

QString FileOps::duplicatePath(const QString &name, const QString &folder,
                               const QString &pattern) const
{
    // In the pattern, {0} stands for the base and {1} for the number. The first try has an empty
    // number, then " 2", " 3" and so on. With base "a", the default gives "a copy", then "a copy
    // 2".
    const QString copyPattern = pattern.isEmpty() ? localizedText(QStringLiteral("{0}のコピー{1}"),
                                                                  QStringLiteral("{0} copy{1}"))
                                                  : pattern;
    // One pass over the pattern: a base that itself contains "{1}" stays as it is.
    const auto copyName = [&](const QString &number) {
        return FileNames::decorated(name, [&](const QString &base) {
            return fillPlaceholders(copyPattern, {base, number});
        });
    };
    const QString first = join(folder, copyName(QString()));
    if (!FileTree::exists(m_fileSystem, first))
        return first;
    for (qint64 n = 2;; ++n) {
        QString candidate = join(folder, copyName(QLatin1Char(' ') + QString::number(n)));
        if (!FileTree::exists(m_fileSystem, candidate))
            return candidate;
    }
}

bool FileOps::isValidFileName(const QString &name)
{
    // Surrounding whitespace is ignored for the check only. Empty names, "." and "..", and names
    // containing '/', ':' or NUL are refused.
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed != QStringLiteral(".") &&
           trimmed != QStringLiteral("..") && !trimmed.contains(QLatin1Char('/')) &&
           !trimmed.contains(QLatin1Char(':')) && !trimmed.contains(QChar(u'\0'));
}

} // namespace Core
