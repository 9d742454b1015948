#include "tools/title_extraction.h"

#include "rename_unicode.h"

#include <algorithm>

namespace Tools {
namespace {

using RenameUnicode::characters;

// Characters a file name cannot hold here, or that would split it into folders.
constexpr char16_t replacedCharacters[] = {u'/', u':', u'\\', u'\0'};
constexpr QStringView edgeTrimSet = u"■□●○◆◇*-=_|「」【】[]()（） 　";
constexpr qsizetype longestTitle = 40;
constexpr qsizetype shortestTitle = 2;
constexpr qsizetype bestLength = 24;

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Trims whole characters from both ends while `trimmed` says so. A character is trimmed
// or kept as a whole, so no accent is left behind on its own.
template <typename Predicate> QString trimCharacters(const QString &text, Predicate trimmed)
{
    const QList<QStringView> parts = characters(text);
    qsizetype first = 0;
    qsizetype last = parts.size();
    while (first < last && trimmed(parts[first]))
        ++first;
    while (last > first && trimmed(parts[last - 1]))
        --last;
    if (first == last)
        return {};
    const qsizetype start = parts[first].data() - text.constData();
    const qsizetype end = parts[last - 1].data() + parts[last - 1].size() - text.constData();
    return text.mid(start, end - start);
}

QString trimWhiteSpace(const QString &text)
{
    return trimCharacters(text, RenameUnicode::isWhiteSpace);
}

// A bullet or bracket of the set, or white space: a no-break space left at the edge
// once a bullet goes is trimmed with it.
bool isEdgeCharacter(QStringView character)
{
    return (character.size() == 1 && edgeTrimSet.contains(character[0])) ||
           RenameUnicode::isWhiteSpace(character);
}

struct Candidate
{
    QString title;
    qsizetype length;
};

std::optional<Candidate> qualifyingTitle(const QString &line)
{
    QString title = sanitizeTitle(line);
    const QList<QStringView> parts = characters(title);
    const qsizetype letters = std::count_if(parts.cbegin(), parts.cend(), RenameUnicode::isLetter);
    // At least 0.4 of the characters are letters, counted without rounding.
    if (parts.size() < shortestTitle || letters * 5 < parts.size() * 2)
        return std::nullopt;
    return Candidate{std::move(title), parts.size()};
}

qsizetype score(qsizetype length, qsizetype position)
{
    return 2 * (std::min(length, bestLength) - std::max(length - bestLength, qsizetype(0))) -
           position;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text[i])) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

} // namespace

QString sanitizeTitle(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        if (std::find(std::begin(replacedCharacters), std::end(replacedCharacters), c.unicode()) !=
            std::end(replacedCharacters))
            cleaned.append(QLatin1Char('_'));
        else if (c.unicode() >= 32)
            cleaned.append(c);
    }
    cleaned = trimCharacters(trimWhiteSpace(cleaned), isEdgeCharacter);
    const QList<QStringView> parts = characters(cleaned);
    if (parts.size() <= longestTitle)
        return cleaned;
    const QStringView last = parts[longestTitle - 1];
    return trimWhiteSpace(cleaned.left(last.data() + last.size() - cleaned.constData()));
}

std::optional<QString> extractTitle(const QString &text, int maxLines)
{
    std::optional<QString> best;
    qsizetype bestScore = 0;
    qsizetype position = 0;
    for (const QString &line : splitLines(text)) {
        if (position >= maxLines)
            break;
        const std::optional<Candidate> candidate = qualifyingTitle(trimWhiteSpace(line));
        if (!candidate)
            continue;
        const qsizetype lineScore = score(candidate->length, position++);
        if (!best || lineScore > bestScore) {
            best = candidate->title;
            bestScore = lineScore;
        }
    }
    return best;
}

} // namespace Tools
