#include "markdown_inline.h"

#include <QList>

namespace Remote::Protocol::MarkdownToHTML::Detail {

namespace {

// Where markup an earlier rule produced stands in the text: one character that none of
// the rules looks for, a noncharacter that text hardly ever holds. Where the text does
// hold it, it is turned into a stand-in for itself first, so every such character in
// the working text is a stand-in.
constexpr QChar standInMark = QChar(0xFDD0);

// A block's text while the inline rules run: its characters, with a stand-in mark for
// each piece of markup (a whole image or code span, or the opening or closing tag around
// a link's or an emphasis's content), and the pieces of those marks in text order. A
// rule that writes an attribute refuses a stand-in in its value, so no rule can match
// into markup another rule made. The HTML is written only at the end, each text encoded
// exactly once.
struct InlineText
{
    QString chars;
    QList<qsizetype> pieces;
};

// Copies ranges of one text into another in increasing order, carrying the pieces of the
// stand-ins they hold: a rule walks its text once from left to right, so the next
// stand-in and its place among the pieces are remembered instead of counted again.
class RangeCopier
{
public:
    explicit RangeCopier(const InlineText &from)
        : m_from(from), m_next(from.pieces.isEmpty() ? -1 : from.chars.indexOf(standInMark))
    {
    }

    void copy(InlineText &to, qsizetype start, qsizetype length)
    {
        const qsizetype end = start + length;
        skipTo(start);
        to.chars.append(QStringView(m_from.chars).sliced(start, length));
        while (m_next >= 0 && m_next < end) {
            to.pieces.append(m_from.pieces[m_ordinal]);
            advance();
        }
    }

    InlineText sliced(qsizetype start, qsizetype length)
    {
        InlineText out;
        copy(out, start, length);
        return out;
    }

private:
    void skipTo(qsizetype position)
    {
        while (m_next >= 0 && m_next < position)
            advance();
    }
    void advance()
    {
        ++m_ordinal;
        m_next =
            m_ordinal == m_from.pieces.size() ? -1 : m_from.chars.indexOf(standInMark, m_next + 1);
    }

    const InlineText &m_from;
    qsizetype m_next;
    qsizetype m_ordinal = 0;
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

// The next occurrence of one character, found with the string search.
class NextChar
{
public:
    NextChar(QStringView text, QChar c) : m_text(text), m_char(c) {}

    qsizetype find(qsizetype from)
    {
        if (m_searched && from >= m_from && (m_found < 0 || m_found >= from))
            return m_found;
        m_searched = true;
        m_from = from;
        m_found = from < m_text.size() ? m_text.indexOf(m_char, from) : -1;
        return m_found;
    }

private:
    QStringView m_text;
    QChar m_char;
    bool m_searched = false;
    qsizetype m_from = 0;
    qsizetype m_found = -1;
};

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
// no later position can match either. `build` adds the replacement, copying what it
// keeps of the match through the copier.
template <typename TryAt, typename Build>
InlineText replaceAll(const InlineText &text, QChar trigger, TryAt tryAt, Build build)
{
    const QStringView chars = text.chars;
    qsizetype p = chars.indexOf(trigger);
    if (p < 0)
        return text;
    InlineText out;
    out.chars.reserve(chars.size() + 16);
    RangeCopier copier(text);
    qsizetype copied = 0;
    while (p >= 0) {
        const Match m = tryAt(p);
        if (m.end == -2)
            break;
        if (m.end < 0) {
            p = chars.indexOf(trigger, p + 1);
            continue;
        }
        copier.copy(out, copied, p - copied);
        build(out, copier, m);
        copied = m.end;
        p = copied < chars.size() ? chars.indexOf(trigger, copied) : -1;
    }
    if (copied == 0)
        return text;
    copier.copy(out, copied, chars.size() - copied);
    return out;
}

// "!\[([^\]]*)\]\(([^)\s]+)\)" (image, allowEmptyFirst) and "\[([^\]]+)\]\(([^)\s]+)\)"
// (link): the bracketed part, then the parenthesised target without spaces. The target
// becomes an attribute value, so it must be plain text: `target` also stops at a
// stand-in, which then fails the match.
template <typename Target>
Match bracketThenTarget(QStringView s, qsizetype open, bool allowEmptyFirst, NextChar &close,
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
Match delimited(QStringView s, qsizetype p, QChar marker, bool doubled, NextChar &next)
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
auto targetFinder(QStringView s)
{
    return finder(s.size(), [s](qsizetype i) {
        const QChar c = s[i];
        return c == QLatin1Char(')') || c.isSpace() || c == standInMark;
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

// Whether any inline rule could match in the text, or it holds a stand-in mark.
bool mayHoldMarkup(QStringView text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '`':
        case '!':
        case '[':
        case '*':
        case '_':
        case '~':
        case standInMark.unicode():
            return true;
        default:
            break;
        }
    }
    return false;
}

// Runs the inline rules over one block's text and keeps the markup they produce.
class InlineConverter
{
public:
    void appendHtml(TextBuffer &out, QStringView input)
    {
        InlineText text = codeSpans(marked(input));
        text = images(text);
        text = links(text);
        writeHtml(out, emphasis(text));
    }

private:
    qsizetype add(QString html, QString plain = {})
    {
        m_pieces.append({std::move(html), std::move(plain)});
        return m_pieces.size() - 1;
    }

    static void appendStandIn(InlineText &out, qsizetype piece)
    {
        out.chars.append(standInMark);
        out.pieces.append(piece);
    }

    // The input, with each stand-in mark it holds already a stand-in for itself.
    InlineText marked(QStringView input)
    {
        InlineText text{input.toString(), {}};
        for (qsizetype i = text.chars.indexOf(standInMark); i >= 0;
             i = text.chars.indexOf(standInMark, i + 1))
            text.pieces.append(add(QString(standInMark), QString(standInMark)));
        return text;
    }

    // Code spans first, so that no other rule sees their text.
    InlineText codeSpans(const InlineText &text)
    {
        const QStringView s = text.chars;
        NextChar next(s, QLatin1Char('`'));
        return replaceAll(
            text, QLatin1Char('`'),
            [&](qsizetype p) { return delimited(s, p, QLatin1Char('`'), false, next); },
            [&](InlineText &out, RangeCopier &, const Match &m) {
                const QStringView code = s.sliced(m.first.start, m.first.length);
                TextBuffer html(code.size() + 16);
                html.append(QStringView(u"<code>"));
                appendEncoded(html, code);
                html.append(QStringView(u"</code>"));
                appendStandIn(out, add(html.take(), code.toString()));
            });
    }

    InlineText images(const InlineText &text)
    {
        const QStringView s = text.chars;
        NextChar close(s, QLatin1Char(']'));
        auto target = targetFinder(s);
        return replaceAll(
            text, QLatin1Char('!'),
            [&](qsizetype p) {
                if (p + 1 >= s.size() || s[p + 1] != QLatin1Char('['))
                    return Match{};
                return bracketThenTarget(s, p + 1, true, close, target);
            },
            [&](InlineText &out, RangeCopier &copier, const Match &m) {
                const QString src = safeTarget(s.sliced(m.second.start, m.second.length));
                const QString alt =
                    plainText(emphasis(copier.sliced(m.first.start, m.first.length)));
                appendStandIn(out, add(QLatin1String("<img src=\"") + encodedAttribute(src) +
                                       QLatin1String("\" alt=\"") + encodedAttribute(alt) +
                                       QLatin1String("\">")));
            });
    }

    InlineText links(const InlineText &text)
    {
        const QStringView s = text.chars;
        NextChar close(s, QLatin1Char(']'));
        auto target = targetFinder(s);
        return replaceAll(
            text, QLatin1Char('['),
            [&](qsizetype p) { return bracketThenTarget(s, p, false, close, target); },
            [&](InlineText &out, RangeCopier &copier, const Match &m) {
                const QString href = safeTarget(s.sliced(m.second.start, m.second.length));
                appendStandIn(out, add(QLatin1String("<a href=\"") + encodedAttribute(href) +
                                       QLatin1String("\">")));
                copier.copy(out, m.first.start, m.first.length);
                appendStandIn(out, add(QStringLiteral("</a>")));
            });
    }

    InlineText emphasis(const InlineText &text)
    {
        static const QString strong[2] = {QStringLiteral("<strong>"), QStringLiteral("</strong>")};
        static const QString em[2] = {QStringLiteral("<em>"), QStringLiteral("</em>")};
        static const QString del[2] = {QStringLiteral("<del>"), QStringLiteral("</del>")};
        InlineText out = delimitedRule(text, QLatin1Char('*'), true, strong);
        out = delimitedRule(out, QLatin1Char('_'), true, strong);
        out = delimitedRule(out, QLatin1Char('*'), false, em);
        return delimitedRule(out, QLatin1Char('~'), true, del);
    }

    InlineText delimitedRule(const InlineText &text, QChar marker, bool doubled,
                             const QString (&tags)[2])
    {
        const QStringView s = text.chars;
        NextChar next(s, marker);
        return replaceAll(
            text, marker, [&](qsizetype p) { return delimited(s, p, marker, doubled, next); },
            [&](InlineText &out, RangeCopier &copier, const Match &m) {
                // The tags are shared texts: no piece of their own is written.
                appendStandIn(out, add(tags[0]));
                copier.copy(out, m.first.start, m.first.length);
                appendStandIn(out, add(tags[1]));
            });
    }

    void writeHtml(TextBuffer &out, const InlineText &text) const
    {
        const QStringView chars = text.chars;
        qsizetype plainStart = 0;
        qsizetype ordinal = 0;
        for (qsizetype i = text.pieces.isEmpty() ? -1 : chars.indexOf(standInMark); i >= 0;
             i = ordinal == text.pieces.size() ? -1 : chars.indexOf(standInMark, i + 1)) {
            appendEncoded(out, chars.sliced(plainStart, i - plainStart));
            out.append(m_pieces.at(text.pieces.at(ordinal++)).html);
            plainStart = i + 1;
        }
        appendEncoded(out, chars.sliced(plainStart));
    }

    QString plainText(const InlineText &text) const
    {
        QString out;
        const QStringView chars = text.chars;
        qsizetype plainStart = 0;
        qsizetype ordinal = 0;
        for (qsizetype i = text.pieces.isEmpty() ? -1 : chars.indexOf(standInMark); i >= 0;
             i = ordinal == text.pieces.size() ? -1 : chars.indexOf(standInMark, i + 1)) {
            out.append(chars.sliced(plainStart, i - plainStart));
            out.append(m_pieces.at(text.pieces.at(ordinal++)).plain);
            plainStart = i + 1;
        }
        out.append(chars.sliced(plainStart));
        return out;
    }

    QList<Piece> m_pieces;
};

} // namespace

void appendEncoded(TextBuffer &out, QStringView text)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u != '&' && u != '<' && u != '>')
            continue;
        out.append(text.sliced(run, i - run));
        out.append(u == '&' ? QStringView(u"&amp;")
                            : (u == '<' ? QStringView(u"&lt;") : QStringView(u"&gt;")));
        run = i + 1;
    }
    out.append(text.sliced(run));
}

QString encoded(QStringView text)
{
    TextBuffer out(text.size() + 16);
    appendEncoded(out, text);
    return out.take();
}

QString encodedAttribute(QStringView text)
{
    return encoded(text).replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

void appendInlineHtml(TextBuffer &out, QStringView input)
{
    // Most text holds no markup at all: it only needs encoding.
    if (!mayHoldMarkup(input)) {
        appendEncoded(out, input);
        return;
    }
    InlineConverter().appendHtml(out, input);
}

QString inlineHtml(QStringView input)
{
    TextBuffer out(input.size() + input.size() / 8 + 16);
    appendInlineHtml(out, input);
    return out.take();
}

} // namespace Remote::Protocol::MarkdownToHTML::Detail
