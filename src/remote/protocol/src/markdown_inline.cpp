#include "markdown_inline.h"

#include <QList>

namespace Remote::Protocol::MarkdownToHTML::Detail {

namespace {

// The inline rules are fixed patterns whose every part is a run of "anything but X"
// followed by X, so a match attempt at one position has exactly one outcome. Scanning
// by hand with remembered "next X" positions gives the same matches as a regular
// expression engine, in time linear in the text, whatever the input.

// The first position at or after `from` whose character satisfies the predicate. The
// starting positions asked for never decrease, so a found position stays valid until
// the search passes it.
template <typename Predicate> class NextFinder
{
public:
    NextFinder(QStringView text, Predicate predicate) : m_text(text), m_predicate(predicate) {}

    qsizetype find(qsizetype from)
    {
        if (m_searched && from >= m_from && (m_found < 0 || m_found >= from))
            return m_found;
        m_searched = true;
        m_from = from;
        m_found = -1;
        for (qsizetype i = from; i < m_text.size(); ++i) {
            if (m_predicate(m_text[i])) {
                m_found = i;
                break;
            }
        }
        return m_found;
    }

private:
    QStringView m_text;
    Predicate m_predicate;
    bool m_searched = false;
    qsizetype m_from = 0;
    qsizetype m_found = -1;
};

template <typename Predicate> NextFinder<Predicate> finder(QStringView text, Predicate predicate)
{
    return NextFinder<Predicate>(text, predicate);
}

struct Match
{
    qsizetype end = -1; // exclusive; -1 when the attempt failed
    QStringView first;
    QStringView second;
};

// Replaces every non-overlapping match, left to right. Attempts start only at the
// pattern's first character. `tryAt` answers a failed Match, or one with end == -2 when
// no later position can match either.
template <typename TryAt, typename Build>
QString replaceAll(QStringView text, QChar trigger, TryAt tryAt, Build build)
{
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype p = text.indexOf(trigger, from);
        if (p < 0)
            break;
        const Match m = tryAt(p);
        if (m.end == -2)
            break;
        if (m.end < 0) {
            from = p + 1;
            continue;
        }
        out.append(text.sliced(copied, p - copied));
        build(out, m);
        copied = from = m.end;
    }
    if (copied == 0)
        return text.toString();
    out.append(text.sliced(copied));
    return out;
}

bool isRegexSpace(QChar c)
{
    return c.isSpace();
}

// "!\[([^\]]*)\]\(([^)\s]+)\)" (image, allowEmptyFirst) and "\[([^\]]+)\]\(([^)\s]+)\)"
// (link): the bracketed part, then the parenthesised target without spaces.
template <typename Close, typename Target>
Match bracketThenTarget(QStringView s, qsizetype open, bool allowEmptyFirst, Close &close,
                        Target &target)
{
    const qsizetype q = close.find(open + 1);
    if (q < 0)
        return {-2, {}, {}};
    if ((!allowEmptyFirst && q == open + 1) || q + 1 >= s.size() || s[q + 1] != QLatin1Char('('))
        return {};
    const qsizetype r = target.find(q + 2);
    if (r < 0 || r == q + 2 || s[r] != QLatin1Char(')'))
        return {};
    return {r + 1, s.sliced(open + 1, q - open - 1), s.sliced(q + 2, r - q - 2)};
}

// "XX([^X]+)XX" for the doubled markers, "X([^X]+)X" for the single one.
template <typename Next>
Match delimited(QStringView s, qsizetype p, QChar marker, bool doubled, Next &next)
{
    const qsizetype width = doubled ? 2 : 1;
    if (doubled && (p + 1 >= s.size() || s[p + 1] != marker))
        return {};
    const qsizetype q = next.find(p + width);
    if (q < 0)
        return {-2, {}, {}};
    if (q == p + width)
        return {};
    if (doubled && (q + 1 >= s.size() || s[q + 1] != marker))
        return {};
    return {q + width, s.sliced(p + width, q - p - width), {}};
}

QString applyDelimited(QStringView text, QChar marker, bool doubled, QLatin1String open,
                       QLatin1String close)
{
    auto next = finder(text, [marker](QChar c) { return c == marker; });
    return replaceAll(
        text, marker, [&](qsizetype p) { return delimited(text, p, marker, doubled, next); },
        [&](QString &out, const Match &m) { out.append(open).append(m.first).append(close); });
}

// Only web and mail addresses and relative ones may be link targets; any other scheme
// ("javascript:", "data:", "file:" and the like) becomes "#". A colon before any "/",
// "?" or "#" marks a scheme.
QString safeLinkTarget(QStringView target)
{
    const qsizetype colon = target.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return target.toString();
    const QStringView head = target.first(colon);
    for (const QChar c : head) {
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return target.toString();
    }
    if (head.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
        head.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ||
        head.compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return target.toString();
    return QStringLiteral("#");
}

// Attribute values come from text that is already encoded; the double quote is the one
// character left that could end the value early.
QString encodedAttributeQuotes(QStringView alreadyEncoded)
{
    return alreadyEncoded.toString().replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

const QLatin1String placeholderWord("code");

// Puts the kept code spans back in place of their placeholders.
QString restoreCodeSpans(const QString &text, const QList<QString> &spans)
{
    if (spans.isEmpty())
        return text;
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype p = text.indexOf(QChar(0), from);
        if (p < 0)
            break;
        from = p + 1;
        if (!QStringView(text).sliced(p + 1).startsWith(placeholderWord))
            continue;
        qsizetype i = p + 1 + placeholderWord.size();
        qsizetype index = 0;
        const qsizetype digitsStart = i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128 &&
               i - digitsStart < 9) {
            index = index * 10 + (text[i].unicode() - '0');
            ++i;
        }
        if (i == digitsStart || i >= text.size() || text[i] != QChar(0) || index >= spans.size())
            continue;
        out.append(QStringView(text).sliced(copied, p - copied));
        out.append(QLatin1String("<code>"))
            .append(spans.at(index))
            .append(QLatin1String("</code>"));
        copied = from = i + 1;
    }
    out.append(QStringView(text).sliced(copied));
    return out;
}

} // namespace

QString encoded(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out.append(QLatin1String("&amp;"));
            break;
        case '<':
            out.append(QLatin1String("&lt;"));
            break;
        case '>':
            out.append(QLatin1String("&gt;"));
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

QString encodedAttribute(QStringView text)
{
    return encoded(text).replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

QString inlineHtml(QStringView input)
{
    const QString escaped = encoded(input);
    QStringView text(escaped);

    // Code spans first, set aside behind placeholders so that no other rule sees them.
    QList<QString> spans;
    auto nextTick = finder(text, [](QChar c) { return c == QLatin1Char('`'); });
    QString s = replaceAll(
        text, QLatin1Char('`'),
        [&](qsizetype p) { return delimited(text, p, QLatin1Char('`'), false, nextTick); },
        [&](QString &out, const Match &m) {
            out.append(QChar(0)).append(placeholderWord).append(QString::number(spans.size()));
            out.append(QChar(0));
            spans.append(m.first.toString());
        });

    {
        QStringView v(s);
        auto close = finder(v, [](QChar c) { return c == QLatin1Char(']'); });
        auto target = finder(v, [](QChar c) { return c == QLatin1Char(')') || isRegexSpace(c); });
        s = replaceAll(
            v, QLatin1Char('!'),
            [&](qsizetype p) {
                if (p + 1 >= v.size() || v[p + 1] != QLatin1Char('['))
                    return Match{};
                return bracketThenTarget(v, p + 1, true, close, target);
            },
            [&](QString &out, const Match &m) {
                out.append(QLatin1String("<img src=\"")).append(encodedAttributeQuotes(m.second));
                out.append(QLatin1String("\" alt=\"")).append(encodedAttributeQuotes(m.first));
                out.append(QLatin1String("\">"));
            });
    }
    {
        QStringView v(s);
        auto close = finder(v, [](QChar c) { return c == QLatin1Char(']'); });
        auto target = finder(v, [](QChar c) { return c == QLatin1Char(')') || isRegexSpace(c); });
        s = replaceAll(
            v, QLatin1Char('['),
            [&](qsizetype p) { return bracketThenTarget(v, p, false, close, target); },
            [&](QString &out, const Match &m) {
                out.append(QLatin1String("<a href=\""))
                    .append(encodedAttributeQuotes(safeLinkTarget(m.second)));
                out.append(QLatin1String("\">")).append(m.first).append(QLatin1String("</a>"));
            });
    }
    s = applyDelimited(s, QLatin1Char('*'), true, QLatin1String("<strong>"),
                       QLatin1String("</strong>"));
    s = applyDelimited(s, QLatin1Char('_'), true, QLatin1String("<strong>"),
                       QLatin1String("</strong>"));
    s = applyDelimited(s, QLatin1Char('*'), false, QLatin1String("<em>"), QLatin1String("</em>"));
    s = applyDelimited(s, QLatin1Char('~'), true, QLatin1String("<del>"), QLatin1String("</del>"));
    return restoreCodeSpans(s, spans);
}

} // namespace Remote::Protocol::MarkdownToHTML::Detail
