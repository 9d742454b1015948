/*
 * Prepares text copied out of the terminal or dropped into it: removes the indentation shared by
 * the lines of a selection, and turns dropped file paths into one shell-quoted line.
 */
#include "terminal/typed_text.h"

#include "core/terminal_text.h"

#include <algorithm>

namespace Terminal {
namespace {

qsizetype leadingSpaces(const QString &line)
{
    qsizetype count = 0;
    while (count < line.size() && line.at(count) == QLatin1Char(' '))
        ++count;
    return count;
}

bool isBlank(const QString &line)
{
    return leadingSpaces(line) == line.size();
}

} // namespace

QString stripCommonIndent(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return text;
    // A selection's first line often starts mid-line, so it counts only when it is itself
    // indented: "foo\n    a\n      b" becomes "foo\na\n  b". Blank lines never set the indent.
    const bool firstTakesPart = !isBlank(lines.first()) && leadingSpaces(lines.first()) > 0;
    qsizetype indent = -1;
    for (qsizetype index = firstTakesPart ? 0 : 1; index < lines.size(); ++index) {
        if (isBlank(lines.at(index)))
            continue;
        const qsizetype spaces = leadingSpaces(lines.at(index));
        indent = indent < 0 ? spaces : std::min(indent, spaces);
    }
    if (indent <= 0)
        return text;
    for (qsizetype index = firstTakesPart ? 0 : 1; index < lines.size(); ++index)
        lines[index] = lines.at(index).mid(indent);
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> droppedPathsText(const QStringList &paths)
{
    // Refuses an empty list, more than maxTypedPaths paths, or any path that cannot be typed. The
    // trailing space keeps the next typed word apart from the last path.
    if (paths.isEmpty() || paths.size() > maxTypedPaths ||
        !std::all_of(paths.begin(), paths.end(), Core::TerminalText::isTypeable))
        return std::nullopt;
    return Core::TerminalText::shellQuotedPaths(paths) + QLatin1Char(' ');
}

} // namespace Terminal
