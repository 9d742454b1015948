#include "core/isolated_text.h"

#include "core/localized_text.h"
#include "core/terminal_text.h"

#include <QStringTokenizer>
#include <QTextDocument>

#include <algorithm>

namespace Core {
namespace {

constexpr char16_t leftToRightIsolate = u'\u2066';
constexpr char16_t firstStrongIsolate = u'\u2068';
constexpr char16_t popDirectionalIsolate = u'\u2069';

bool isIsolated(const QString &text)
{
    return text.size() >= 2 &&
           (text.front() == leftToRightIsolate || text.front() == firstStrongIsolate) &&
           text.back() == popDirectionalIsolate;
}

bool needsIsolating(const QString &text, Qt::LayoutDirection surrounding)
{
    return !text.isEmpty() && !isIsolated(text) &&
           (surrounding == Qt::RightToLeft || hasRightToLeftText(text));
}

Qt::LayoutDirection interfaceDirection()
{
    return isRightToLeftApplied() ? Qt::RightToLeft : Qt::LeftToRight;
}

QString wrapped(char16_t opening, const QString &text)
{
    return QChar(opening) + text + QChar(popDirectionalIsolate);
}

bool breaksLine(QChar c)
{
    switch (c.unicode()) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085': // next line
    case u'\u2028': // line separator
    case u'\u2029': // paragraph separator
        return true;
    default:
        return false;
    }
}

// The explicit direction controls: left-to-right and right-to-left embeddings and
// overrides with their pop, and the isolates with theirs.
bool controlsDirection(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The marks that act as an invisible letter of one direction: left-to-right,
// right-to-left and Arabic. Inside isolated text they still reorder what stands beside
// them ("vim[31mred" read "vim31]mred").
bool isDirectionMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C;
}

bool hidesName(QChar c)
{
    const char16_t u = c.unicode();
    return TerminalText::isControlCharacter(c) || controlsDirection(c) || u == 0x2028 ||
           u == 0x2029;
}

// Text this file isolated before: wrapped, and holding no direction controls but the
// isolates it puts in itself. A name that only looks wrapped is shown like any other.
bool isolatedHere(const QString &text)
{
    return isIsolated(text) && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
               const char16_t u = c.unicode();
               return hidesName(c) && u != leftToRightIsolate && u != firstStrongIsolate &&
                      u != popDirectionalIsolate;
           });
}

} // namespace

QString shownName(const QString &name)
{
    if (std::none_of(name.cbegin(), name.cend(), hidesName))
        return name;
    QString shown = name;
    std::replace_if(shown.begin(), shown.end(), hidesName, QChar::ReplacementCharacter);
    return shown;
}

bool hasRightToLeftText(QStringView text)
{
    // Character by character, without a copy of the text: every size shown asks.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

QString isolatedText(const QString &text)
{
    return isolatedText(text, interfaceDirection());
}

QString isolatedText(const QString &text, Qt::LayoutDirection surrounding)
{
    if (isolatedHere(text))
        return text;
    const QString shown = shownName(text);
    return needsIsolating(shown, surrounding) ? wrapped(firstStrongIsolate, shown) : shown;
}

QString isolatedPath(const QString &path)
{
    return isolatedPath(path, interfaceDirection());
}

QString isolatedPath(const QString &given, Qt::LayoutDirection surrounding)
{
    if (isolatedHere(given))
        return given;
    const QString path = shownName(given);
    if (!needsIsolating(path, surrounding))
        return path;
    // Between two right-to-left folder names a slash would join them into one
    // right-to-left run, reversing their order; each name is isolated on its own.
    QString shown;
    shown.reserve(path.size() + 8);
    bool first = true;
    for (const QStringView part : QStringTokenizer(path, u'/')) {
        if (!first)
            shown += u'/';
        first = false;
        if (hasRightToLeftText(part))
            shown += wrapped(firstStrongIsolate, part.toString());
        else
            shown += part;
    }
    return wrapped(leftToRightIsolate, shown);
}

QString withoutIsolates(QString text)
{
    text.removeIf([](QChar c) {
        return c == QChar(leftToRightIsolate) || c == QChar(firstStrongIsolate) ||
               c == QChar(popDirectionalIsolate);
    });
    return text;
}

QString singleLineText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (breaksLine(c))
            shown += u' ';
        else if (!TerminalText::isControlCharacter(c) && !controlsDirection(c) &&
                 !isDirectionMark(c))
            shown += c;
    }
    return shown;
}

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString plainButtonText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString shortenedName(const QString &name, qsizetype longest)
{
    if (name.size() <= longest || longest < 3)
        return name;
    qsizetype head = (longest - 1) / 2;
    qsizetype tail = longest - 1 - head;
    if (name.at(head - 1).isHighSurrogate())
        --head;
    if (name.at(name.size() - tail).isLowSurrogate())
        --tail;
    return name.left(head) + u'…' + name.right(tail);
}

} // namespace Core
