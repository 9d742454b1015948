#include "markdown_inline.h"

#include <QList>

namespace Remote::Protocol::MarkdownToHTML::Detail {

namespace {

// A block's text while the inline rules run. Each unit is either a character of the
// Markdown text or a stand-in for markup that an earlier rule produced: a whole image or
// code span, or the opening or closing tag around a link's or an emphasis's content. A
// stand-in is none of the characters the rules look for, and a rule that writes an
// attribute refuses a stand-in in its value, so no rule can match into markup another
// rule made. The HTML is written only at the end, each text encoded exactly once.
class InlineText
{
public:
    InlineText() = default;
    explicit InlineText(QStringView plain)
        : m_chars(plain.toString()), m_pieces(plain.size(), noPiece)
    {
    }

    qsizetype size() const { return m_chars.size(); }
    QStringView chars() const { return m_chars; }
    bool isStandIn(qsizetype i) const { return m_pieces[i] != noPiece; }
    qsizetype piece(qsizetype i) const { return m_pieces[i]; }

    void append(const InlineText &from, qsizetype start, qsizetype length)
    {
        m_chars.append(from.m_chars.sliced(start, length));
        m_pieces.append(from.m_pieces.sliced(start, length));
    }

    // The stand-in's character is NUL only to keep the character positions aligned;
    // the piece index is what marks it.
    void appendStandIn(qsizetype piece)
    {
        m_chars.append(QChar(0));
        m_pieces.append(piece);
    }

    InlineText sliced(qsizetype start, qsizetype length) const
    {
        InlineText out;
        out.append(*this, start, length);
        return out;
    }

private:
    static constexpr qsizetype noPiece = -1;
    QString m_chars;
    QList<qsizetype> m_pieces;
};

// Markup behind a stand-in: its HTML, ready to be written, and the text it contributes
// where markup is stripped (an alt text).
struct Piece
{
    QString html;
    QString plain;
};

// The inline rules are fixed patterns whose every part is a run of "anything but X"
// followed by X, so a match attempt at one position has exactly one outcome. Scanning
// by hand with remembered "next X" positions gives the same matches as a regular
// expression engine, in time linear in the text, whatever the input.

// The first position at or after `from` that satisfies the predicate. The starting
// positions asked for never decrease, so a found position stays valid until the search
// passes it.
template <typename Predicate> class NextFinder
{
public:
    NextFinder(qsizetype size, Predicate predicate) : m_size(size), m_predicate(predicate) {}

    qsizetype find(qsizetype from)
    {
        if (m_searched && from >= m_from && (m_found < 0 || m_found >= from))
            return m_found;
        m_searched = true;
        m_from = from;
        m_found = -1;
        for (qsizetype i = from; i < m_size; ++i) {
            if (m_predicate(i)) {
                m_found = i;
                break;
            }
        }
        return m_found;
    }

private:
    qsizetype m_size;
    Predicate m_predicate;
    bool m_searched = false;
    qsizetype m_from = 0;
    qsizetype m_found = -1;
};

template <typename Predicate> NextFinder<Predicate> finder(qsizetype size, Predicate predicate)
{
    return NextFinder<Predicate>(size, predicate);
}

struct Span
{
    qsizetype start = 0;
    qsizetype length = 0;
};

struct Match
{
    qsizetype end = -1; // exclusive; -1 when the attempt failed
    Span first;
    Span second;
};

// Replaces every non-overlapping match, left to right. Attempts start only at the
// pattern's first character. `tryAt` answers a failed Match, or one with end == -2 when
// no later position can match either.
template <typename TryAt, typename Build>
InlineText replaceAll(const InlineText &text, QChar trigger, TryAt tryAt, Build build)
{
    InlineText out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype p = text.chars().indexOf(trigger, from);
        if (p < 0)
            break;
        const Match m = tryAt(p);
        if (m.end == -2)
            break;
        if (m.end < 0) {
            from = p + 1;
            continue;
        }
        out.append(text, copied, p - copied);
        build(out, m);
        copied = from = m.end;
    }
    if (copied == 0)
        return text;
    out.append(text, copied, text.size() - copied);
    return out;
}

// "!\[([^\]]*)\]\(([^)\s]+)\)" (image, allowEmptyFirst) and "\[([^\]]+)\]\(([^)\s]+)\)"
// (link): the bracketed part, then the parenthesised target without spaces. The target
// becomes an attribute value, so it must be plain text: `target` also stops at a
// stand-in, which then fails the match.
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
    return {r + 1, {open + 1, q - open - 1}, {q + 2, r - q - 2}};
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
    return {q + width, {p + width, q - p - width}, {}};
}

// Where a link target or image source ends: at ")", a space, or markup, which an
// attribute value may not hold.
auto targetFinder(const InlineText &text)
{
    return finder(text.size(), [&text](qsizetype i) {
        const QChar c = text.chars()[i];
        return c == QLatin1Char(')') || c.isSpace() || text.isStandIn(i);
    });
}

// Only web and mail addresses and relative ones may be link targets or image sources;
// any other scheme ("javascript:", "data:", "file:" and the like) becomes "#". A colon
// before any "/", "?" or "#" marks a scheme.
QString safeTarget(QStringView target)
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

// Runs the inline rules over one block's text and keeps the markup they produce.
class InlineConverter
{
public:
    QString html(QStringView input)
    {
        InlineText text = codeSpans(InlineText(input));
        text = images(text);
        text = links(text);
        return toHtml(emphasis(text));
    }

private:
    qsizetype add(QString html, QString plain = {})
    {
        m_pieces.append({std::move(html), std::move(plain)});
        return m_pieces.size() - 1;
    }

    // Code spans first, so that no other rule sees their text.
    InlineText codeSpans(const InlineText &text)
    {
        const QStringView s = text.chars();
        auto next = finder(s.size(), [s](qsizetype i) { return s[i] == QLatin1Char('`'); });
        return replaceAll(
            text, QLatin1Char('`'),
            [&](qsizetype p) { return delimited(s, p, QLatin1Char('`'), false, next); },
            [&](InlineText &out, const Match &m) {
                const QStringView code = s.sliced(m.first.start, m.first.length);
                out.appendStandIn(
                    add(QLatin1String("<code>") + encoded(code) + QLatin1String("</code>"),
                        code.toString()));
            });
    }

    InlineText images(const InlineText &text)
    {
        const QStringView s = text.chars();
        auto close = finder(s.size(), [s](qsizetype i) { return s[i] == QLatin1Char(']'); });
        auto target = targetFinder(text);
        return replaceAll(
            text, QLatin1Char('!'),
            [&](qsizetype p) {
                if (p + 1 >= s.size() || s[p + 1] != QLatin1Char('['))
                    return Match{};
                return bracketThenTarget(s, p + 1, true, close, target);
            },
            [&](InlineText &out, const Match &m) {
                const QString src = safeTarget(s.sliced(m.second.start, m.second.length));
                const QString alt = plainText(emphasis(text.sliced(m.first.start, m.first.length)));
                out.appendStandIn(add(QLatin1String("<img src=\"") + encodedAttribute(src) +
                                      QLatin1String("\" alt=\"") + encodedAttribute(alt) +
                                      QLatin1String("\">")));
            });
    }

    InlineText links(const InlineText &text)
    {
        const QStringView s = text.chars();
        auto close = finder(s.size(), [s](qsizetype i) { return s[i] == QLatin1Char(']'); });
        auto target = targetFinder(text);
        return replaceAll(
            text, QLatin1Char('['),
            [&](qsizetype p) { return bracketThenTarget(s, p, false, close, target); },
            [&](InlineText &out, const Match &m) {
                const QString href = safeTarget(s.sliced(m.second.start, m.second.length));
                out.appendStandIn(add(QLatin1String("<a href=\"") + encodedAttribute(href) +
                                      QLatin1String("\">")));
                out.append(text, m.first.start, m.first.length);
                out.appendStandIn(add(QStringLiteral("</a>")));
            });
    }

    InlineText emphasis(const InlineText &text)
    {
        InlineText out = delimitedRule(text, QLatin1Char('*'), true, QLatin1String("strong"));
        out = delimitedRule(out, QLatin1Char('_'), true, QLatin1String("strong"));
        out = delimitedRule(out, QLatin1Char('*'), false, QLatin1String("em"));
        return delimitedRule(out, QLatin1Char('~'), true, QLatin1String("del"));
    }

    InlineText delimitedRule(const InlineText &text, QChar marker, bool doubled, QLatin1String tag)
    {
        const QStringView s = text.chars();
        auto next = finder(s.size(), [s, marker](qsizetype i) { return s[i] == marker; });
        return replaceAll(
            text, marker, [&](qsizetype p) { return delimited(s, p, marker, doubled, next); },
            [&](InlineText &out, const Match &m) {
                out.appendStandIn(add(QLatin1Char('<') + tag + QLatin1Char('>')));
                out.append(text, m.first.start, m.first.length);
                out.appendStandIn(add(QLatin1String("</") + tag + QLatin1Char('>')));
            });
    }

    QString toHtml(const InlineText &text) const
    {
        QString out;
        qsizetype plainStart = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!text.isStandIn(i))
                continue;
            out.append(encoded(text.chars().sliced(plainStart, i - plainStart)));
            out.append(m_pieces.at(text.piece(i)).html);
            plainStart = i + 1;
        }
        out.append(encoded(text.chars().sliced(plainStart)));
        return out;
    }

    QString plainText(const InlineText &text) const
    {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.isStandIn(i))
                out.append(m_pieces.at(text.piece(i)).plain);
            else
                out.append(text.chars()[i]);
        }
        return out;
    }

    QList<Piece> m_pieces;
};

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
    return InlineConverter().html(input);
}

} // namespace Remote::Protocol::MarkdownToHTML::Detail
