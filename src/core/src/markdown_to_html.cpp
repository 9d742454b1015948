#include "core/markdown_to_html.h"

#include "core/utf8_check.h"
#include "markdown_bytes.h"
#include "markdown_inline.h"

#include <QChar>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

namespace Core::MarkdownToHTML {

using Detail::appendEncoded;
using Detail::appendEncodedAttribute;
using Detail::ByteBuffer;
using Detail::codePointAt;
using Detail::find;

namespace {

// Tabs and the space separators of every script; never line breaks.
bool isBlank(QByteArrayView text, qsizetype at, qsizetype *width)
{
    const auto c = static_cast<unsigned char>(text[at]);
    *width = 1;
    if (c < 0x80)
        return c == ' ' || c == '\t';
    return QChar::category(codePointAt(text, at, width)) == QChar::Separator_Space;
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0, end = text.size(), width = 0;
    while (begin < end && isBlank(text, begin, &width))
        begin += width;
    while (end > begin) {
        const qsizetype start = Detail::characterStartBefore(text, end);
        if (start < begin || !isBlank(text, start, &width) || start + width != end)
            break;
        end = start;
    }
    return text.sliced(begin, end - begin);
}

bool contains(QByteArrayView text, char c)
{
    return find(text, c, 0) >= 0;
}

bool startsWithFence(QByteArrayView line)
{
    return line.startsWith("```");
}

// `line` starts with `c` followed by a space.
bool startsWithMarker(QByteArrayView line, char c)
{
    return line.size() >= 2 && line[0] == c && line[1] == ' ';
}

bool isHorizontalRule(QByteArrayView line)
{
    // More than two characters besides spaces, all the same rule character.
    char marker = 0;
    qsizetype count = 0;
    for (const char c : line) {
        if (c == ' ')
            continue;
        if (count == 0) {
            if (c != '-' && c != '*' && c != '_')
                return false;
            marker = c;
        } else if (c != marker) {
            return false;
        }
        ++count;
    }
    return count > 2;
}

struct ListItem
{
    bool ordered = false;
    QByteArrayView text;
};

std::optional<ListItem> listItem(QByteArrayView line)
{
    if (startsWithMarker(line, '-') || startsWithMarker(line, '*') || startsWithMarker(line, '+'))
        return ListItem{false, line.sliced(2)};
    // The katakana middle dot, U+30FB, needs no space after it.
    if (line.startsWith("\xE3\x83\xBB"))
        return ListItem{false, line.sliced(3)};
    // A run of number characters (any script, full-width digits too), then ". " or ") ".
    qsizetype i = 0;
    while (i < line.size()) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            if (c < '0' || c > '9')
                break;
            ++i;
            continue;
        }
        qsizetype width = 1;
        if (!QChar::isNumber(codePointAt(line, i, &width)))
            break;
        i += width;
    }
    if (i == 0)
        return std::nullopt;
    const QByteArrayView rest = line.sliced(i);
    if (startsWithMarker(rest, '.') || startsWithMarker(rest, ')'))
        return ListItem{true, rest.sliced(2)};
    return std::nullopt;
}

bool isTableSeparator(QByteArrayView line)
{
    if (!contains(line, '|') || !contains(line, '-'))
        return false;
    for (const char c : line) {
        if (c != '|' && c != '-' && c != ':' && c != ' ')
            return false;
    }
    return true;
}

// Where the text's last line that is not blank ends, or -1 when every line is blank.
qsizetype contentEnd(QByteArrayView text)
{
    qsizetype end = text.size();
    while (true) {
        qsizetype start = end;
        while (start > 0 && text[start - 1] != '\n')
            --start;
        if (!trimmed(text.sliced(start, end - start)).isEmpty())
            return end;
        if (start == 0)
            return -1;
        end = start - 1;
    }
}

// The text with every CR LF pair and every other CR made one LF.
QByteArray withLineFeeds(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.append(text[i]);
            continue;
        }
        out.append('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return out;
}

// One line of the text: its bytes and where the next line starts.
struct Line
{
    QByteArrayView text;
    qsizetype next = 0;
};

// Walks the lines and writes one HTML block per Markdown block, the blocks separated by
// line breaks. Lines are known by where they start in the text.
class BlockWriter
{
public:
    BlockWriter(QByteArrayView text, qsizetype end, ByteBuffer &out)
        : m_text(text.first(end)), m_out(out)
    {
    }

    // Writes blocks until the output holds at least `stopAt` bytes or the text ends;
    // whether every block was written. Each block reads only up to where it ends, so the
    // blocks written are the same whether or not the writer stops early.
    bool run(qsizetype stopAt)
    {
        qsizetype at = 0;
        while (hasLine(at) && m_out.size() < stopAt)
            at = block(at);
        return !hasLine(at);
    }

private:
    bool hasLine(qsizetype at) const { return at < m_text.size(); }

    Line lineAt(qsizetype at) const
    {
        const qsizetype end = find(m_text, '\n', at);
        if (end < 0)
            return {m_text.sliced(at), m_text.size() + 1};
        return {m_text.sliced(at, end - at), end + 1};
    }

    qsizetype block(qsizetype at)
    {
        const Line raw = lineAt(at);
        const QByteArrayView line = trimmed(raw.text);
        if (startsWithFence(line))
            return fencedCode(raw.next, line);
        if (line.isEmpty())
            return raw.next;
        if (isHorizontalRule(line)) {
            startBlock();
            m_out.appendLiteral("<hr>");
            return raw.next;
        }
        if (line.startsWith('#'))
            return heading(raw.next, line);
        if (hasLine(raw.next) && contains(line, '|')) {
            const Line separator = lineAt(raw.next);
            if (isTableSeparator(trimmed(separator.text)))
                return table(separator.next, line);
        }
        if (line.startsWith('>'))
            return quote(at);
        if (const auto item = listItem(line))
            return list(at, item->ordered);
        return paragraph(at);
    }

    void startBlock()
    {
        if (m_started)
            m_out.append('\n');
        m_started = true;
    }

    qsizetype fencedCode(qsizetype first, QByteArrayView fence)
    {
        const QByteArrayView language = trimmed(fence.sliced(3));
        startBlock();
        m_out.appendLiteral("<pre><code");
        if (!language.isEmpty()) {
            m_out.appendLiteral(" class=\"language-");
            appendEncodedAttribute(m_out, language);
            m_out.append('"');
        }
        m_out.append('>');
        // The code lines stand one after another in the text, their line breaks between
        // them, so they are encoded as one piece.
        qsizetype at = first;
        qsizetype codeEnd = first;
        while (hasLine(at)) {
            const Line line = lineAt(at);
            if (startsWithFence(trimmed(line.text)))
                break;
            codeEnd = at + line.text.size();
            at = line.next;
        }
        if (codeEnd > first)
            appendEncoded(m_out, m_text.sliced(first, codeEnd - first));
        m_out.appendLiteral("</code></pre>");
        return hasLine(at) ? lineAt(at).next : at; // after the closing fence
    }

    qsizetype heading(qsizetype next, QByteArrayView line)
    {
        qsizetype level = 0;
        while (level < 6 && level < line.size() && line[level] == '#')
            ++level;
        const char digit = char('0' + level);
        startBlock();
        m_out.appendLiteral("<h");
        m_out.append(digit);
        m_out.append('>');
        m_inline.append(m_out, trimmed(line.sliced(level)));
        m_out.appendLiteral("</h");
        m_out.append(digit);
        m_out.append('>');
        return next;
    }

    // The cells of a row: the trimmed line without one leading and one trailing "|",
    // split at every "|", each cell trimmed.
    void tableRow(QByteArrayView line, QByteArrayView cellTag)
    {
        QByteArrayView cells = trimmed(line);
        if (cells.startsWith('|'))
            cells = cells.sliced(1);
        if (cells.endsWith('|'))
            cells.chop(1);
        m_out.appendLiteral("<tr>");
        qsizetype start = 0;
        while (true) {
            const qsizetype bar = find(cells, '|', start);
            const qsizetype end = bar < 0 ? cells.size() : bar;
            m_out.append('<');
            m_out.append(cellTag);
            m_out.append('>');
            m_inline.append(m_out, trimmed(cells.sliced(start, end - start)));
            m_out.appendLiteral("</");
            m_out.append(cellTag);
            m_out.append('>');
            if (bar < 0)
                break;
            start = bar + 1;
        }
        m_out.appendLiteral("</tr>");
    }

    qsizetype table(qsizetype rows, QByteArrayView header)
    {
        startBlock();
        m_out.appendLiteral("<table><thead>");
        tableRow(header, "th");
        m_out.appendLiteral("</thead><tbody>");
        qsizetype at = rows;
        while (hasLine(at)) {
            const Line row = lineAt(at);
            if (!contains(row.text, '|') || trimmed(row.text).isEmpty())
                break;
            tableRow(row.text, "td");
            at = row.next;
        }
        m_out.appendLiteral("</tbody></table>");
        return at;
    }

    // Adds one line to the lines of a paragraph or quote, which are joined by spaces; a
    // single line is used where it stands.
    void join(QByteArrayView line, bool first)
    {
        if (first) {
            m_single = line;
            m_joined.clear();
            return;
        }
        if (m_joined.empty())
            m_joined.append(m_single.data(), size_t(m_single.size()));
        m_joined.push_back(' ');
        m_joined.append(line.data(), size_t(line.size()));
    }
    QByteArrayView joined() const
    {
        return m_joined.empty() ? m_single
                                : QByteArrayView(m_joined.data(), qsizetype(m_joined.size()));
    }

    qsizetype quote(qsizetype at)
    {
        const qsizetype first = at;
        while (hasLine(at)) {
            const Line raw = lineAt(at);
            const QByteArrayView line = trimmed(raw.text);
            if (!line.startsWith('>'))
                break;
            join(trimmed(line.sliced(1)), at == first);
            at = raw.next;
        }
        startBlock();
        m_out.appendLiteral("<blockquote><p>");
        m_inline.append(m_out, joined());
        m_out.appendLiteral("</p></blockquote>");
        return at;
    }

    qsizetype list(qsizetype at, bool ordered)
    {
        const QByteArrayView tag = ordered ? "ol" : "ul";
        startBlock();
        m_out.append('<');
        m_out.append(tag);
        m_out.append('>');
        while (hasLine(at)) {
            const Line raw = lineAt(at);
            const auto item = listItem(trimmed(raw.text));
            if (!item || item->ordered != ordered)
                break;
            m_out.appendLiteral("<li>");
            m_inline.append(m_out, item->text);
            m_out.appendLiteral("</li>");
            at = raw.next;
        }
        m_out.appendLiteral("</");
        m_out.append(tag);
        m_out.append('>');
        return at;
    }

    qsizetype paragraph(qsizetype at)
    {
        const qsizetype first = at;
        while (hasLine(at)) {
            const Line raw = lineAt(at);
            const QByteArrayView line = trimmed(raw.text);
            if (at != first && (line.isEmpty() || isHorizontalRule(line) || line.startsWith('#') ||
                                listItem(line) || line.startsWith('>') || startsWithFence(line)))
                break;
            join(line, at == first);
            at = raw.next;
        }
        startBlock();
        m_out.appendLiteral("<p>");
        m_inline.append(m_out, joined());
        m_out.appendLiteral("</p>");
        return at;
    }

    const QByteArrayView m_text;
    ByteBuffer &m_out;
    Detail::InlineWriter m_inline;
    // The lines of a paragraph or quote: the first where it stands, or all of them joined
    // by spaces; kept to reuse its memory.
    QByteArrayView m_single;
    std::string m_joined;
    bool m_started = false;
};

// Appends the HTML fragment of the Markdown to `out`, block by block until `out` holds
// `stopAt` bytes; whether every block was written.
bool appendBody(ByteBuffer &out, QByteArrayView markdown,
                qsizetype stopAt = std::numeric_limits<qsizetype>::max())
{
    QByteArray normalised;
    QByteArrayView text = markdown;
    if (contains(text, '\r')) {
        normalised = withLineFeeds(text);
        text = normalised;
    }
    const qsizetype end = contentEnd(text);
    if (end < 0)
        return true;
    return BlockWriter(text, end, out).run(stopAt);
}

// What each character may add to the HTML beyond itself: the tags around a line, an
// entity, its share of the tags an inline rule writes for a pair of markers, a table
// cell's tags.
constexpr std::array<quint8, 256> makeGrowth()
{
    std::array<quint8, 256> growth{};
    growth['\n'] = 12;
    growth['|'] = 9;
    growth['*'] = growth['_'] = growth['~'] = 4;
    growth['`'] = 6;
    growth['&'] = 4;
    growth['<'] = growth['>'] = 3;
    growth['"'] = 5;
    growth['['] = 11;
    growth['!'] = 3;
    growth['#'] = 4;
    return growth;
}

// A generous estimate of the HTML's size, so that the page is written into one
// allocation: growing it would allocate (and copy) the whole page again. The part of a
// large allocation that is never written to takes no memory.
qsizetype expectedHtmlBytes(QByteArrayView markdown)
{
    static constexpr auto growth = makeGrowth();
    qsizetype size = markdown.size() + 64;
    for (const char c : markdown)
        size += growth[static_cast<unsigned char>(c)];
    return size;
}

// The bytes of a file as the converter reads them: bytes that are not UTF-8 read as
// U+FFFD (in `repaired`), and a byte order mark that starts the file is not part of its
// text, as when the file is read as wide text. After this no text holds a byte that the
// inline rules use for their markup.
QByteArrayView readable(QByteArrayView markdown, QByteArray &repaired)
{
    if (!Core::isValidUtf8(markdown)) {
        repaired = QString::fromUtf8(markdown).toUtf8();
        return repaired;
    }
    return markdown.startsWith("\xEF\xBB\xBF") ? markdown.sliced(3) : markdown;
}

QByteArray bodyOf(QByteArrayView markdown)
{
    ByteBuffer html(expectedHtmlBytes(markdown));
    appendBody(html, markdown);
    return html.take();
}

QByteArray pageOf(const QString &title, QByteArrayView markdown, const QString &extraStyle,
                  qsizetype stopAt = std::numeric_limits<qsizetype>::max(),
                  bool *complete = nullptr)
{
    // Where only the start is written, an estimate over as many bytes of Markdown as the
    // HTML is to hold is enough for most texts; the buffer grows for the others.
    const QByteArrayView estimated = markdown.first(std::min(markdown.size(), stopAt));
    ByteBuffer html(expectedHtmlBytes(estimated) + Detail::styleSheetUtf8().size() + 512);
    html.appendLiteral("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, "
                       "initial-scale=1\">\n<title>");
    appendEncoded(html, title.toUtf8());
    html.appendLiteral("</title>\n<style>");
    html.append(Detail::styleSheetUtf8());
    html.append(extraStyle.toUtf8());
    html.appendLiteral("</style>\n</head>\n<body>\n");
    const bool whole = appendBody(html, markdown, stopAt);
    if (complete)
        *complete = whole;
    html.appendLiteral("\n</body>\n</html>");
    return html.take();
}

} // namespace

bool isMarkdown(const QString &filePath)
{
    const QString name = QFileInfo(filePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    static const QStringList extensions{QStringLiteral("md"),    QStringLiteral("markdown"),
                                        QStringLiteral("mdown"), QStringLiteral("mkd"),
                                        QStringLiteral("mkdn"),  QStringLiteral("mdtext")};
    return extensions.contains(name.sliced(dot + 1).toLower());
}

bool isMarkdown(const QUrl &fileUrl)
{
    return isMarkdown(fileUrl.path());
}

QByteArray bodyUtf8(QByteArrayView markdown)
{
    QByteArray repaired;
    return bodyOf(readable(markdown, repaired));
}

QByteArray pageUtf8(const QString &title, QByteArrayView markdown, const QString &extraStyle)
{
    QByteArray repaired;
    return pageOf(title, readable(markdown, repaired), extraStyle);
}

QByteArray pageStartUtf8(const QString &title, QByteArrayView markdown, qsizetype minimumBytes,
                         bool *complete)
{
    QByteArray repaired;
    return pageOf(title, readable(markdown, repaired), {}, minimumBytes, complete);
}

bool isUtf8(QByteArrayView bytes)
{
    return Core::isValidUtf8(bytes);
}

QString body(const QString &markdown)
{
    return QString::fromUtf8(bodyOf(markdown.toUtf8()));
}

QString page(const QString &title, const QString &markdown, const QString &extraStyle)
{
    return QString::fromUtf8(pageOf(title, markdown.toUtf8(), extraStyle));
}

} // namespace Core::MarkdownToHTML
