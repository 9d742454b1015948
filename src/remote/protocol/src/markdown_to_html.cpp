/*
 * Turns Markdown text into an HTML body or a whole page, and tells Markdown files by their
 * extension. body() makes every line end a single break, splits the text into line views that all
 * point into one local copy and drops trailing blank lines. It hands the lines to BlockWriter,
 * which decides each block's kind from its first trimmed line and appends that block's HTML to one
 * TextBuffer. Block text goes through the inline helpers, which also encode it, while code blocks
 * are only encoded. page() wraps the body with the encoded title and the style sheet followed by
 * the extra style.
 */
#include "remote_protocol/markdown_to_html.h"

#include "markdown_inline.h"

#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace Remote::Protocol::MarkdownToHTML {

using Detail::appendEncoded;
using Detail::appendInlineHtml;
using Detail::encoded;
using Detail::encodedAttribute;

namespace {

// Tabs and the Unicode space separators; never line breaks.
bool isBlank(QChar c)
{
    // ASCII is settled by two comparisons, so the Unicode category lookup runs only for other
    // characters.
    if (c.unicode() < 0x80)
        return c == QLatin1Char(' ') || c == QLatin1Char('\t');
    return c.category() == QChar::Separator_Space;
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Only the first three characters are checked, so "```cpp" is a fence whose rest names the
// language.
bool startsWithFence(QStringView line)
{
    return line.size() >= 3 && line[0] == QLatin1Char('`') && line[1] == QLatin1Char('`') &&
           line[2] == QLatin1Char('`');
}

// `line` starts with `c` followed by a space.
bool startsWithMarker(QStringView line, char c)
{
    return line.size() >= 2 && line[0] == QLatin1Char(c) && line[1] == QLatin1Char(' ');
}

// The text split at every occurrence of `separator`, empty parts kept.
QList<QStringView> splitAt(QStringView text, QChar separator)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    // Each search resumes after the last separator found. "a||b" gives "a", "" and "b", and text
    // without the separator is its own only part, so the list is never empty.
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, start)) {
        parts.append(text.sliced(start, at - start));
        start = at + 1;
    }
    parts.append(text.sliced(start));
    return parts;
}

bool isHorizontalRule(QStringView line)
{
    // More than two characters besides spaces, all the same rule character.
    QChar marker;
    qsizetype count = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' '))
            continue;
        if (count == 0) {
            if (c != QLatin1Char('-') && c != QLatin1Char('*') && c != QLatin1Char('_'))
                return false;
            marker = c;
        } else if (c != marker) {
            return false;
        }
        ++count;
    }
    // "- - -" counts three and is a rule, while "--" counts two and is not. Spaces are skipped,
    // but a tab between marks ends the match.
    return count > 2;
}

struct ListItem
{
    bool ordered = false;
    QStringView text;
};

std::optional<ListItem> listItem(QStringView line)
{
    if (startsWithMarker(line, '-') || startsWithMarker(line, '*') || startsWithMarker(line, '+'))
        return ListItem{false, line.sliced(2)};
    // A line starting with U+30FB is an unordered item even without a following space; only that
    // one character is cut.
    if (line.startsWith(QChar(0x30FB)))
        return ListItem{false, line.sliced(1)};
    // A run of number characters (any script, full-width digits too), then ". " or ") ".
    qsizetype i = 0;
    while (i < line.size()) {
        char32_t code = line[i].unicode();
        qsizetype width = 1;
        // A number outside the basic plane comes as a surrogate pair, is read as one code point
        // and advances two units.
        if (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(line[i], line[i + 1]);
            width = 2;
        }
        if (!QChar::isNumber(code))
            break;
        i += width;
    }
    if (i == 0)
        return std::nullopt;
    const QStringView rest = line.sliced(i);
    // "12. milk" reads two digits, leaves ". milk" and gives the ordered item "milk". "12.milk", a
    // bare "12" and a line with no leading number give nothing.
    if (startsWithMarker(rest, '.') || startsWithMarker(rest, ')'))
        return ListItem{true, rest.sliced(2)};
    return std::nullopt;
}

bool isTableSeparator(QStringView line)
{
    // Both a bar and a dash are needed, so a line of only bars and spaces is no separator, while
    // "|---|:--:|" is one.
    if (!line.contains(QLatin1Char('|')) || !line.contains(QLatin1Char('-')))
        return false;
    for (const QChar c : line) {
        if (c != QLatin1Char('|') && c != QLatin1Char('-') && c != QLatin1Char(':') &&
            c != QLatin1Char(' '))
            return false;
    }
    return true;
}

QList<QStringView> tableCells(QStringView line)
{
    // Outer bars are optional: "| a | b |" and "a | b" both give the cells "a" and "b", while "a |
    // | b" keeps an empty middle cell.
    QStringView t = trimmed(line);
    if (t.startsWith(QLatin1Char('|')))
        t = t.sliced(1);
    if (t.endsWith(QLatin1Char('|')))
        t = t.chopped(1);
    QList<QStringView> cells = splitAt(t, QLatin1Char('|'));
    for (auto &cell : cells)
        cell = trimmed(cell);
    return cells;
}

// Walks the lines and writes one HTML block per Markdown block, the blocks separated by
// line breaks, into one text.
class BlockWriter
{
public:
    BlockWriter(const QList<QStringView> &lines, Detail::TextBuffer &out)
        : m_lines(lines), m_out(out)
    {
    }

    void run()
    {
        qsizetype i = 0;
        // Each handler returns an index past the one it was given, so the loop ends. A fence
        // without a closing line returns one past the end.
        while (i < m_lines.size())
            i = block(i);
    }

private:
    qsizetype block(qsizetype i)
    {
        // The order of tests decides between kinds. A fence wins over everything, and a rule is
        // tested before lists, so "- - -" is a rule and not an item. A table needs its next line
        // to be a separator, and a line that matches nothing starts a paragraph.
        const QStringView line = trimmed(m_lines[i]);
        if (startsWithFence(line))
            return fencedCode(i, line);
        if (line.isEmpty())
            return i + 1;
        if (isHorizontalRule(line)) {
            startBlock();
            m_out.append(QStringView(u"<hr>"));
            return i + 1;
        }
        if (line.startsWith(QLatin1Char('#')))
            return heading(i, line);
        if (i + 1 < m_lines.size() && line.contains(QLatin1Char('|')) &&
            isTableSeparator(trimmed(m_lines[i + 1])))
            return table(i, line);
        if (line.startsWith(QLatin1Char('>')))
            return quote(i);
        if (const auto item = listItem(line))
            return list(i, item->ordered);
        return paragraph(i);
    }

    // A line break goes before every block except the first, so the output neither starts nor ends
    // with one.
    void startBlock()
    {
        if (m_started)
            m_out.append(QLatin1Char('\n'));
        m_started = true;
    }

    // Lines up to the next fence line are written untrimmed and encoded, without inline markup,
    // joined by line breaks. With no closing fence the code runs to the end of the text.
    qsizetype fencedCode(qsizetype i, QStringView fence)
    {
        const QStringView language = trimmed(fence.sliced(3));
        startBlock();
        m_out.append(QStringView(u"<pre><code"));
        if (!language.isEmpty()) {
            m_out.append(QStringView(u" class=\"language-"));
            m_out.append(encodedAttribute(language));
            m_out.append(QLatin1Char('"'));
        }
        m_out.append(QLatin1Char('>'));
        qsizetype j = i + 1;
        for (; j < m_lines.size() && !startsWithFence(trimmed(m_lines[j])); ++j) {
            if (j > i + 1)
                m_out.append(QLatin1Char('\n'));
            appendEncoded(m_out, m_lines[j]);
        }
        m_out.append(QStringView(u"</code></pre>"));
        return j + 1; // after the closing fence
    }

    qsizetype heading(qsizetype i, QStringView line)
    {
        qsizetype level = 0;
        // At most six marks count: "### Tools" gives an h3 with the text "Tools", while seven
        // marks give an h6 with the seventh mark left in the text.
        while (level < 6 && level < line.size() && line[level] == QLatin1Char('#'))
            ++level;
        const QChar digit(char16_t('0' + level));
        startBlock();
        m_out.append(QStringView(u"<h")).append(digit).append(QLatin1Char('>'));
        appendInlineHtml(m_out, trimmed(line.sliced(level)));
        m_out.append(QStringView(u"</h")).append(digit).append(QLatin1Char('>'));
        return i + 1;
    }

    void tableRow(QStringView line, QStringView cellTag)
    {
        m_out.append(QStringView(u"<tr>"));
        // Each row gets as many cells as its own line has; header and body rows are not matched up
        // in count.
        for (const QStringView cell : tableCells(line)) {
            m_out.append(QLatin1Char('<')).append(cellTag).append(QLatin1Char('>'));
            appendInlineHtml(m_out, cell);
            m_out.append(QStringView(u"</")).append(cellTag).append(QLatin1Char('>'));
        }
        m_out.append(QStringView(u"</tr>"));
    }

    qsizetype table(qsizetype i, QStringView header)
    {
        startBlock();
        m_out.append(QStringView(u"<table><thead>"));
        tableRow(header, u"th");
        m_out.append(QStringView(u"</thead><tbody>"));
        // Rows start after the separator line and go on while a line holds a bar and is not blank.
        qsizetype j = i + 2;
        while (j < m_lines.size() && m_lines[j].contains(QLatin1Char('|')) &&
               !trimmed(m_lines[j]).isEmpty()) {
            tableRow(m_lines[j], u"td");
            ++j;
        }
        m_out.append(QStringView(u"</tbody></table>"));
        return j;
    }

    qsizetype quote(qsizetype i)
    {
        m_joined.clear();
        qsizetype j = i;
        for (; j < m_lines.size(); ++j) {
            const QStringView line = trimmed(m_lines[j]);
            if (!line.startsWith(QLatin1Char('>')))
                break;
            if (j > i)
                m_joined.append(QLatin1Char(' '));
            // "> a" and ">b" become the one paragraph "a b": only the first '>' and the blanks
            // around the rest are cut.
            m_joined.append(trimmed(line.sliced(1)));
        }
        startBlock();
        m_out.append(QStringView(u"<blockquote><p>"));
        appendInlineHtml(m_out, m_joined);
        m_out.append(QStringView(u"</p></blockquote>"));
        return j;
    }

    qsizetype list(qsizetype i, bool ordered)
    {
        const QStringView tag = ordered ? QStringView(u"ol") : QStringView(u"ul");
        startBlock();
        m_out.append(QLatin1Char('<')).append(tag).append(QLatin1Char('>'));
        qsizetype j = i;
        for (; j < m_lines.size(); ++j) {
            const auto item = listItem(trimmed(m_lines[j]));
            // A line of the other kind ends the list, so "- a" followed by "1. b" gives a ul and
            // then an ol.
            if (!item || item->ordered != ordered)
                break;
            m_out.append(QStringView(u"<li>"));
            appendInlineHtml(m_out, item->text);
            m_out.append(QStringView(u"</li>"));
        }
        m_out.append(QStringView(u"</")).append(tag).append(QLatin1Char('>'));
        return j;
    }

    qsizetype paragraph(qsizetype i)
    {
        m_joined.clear();
        qsizetype j = i;
        for (; j < m_lines.size(); ++j) {
            const QStringView line = trimmed(m_lines[j]);
            if (j > i) {
                // Lines that open another block end the paragraph. The first line is taken
                // whatever it is, since block() already chose a paragraph for it.
                if (line.isEmpty() || isHorizontalRule(line) || line.startsWith(QLatin1Char('#')) ||
                    listItem(line) || line.startsWith(QLatin1Char('>')) || startsWithFence(line))
                    break;
                m_joined.append(QLatin1Char(' '));
            }
            m_joined.append(line);
        }
        startBlock();
        m_out.append(QStringView(u"<p>"));
        appendInlineHtml(m_out, m_joined);
        m_out.append(QStringView(u"</p>"));
        return j;
    }

    const QList<QStringView> &m_lines;
    Detail::TextBuffer &m_out;
    // The lines of a paragraph or quote joined by spaces; kept to reuse its memory.
    QString m_joined;
    bool m_started = false;
};

} // namespace

// The extension is what follows the last dot of the file name, compared in lower case: "Notes.MD"
// matches, while a name without a dot and "notes.md.txt" do not.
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

QString body(const QString &markdown)
{
    QString text = markdown;
    if (text.contains(QLatin1Char('\r'))) {
        // "\r\n" is replaced before a lone "\r", so a CRLF ending becomes one break and not two.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    QList<QStringView> lines = splitAt(text, QLatin1Char('\n'));
    // Trailing blank lines are dropped, so a text of only blanks gives an empty body.
    while (!lines.isEmpty() && trimmed(lines.last()).isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return {};
    // HTML is a little longer than its Markdown; one allocation serves most documents.
    Detail::TextBuffer html(text.size() + text.size() / 4 + 64);
    BlockWriter(lines, html).run();
    return html.take();
}

// The title is encoded for the title element. The extra style follows the style sheet inside the
// same style element, so its rules win over equal ones there.
QString page(const QString &title, const QString &markdown, const QString &extraStyle)
{
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>") +
           encoded(title) + QStringLiteral("</title>\n<style>") + styleSheet() + extraStyle +
           QStringLiteral("</style>\n</head>\n<body>\n") + body(markdown) +
           QStringLiteral("\n</body>\n</html>");
}

} // namespace Remote::Protocol::MarkdownToHTML
