#include "markdown_inline.h"

#include "markdown_bytes.h"

#include <QChar>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <vector>

namespace Core::MarkdownToHTML::Detail {

namespace {

// Where markup an earlier rule produced stands in the text: a byte that valid UTF-8
// never holds, so that no rule looks for it and no text can forge it.
constexpr char standIn = '\xFF';

// What a byte means to the writers: one of the three characters every text encodes, the
// double quote that attribute values also encode, or a character an inline rule starts
// with.
enum : quint8
{
    Encoded = 1,
    Quote = 2,
    Trigger = 4
};

constexpr std::array<quint8, 256> makeByteClasses()
{
    std::array<quint8, 256> classes{};
    classes['&'] = classes['<'] = classes['>'] = Encoded;
    classes['"'] = Quote;
    for (const unsigned char c : {'`', '!', '[', '*', '_', '~'})
        classes[c] = Trigger;
    return classes;
}

constexpr auto byteClasses = makeByteClasses();

QByteArrayView entity(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return "&quot;";
    }
}

// Copies `text` with every byte of the classes in `mask` written as its entity.
void appendEscaped(ByteBuffer &out, QByteArrayView text, quint8 mask)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(byteClasses[s[i]] & mask))
            continue;
        out.append(text.data() + run, i - run);
        out.append(entity(char(s[i])));
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

QByteArrayView viewOf(const std::string &text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

void appendStandIn(InlineText &out, qsizetype piece)
{
    out.chars.push_back(standIn);
    out.pieces.push_back(piece);
}

// Copies ranges of one text into another in increasing order, carrying the pieces of the
// stand-ins they hold: a rule walks its text once from left to right, so the next
// stand-in and its place among the pieces are remembered instead of counted again.
class RangeCopier
{
public:
    explicit RangeCopier(const InlineText &from)
        : m_from(from), m_next(from.pieces.empty() ? -1 : find(viewOf(from.chars), standIn, 0))
    {
    }

    void copy(InlineText &to, qsizetype start, qsizetype length)
    {
        const qsizetype end = start + length;
        skipTo(start);
        to.chars.append(m_from.chars, size_t(start), size_t(length));
        while (m_next >= 0 && m_next < end) {
            to.pieces.push_back(m_from.pieces[size_t(m_ordinal)]);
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
        m_next = m_ordinal == qsizetype(m_from.pieces.size())
                     ? -1
                     : find(viewOf(m_from.chars), standIn, m_next + 1);
    }

    const InlineText &m_from;
    qsizetype m_next;
    qsizetype m_ordinal = 0;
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

// The next occurrence of one byte.
class NextChar
{
public:
    NextChar(QByteArrayView text, char c) : m_text(text), m_char(c) {}

    qsizetype find(qsizetype from)
    {
        if (m_searched && from >= m_from && (m_found < 0 || m_found >= from))
            return m_found;
        m_searched = true;
        m_from = from;
        m_found = Detail::find(m_text, m_char, from);
        return m_found;
    }

private:
    QByteArrayView m_text;
    char m_char;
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

// Writes `text` with every non-overlapping match replaced, left to right, into `out`, and
// answers whether anything matched (when nothing did, `out` is left unused). Attempts
// start only at the pattern's first character. `tryAt` answers a failed Match, or one
// with end == -2 when no later position can match either. `build` adds the replacement,
// copying what it keeps of the match through the copier.
template <typename TryAt, typename Build>
bool replaceAll(const InlineText &text, InlineText &out, char trigger, TryAt tryAt, Build build)
{
    const QByteArrayView chars = viewOf(text.chars);
    qsizetype p = find(chars, trigger, 0);
    if (p < 0)
        return false;
    out.chars.reserve(size_t(chars.size() + 16));
    RangeCopier copier(text);
    qsizetype copied = 0;
    while (p >= 0) {
        const Match m = tryAt(p);
        if (m.end == -2)
            break;
        if (m.end < 0) {
            p = find(chars, trigger, p + 1);
            continue;
        }
        copier.copy(out, copied, p - copied);
        build(out, copier, m);
        copied = m.end;
        p = find(chars, trigger, copied);
    }
    if (copied == 0)
        return false;
    copier.copy(out, copied, chars.size() - copied);
    return true;
}

// "!\[([^\]]*)\]\(([^)\s]+)\)" (image, allowEmptyFirst) and "\[([^\]]+)\]\(([^)\s]+)\)"
// (link): the bracketed part, then the parenthesised target without spaces. The target
// becomes an attribute value, so it must be plain text: `target` also stops at a
// stand-in, which then fails the match.
template <typename Target>
Match bracketThenTarget(QByteArrayView s, qsizetype open, bool allowEmptyFirst, NextChar &close,
                        Target &target)
{
    const qsizetype q = close.find(open + 1);
    if (q < 0)
        return {-2, {}, {}};
    if ((!allowEmptyFirst && q == open + 1) || q + 1 >= s.size() || s[q + 1] != '(')
        return {};
    const qsizetype r = target.find(q + 2);
    if (r < 0 || r == q + 2 || s[r] != ')')
        return {};
    return {r + 1, {open + 1, q - open - 1}, {q + 2, r - q - 2}};
}

// "XX([^X]+)XX" for the doubled markers, "X([^X]+)X" for the single one.
Match delimited(QByteArrayView s, qsizetype p, char marker, bool doubled, NextChar &next)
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

// Where a link target or image source can hold no more: a space of any script, or
// markup, which an attribute value may not hold.
bool breaksTarget(QByteArrayView s, qsizetype i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return c == ' ' || (c >= '\t' && c <= '\r');
    if (c == static_cast<unsigned char>(standIn))
        return true;
    // Continuation bytes are read with the character they belong to.
    return c >= 0xC0 && QChar::isSpace(codePointAt(s, i));
}

// For every position, the ")" that closes one more parenthesis than the text from there
// on opens, or -1. The balance of "(" over ")" before each position changes by one at a
// time, so the first later position where it is lower is the first where it is exactly
// one lower: one walk from the end finds them all.
std::vector<qsizetype> balancedCloses(QByteArrayView s)
{
    std::vector<qsizetype> result(size_t(s.size() + 1), 0);
    qsizetype low = 0, high = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        result[size_t(i + 1)] = result[size_t(i)] + (s[i] == '(') - (s[i] == ')');
        low = std::min(low, result[size_t(i + 1)]);
        high = std::max(high, result[size_t(i + 1)]);
    }
    std::vector<qsizetype> lastAt(size_t(high - low + 1), -1);
    for (qsizetype i = s.size(); i >= 0; --i) {
        const qsizetype level = result[size_t(i)];
        const qsizetype lower = level > low ? lastAt[size_t(level - 1 - low)] : -1;
        lastAt[size_t(level - low)] = i;
        result[size_t(i)] = lower < 0 ? -1 : lower - 1;
    }
    return result;
}

// Where a link target or image source that starts at a position ends: at the ")" that
// closes it, -1 when a space or markup comes first. Parentheses in balanced pairs belong
// to the target ("Foo_(bar)", "alert(1)"), so that the ")" closing such a pair is not left
// behind as text; a target with a "(" that is never closed ends at its first ")".
class TargetEnd
{
public:
    explicit TargetEnd(QByteArrayView s)
        : m_s(s), m_stop(s.size(), {s, true}), m_break(s.size(), {s, false}), m_open(s, '(')
    {
    }

    // Positions asked for never decrease.
    qsizetype find(qsizetype start)
    {
        const qsizetype first = m_stop.find(start);
        if (first < 0 || m_s[first] != ')')
            return -1;
        const qsizetype open = m_open.find(start);
        if (open < 0 || open > first)
            return first;
        if (m_closes.empty())
            m_closes = balancedCloses(m_s);
        const qsizetype closing = m_closes[size_t(start)];
        const qsizetype broken = m_break.find(start);
        return closing >= 0 && (broken < 0 || broken > closing) ? closing : first;
    }

private:
    struct Stop
    {
        QByteArrayView s;
        bool atParenthesis;
        bool operator()(qsizetype i) const
        {
            return (atParenthesis && s[i] == ')') || breaksTarget(s, i);
        }
    };

    QByteArrayView m_s;
    NextFinder<Stop> m_stop;
    NextFinder<Stop> m_break;
    NextChar m_open;
    std::vector<qsizetype> m_closes; // made when a target first holds "("
};

bool equalsIgnoringAsciiCase(QByteArrayView text, QByteArrayView lowerCase)
{
    if (text.size() != lowerCase.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lowerCase[i])
            return false;
    }
    return true;
}

// The text as it is, a byte order mark at its start included.
QString wideText(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

// Only web and mail addresses and relative ones may be link targets or image sources;
// any other scheme ("javascript:", "data:", "file:" and the like) becomes "#". A colon
// before any "/", "?" or "#" marks a scheme.
QByteArrayView safeTarget(QByteArrayView target)
{
    const qsizetype colon = find(target, ':', 0);
    if (colon < 0)
        return target;
    const QByteArrayView head = target.first(colon);
    bool ascii = true;
    for (const char c : head) {
        if (c == '/' || c == '?' || c == '#')
            return target;
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    for (const QByteArrayView scheme :
         {QByteArrayView("http"), QByteArrayView("https"), QByteArrayView("mailto")}) {
        if (equalsIgnoringAsciiCase(head, scheme))
            return target;
        // Letters of other scripts may fold to these (the long s to "s"), as they did
        // when schemes were compared as wide text.
        if (!ascii && wideText(head).compare(QLatin1StringView(scheme), Qt::CaseInsensitive) == 0)
            return target;
    }
    return "#";
}

} // namespace

void appendEncoded(ByteBuffer &out, QByteArrayView text)
{
    appendEscaped(out, text, Encoded);
}

void appendEncodedAttribute(ByteBuffer &out, QByteArrayView text)
{
    appendEscaped(out, text, Encoded | Quote);
}

void InlineWriter::append(ByteBuffer &out, QByteArrayView text)
{
    // Most text holds no markup at all: it is only encoded, in the same pass that looks
    // for the characters the rules start with.
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype start = out.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint8 kind = byteClasses[s[i]];
        if (!(kind & (Encoded | Trigger)))
            continue;
        if (kind & Trigger) {
            out.truncate(start);
            convert(out, text);
            return;
        }
        out.append(text.data() + run, i - run);
        out.append(entity(char(s[i])));
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

void InlineWriter::convert(ByteBuffer &out, QByteArrayView text)
{
    m_store.truncate(0);
    m_pieces.clear();
    InlineText *text1 = &m_first;
    InlineText *text2 = &m_second;
    text1->clear();
    text1->chars.append(text.data(), size_t(text.size()));
    // Each rule reads the text the one before it left and writes a new one only when it
    // matched.
    const auto apply = [&](bool (InlineWriter::*rule)(const InlineText &, InlineText &)) {
        text2->clear();
        if ((this->*rule)(*text1, *text2))
            std::swap(text1, text2);
    };
    apply(&InlineWriter::codeSpans);
    apply(&InlineWriter::images);
    apply(&InlineWriter::links);
    emphasis(*text1, *text2);
    writeHtml(out, *text1);
}

qsizetype InlineWriter::addFixed(QByteArrayView html)
{
    m_pieces.push_back({html.data(), 0, html.size(), 0, 0});
    return qsizetype(m_pieces.size()) - 1;
}

qsizetype InlineWriter::finishPiece(qsizetype htmlStart, QByteArrayView plain)
{
    const qsizetype plainStart = m_store.size();
    m_store.append(plain);
    m_pieces.push_back(
        {nullptr, htmlStart, plainStart - htmlStart, plainStart, m_store.size() - plainStart});
    return qsizetype(m_pieces.size()) - 1;
}

QByteArrayView InlineWriter::htmlOf(qsizetype piece) const
{
    const Piece &p = m_pieces[size_t(piece)];
    return p.fixed ? QByteArrayView(p.fixed, p.htmlLength) : m_store.view(p.html, p.htmlLength);
}

// Code spans first, so that no other rule sees their text.
bool InlineWriter::codeSpans(const InlineText &text, InlineText &out)
{
    const QByteArrayView s = viewOf(text.chars);
    NextChar next(s, '`');
    return replaceAll(
        text, out, '`', [&](qsizetype p) { return delimited(s, p, '`', false, next); },
        [&](InlineText &to, RangeCopier &, const Match &m) {
            const QByteArrayView code = s.sliced(m.first.start, m.first.length);
            const qsizetype html = startPiece();
            m_store.appendLiteral("<code>");
            appendEncoded(m_store, code);
            m_store.appendLiteral("</code>");
            appendStandIn(to, finishPiece(html, code));
        });
}

bool InlineWriter::images(const InlineText &text, InlineText &out)
{
    const QByteArrayView s = viewOf(text.chars);
    NextChar close(s, ']');
    TargetEnd target(s);
    return replaceAll(
        text, out, '!',
        [&](qsizetype p) {
            if (p + 1 >= s.size() || s[p + 1] != '[')
                return Match{};
            return bracketThenTarget(s, p + 1, true, close, target);
        },
        [&](InlineText &to, RangeCopier &copier, const Match &m) {
            const QByteArrayView src = safeTarget(s.sliced(m.second.start, m.second.length));
            InlineText alt = copier.sliced(m.first.start, m.first.length);
            InlineText scratch;
            emphasis(alt, scratch);
            const std::string altText = plainText(alt);
            const qsizetype html = startPiece();
            m_store.appendLiteral("<img src=\"");
            appendEncodedAttribute(m_store, src);
            m_store.appendLiteral("\" alt=\"");
            appendEncodedAttribute(m_store, viewOf(altText));
            m_store.appendLiteral("\">");
            appendStandIn(to, finishPiece(html));
        });
}

bool InlineWriter::links(const InlineText &text, InlineText &out)
{
    const QByteArrayView s = viewOf(text.chars);
    NextChar close(s, ']');
    TargetEnd target(s);
    return replaceAll(
        text, out, '[', [&](qsizetype p) { return bracketThenTarget(s, p, false, close, target); },
        [&](InlineText &to, RangeCopier &copier, const Match &m) {
            const QByteArrayView href = safeTarget(s.sliced(m.second.start, m.second.length));
            const qsizetype html = startPiece();
            m_store.appendLiteral("<a href=\"");
            appendEncodedAttribute(m_store, href);
            m_store.appendLiteral("\">");
            appendStandIn(to, finishPiece(html));
            copier.copy(to, m.first.start, m.first.length);
            appendStandIn(to, addFixed("</a>"));
        });
}

// The emphasis rules in their order, over `text` in place.
void InlineWriter::emphasis(InlineText &text, InlineText &scratch)
{
    const auto apply = [&](char marker, bool doubled, QByteArrayView open, QByteArrayView close) {
        scratch.clear();
        if (delimitedRule(text, scratch, marker, doubled, open, close))
            std::swap(text, scratch);
    };
    apply('*', true, "<strong>", "</strong>");
    apply('_', true, "<strong>", "</strong>");
    apply('*', false, "<em>", "</em>");
    apply('~', true, "<del>", "</del>");
}

bool InlineWriter::delimitedRule(const InlineText &text, InlineText &out, char marker, bool doubled,
                                 QByteArrayView open, QByteArrayView close)
{
    const QByteArrayView s = viewOf(text.chars);
    NextChar next(s, marker);
    return replaceAll(
        text, out, marker, [&](qsizetype p) { return delimited(s, p, marker, doubled, next); },
        [&](InlineText &to, RangeCopier &copier, const Match &m) {
            appendStandIn(to, addFixed(open));
            copier.copy(to, m.first.start, m.first.length);
            appendStandIn(to, addFixed(close));
        });
}

void InlineWriter::writeHtml(ByteBuffer &out, const InlineText &text) const
{
    const QByteArrayView chars = viewOf(text.chars);
    qsizetype plainStart = 0;
    for (const qsizetype piece : text.pieces) {
        const qsizetype at = find(chars, standIn, plainStart);
        appendEncoded(out, chars.sliced(plainStart, at - plainStart));
        out.append(htmlOf(piece));
        plainStart = at + 1;
    }
    appendEncoded(out, chars.sliced(plainStart));
}

std::string InlineWriter::plainText(const InlineText &text) const
{
    std::string out;
    const QByteArrayView chars = viewOf(text.chars);
    qsizetype plainStart = 0;
    for (const qsizetype piece : text.pieces) {
        const qsizetype at = find(chars, standIn, plainStart);
        out.append(chars.data() + plainStart, size_t(at - plainStart));
        const Piece &p = m_pieces[size_t(piece)];
        out.append(m_store.data() + p.plain, size_t(p.plainLength));
        plainStart = at + 1;
    }
    out.append(chars.data() + plainStart, size_t(chars.size() - plainStart));
    return out;
}

} // namespace Core::MarkdownToHTML::Detail
