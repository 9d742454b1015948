/*
 * Turns raw screen rows into short readable text: cleanScreenLine strips frame glyphs, leading
 * bullets and spaces, and rejects lines that are empty, have no letter or digit, or contain a hint
 * phrase. lastMeaningfulLine and extractQuestion work over the cleaned lines from the bottom up,
 * and both cut their result with truncatedText, which counts graphemes rather than UTF-16 units.
 * extractQuestion also skips numbered option lines and, for a generic confirmation, puts the
 * nearest non-question line above it in front. isRecapLine checks a cleaned line for one of the
 * recap prefixes standing as a word of its own.
 */
#include "terminal/screen_text.h"

#include <QTextBoundaryFinder>

namespace Terminal {
namespace {

QString fromCodePoints(const uint *codePoints, qsizetype count)
{
    // Reinterprets the uint code points as char32_t, which has the same size, so that
    // QString::fromUcs4 can take them.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints), count);
}

const QString &frameGlyphs()
{
    // Compared one QChar at a time in cleanScreenLine and removed wherever they appear in the
    // line, not only at its ends.
    static const QString glyphs = QStringLiteral("─│┌┐└┘├┤┬┴┼━┃┏┓┗┛┣┫┳┻╋╭╮╰╯═║╔╗╚╝╠╣╦╩╬▌▐░▒▓");
    return glyphs;
}

const QList<uint> &bulletGlyphs()
{
    // Held as code points and only removed from the start of a line, mixed freely with spaces.
    static const QList<uint> glyphs =
        QStringLiteral("•●○◯◦∙·⏺✻✽✳✢★☆▪▫◾◽▶▷➤*>#-+=")
            .toUcs4();
    return glyphs;
}

const QStringList &hintPhrases()
{
    // Matched case-insensitively anywhere in the cleaned line; any match throws the whole line
    // out.
    static const QStringList phrases{
        QStringLiteral("for shortcuts"), QStringLiteral("to interrupt"),
        QStringLiteral("accept edits"),  QStringLiteral("bypassing permissions"),
        QStringLiteral("plan mode"),     QStringLiteral("auto-accept"),
        QStringLiteral("ctrl+"),         QStringLiteral("to select"),
        QStringLiteral("to navigate"),   QStringLiteral("to cancel"),
        QStringLiteral("to expand"),     QStringLiteral("esc to"),
        QStringLiteral("tab to"),
    };
    return phrases;
}

const QStringList &genericConfirmations()
{
    // Matched against the whole line after lowercasing and trimming; the "do you want to proceed"
    // family is checked separately, as a prefix.
    static const QStringList phrases{
        QStringLiteral("proceed?"),
        QStringLiteral("continue?"),
        QStringLiteral("do you want to continue?"),
        QStringLiteral("ok to proceed?"),
        QStringLiteral("よろしいですか？"),
        QStringLiteral("実行しますか？"),
        QStringLiteral("続行しますか？"),
        QStringLiteral("実行してもよろしいですか？"),
        QStringLiteral("続けますか？"),
    };
    return phrases;
}

const QStringList &recapPrefixes()
{
    // A prefix only counts when no letter or digit follows it, so "recap: ..." matches but
    // "recapture" does not.
    static const QStringList prefixes{QStringLiteral("recap"), QStringLiteral("リキャップ")};
    return prefixes;
}

bool isLetterOrNumber(char32_t codePoint)
{
    return QChar::isLetterOrNumber(codePoint);
}

bool hasLetterOrNumber(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(), isLetterOrNumber);
}

bool isRecapTrimmed(char32_t codePoint)
{
    static const QList<uint> extra = QStringLiteral("*#>-•●○⏺✻ \u3000").toUcs4();
    return QChar::isSpace(codePoint) || extra.contains(codePoint);
}

QString trimmedWhere(const QString &text, bool (*isTrimmed)(char32_t))
{
    QList<uint> codePoints = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = codePoints.size();
    while (begin < end && isTrimmed(codePoints.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(codePoints.at(end - 1)))
        --end;
    return fromCodePoints(codePoints.constData() + begin, end - begin);
}

bool endsWithQuestionMark(const QString &text)
{
    // Accepts the full-width question mark as well as the ASCII one.
    return text.endsWith(QLatin1Char('?')) || text.endsWith(QChar(0xFF1F));
}

// A cleaned line that can stand as a question or as its context.
std::optional<QString> readableLine(const QString &line)
{
    std::optional<QString> cleaned = cleanScreenLine(line);
    // Numbered choices such as "1. Yes" are neither a question nor its context.
    if (cleaned && isOptionLine(*cleaned))
        return std::nullopt;
    return cleaned;
}

std::optional<QString> contextAbove(const QStringList &lines, qsizetype questionIndex)
{
    // Walks upward past lines that clean to nothing, option lines and other questions, returning
    // the first line left.
    for (qsizetype index = questionIndex - 1; index >= 0; --index) {
        const std::optional<QString> line = readableLine(lines.at(index));
        if (line && !endsWithQuestionMark(*line))
            return line;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> cleanScreenLine(const QString &line)
{
    QString text;
    text.reserve(line.size());
    for (const QChar character : line) {
        if (!frameGlyphs().contains(character))
            text.append(character);
    }
    // Trimming first lets the loop below start at the first visible glyph; for "  • * item" it
    // skips "•", " ", "*" and " " to leave "item".
    const QList<uint> codePoints = text.trimmed().toUcs4();
    qsizetype start = 0;
    while (start < codePoints.size() &&
           (bulletGlyphs().contains(codePoints.at(start)) || QChar::isSpace(codePoints.at(start))))
        ++start;
    text = fromCodePoints(codePoints.constData() + start, codePoints.size() - start).trimmed();
    // A line such as "..." survives the bullet strip but has no letter or digit, so it is
    // rejected.
    if (text.isEmpty() || !hasLetterOrNumber(text))
        return std::nullopt;
    for (const QString &phrase : hintPhrases()) {
        if (text.contains(phrase, Qt::CaseInsensitive))
            return std::nullopt;
    }
    return text;
}

QString truncatedText(const QString &text, int maxLength)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Stops at the boundary after the maxLength-th grapheme; for "abcdef" with maxLength 3 that is
    // position 3, giving "abc…".
    while (finder.toNextBoundary() != -1) {
        if (++count == maxLength)
            break;
    }
    // Text with fewer graphemes than maxLength, or exactly that many, comes back whole.
    if (count < maxLength || finder.position() == text.size())
        return text;
    return text.left(finder.position()).trimmed() + QChar(0x2026);
}

std::optional<QString> lastMeaningfulLine(const QStringList &lines, int maxLines, int maxLength)
{
    QStringList collected;
    // Unusable lines below the block are skipped, and the first unusable line above it ends the
    // block; the lines are joined top to bottom.
    for (qsizetype index = lines.size() - 1; index >= 0; --index) {
        const std::optional<QString> cleaned = cleanScreenLine(lines.at(index));
        if (!cleaned) {
            if (collected.isEmpty())
                continue;
            break;
        }
        collected.prepend(*cleaned);
        if (collected.size() >= maxLines)
            break;
    }
    if (collected.isEmpty())
        return std::nullopt;
    return truncatedText(collected.join(QLatin1Char(' ')), maxLength);
}

bool isOptionLine(const QString &cleaned)
{
    const QList<uint> codePoints = cleaned.toUcs4();
    qsizetype digits = 0;
    while (digits < codePoints.size() && QChar::isNumber(codePoints.at(digits)))
        ++digits;
    // Digits alone ("12") or no leading digits are not an option; "3)" and "3．" are.
    if (digits == 0 || digits == codePoints.size())
        return false;
    const char32_t next = codePoints.at(digits);
    return next == U'.' || next == U')' || next == U'\uFF0E';
}

bool isGenericConfirmation(const QString &cleaned)
{
    const QString text = cleaned.toLower().trimmed();
    return text.startsWith(QLatin1String("do you want to proceed")) ||
           genericConfirmations().contains(text);
}

std::optional<QString> extractQuestion(const QStringList &lines, int depth, int maxLength)
{
    // Only the last `depth` lines are searched, and the lowest question in them wins.
    const QStringList taken = lines.mid(std::max<qsizetype>(0, lines.size() - depth));
    for (qsizetype index = taken.size() - 1; index >= 0; --index) {
        const std::optional<QString> question = readableLine(taken.at(index));
        if (!question || !endsWithQuestionMark(*question))
            continue;
        if (isGenericConfirmation(*question)) {
            // The context is joined to the question with a full-width colon; without any context
            // the question stands alone.
            if (const std::optional<QString> context = contextAbove(taken, index))
                return truncatedText(*context + QChar(0xFF1A) + *question, maxLength);
        }
        return truncatedText(*question, maxLength);
    }
    return std::nullopt;
}

bool isRecapLine(const std::optional<QString> &text)
{
    if (!text)
        return false;
    const QString trimmed = trimmedWhere(*text, isRecapTrimmed).toLower();
    if (trimmed.isEmpty())
        return false;
    for (const QString &prefix : recapPrefixes()) {
        if (!trimmed.startsWith(prefix))
            continue;
        const QList<uint> after = trimmed.mid(prefix.size()).toUcs4();
        if (after.isEmpty() || !isLetterOrNumber(after.first()))
            return true;
    }
    return false;
}

} // namespace Terminal
