#include "remote_protocol/markdown_to_html.h"

#include "markdown_inline.h"

#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace Remote::Protocol::MarkdownToHTML {

using Detail::encoded;
using Detail::encodedAttribute;
using Detail::inlineHtml;

namespace {

// Tabs and the Unicode space separators; never line breaks.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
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

bool startsWithFence(QStringView line)
{
    return line.startsWith(QLatin1String("```"));
}

bool isHorizontalRule(QStringView line)
{
    QString compact = line.toString();
    compact.remove(QLatin1Char(' '));
    if (compact.size() <= 2)
        return false;
    for (const QChar marker : {QLatin1Char('-'), QLatin1Char('*'), QLatin1Char('_')}) {
        if (compact.count(marker) == compact.size())
            return true;
    }
    return false;
}

struct ListItem
{
    bool ordered = false;
    QStringView text;
};

std::optional<ListItem> listItem(QStringView line)
{
    for (const char *marker : {"- ", "* ", "+ "}) {
        if (line.startsWith(QLatin1String(marker)))
            return ListItem{false, line.sliced(2)};
    }
    if (line.startsWith(QChar(0x30FB)))
        return ListItem{false, line.sliced(1)};
    // A run of number characters (any script, full-width digits too), then ". " or ") ".
    qsizetype i = 0;
    while (i < line.size()) {
        char32_t code = line[i].unicode();
        qsizetype width = 1;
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
    if (rest.startsWith(QLatin1String(". ")) || rest.startsWith(QLatin1String(") ")))
        return ListItem{true, rest.sliced(2)};
    return std::nullopt;
}

bool isTableSeparator(QStringView line)
{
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
    QStringView t = trimmed(line);
    if (t.startsWith(QLatin1Char('|')))
        t = t.sliced(1);
    if (t.endsWith(QLatin1Char('|')))
        t = t.chopped(1);
    QList<QStringView> cells = t.split(QLatin1Char('|'));
    for (auto &cell : cells)
        cell = trimmed(cell);
    return cells;
}

// Walks the lines and emits one HTML block per Markdown block.
class BlockWriter
{
public:
    explicit BlockWriter(const QList<QStringView> &lines) : m_lines(lines) {}

    QString run()
    {
        qsizetype i = 0;
        while (i < m_lines.size())
            i = block(i);
        return m_blocks.join(QLatin1Char('\n'));
    }

private:
    qsizetype block(qsizetype i)
    {
        const QStringView line = trimmed(m_lines[i]);
        if (startsWithFence(line))
            return fencedCode(i, line);
        if (line.isEmpty())
            return i + 1;
        if (isHorizontalRule(line)) {
            m_blocks.append(QStringLiteral("<hr>"));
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

    qsizetype fencedCode(qsizetype i, QStringView fence)
    {
        const QStringView language = trimmed(fence.sliced(3));
        QStringList code;
        qsizetype j = i + 1;
        while (j < m_lines.size() && !startsWithFence(trimmed(m_lines[j]))) {
            code.append(m_lines[j].toString());
            ++j;
        }
        ++j; // the closing fence
        QString html = QStringLiteral("<pre><code");
        if (!language.isEmpty())
            html += QStringLiteral(" class=\"language-") + encodedAttribute(language) +
                    QLatin1Char('"');
        html += QLatin1Char('>') + encoded(code.join(QLatin1Char('\n'))) +
                QStringLiteral("</code></pre>");
        m_blocks.append(html);
        return j;
    }

    qsizetype heading(qsizetype i, QStringView line)
    {
        qsizetype level = 0;
        while (level < 6 && level < line.size() && line[level] == QLatin1Char('#'))
            ++level;
        const QString tag = QString::number(level);
        m_blocks.append(QStringLiteral("<h") + tag + QLatin1Char('>') +
                        inlineHtml(trimmed(line.sliced(level))) + QStringLiteral("</h") + tag +
                        QLatin1Char('>'));
        return i + 1;
    }

    static QString tableRow(QStringView line, QLatin1String cellTag)
    {
        QString html = QStringLiteral("<tr>");
        for (const QStringView cell : tableCells(line))
            html += QLatin1Char('<') + cellTag + QLatin1Char('>') + inlineHtml(cell) +
                    QStringLiteral("</") + cellTag + QLatin1Char('>');
        return html + QStringLiteral("</tr>");
    }

    qsizetype table(qsizetype i, QStringView header)
    {
        QString html = QStringLiteral("<table><thead>") + tableRow(header, QLatin1String("th")) +
                       QStringLiteral("</thead><tbody>");
        qsizetype j = i + 2;
        while (j < m_lines.size() && m_lines[j].contains(QLatin1Char('|')) &&
               !trimmed(m_lines[j]).isEmpty()) {
            html += tableRow(m_lines[j], QLatin1String("td"));
            ++j;
        }
        html += QStringLiteral("</tbody></table>");
        m_blocks.append(html);
        return j;
    }

    qsizetype quote(qsizetype i)
    {
        QStringList parts;
        qsizetype j = i;
        for (; j < m_lines.size(); ++j) {
            const QStringView line = trimmed(m_lines[j]);
            if (!line.startsWith(QLatin1Char('>')))
                break;
            parts.append(trimmed(line.sliced(1)).toString());
        }
        m_blocks.append(QStringLiteral("<blockquote><p>") +
                        inlineHtml(parts.join(QLatin1Char(' '))) +
                        QStringLiteral("</p></blockquote>"));
        return j;
    }

    qsizetype list(qsizetype i, bool ordered)
    {
        const QString tag = ordered ? QStringLiteral("ol") : QStringLiteral("ul");
        QString html = QLatin1Char('<') + tag + QLatin1Char('>');
        qsizetype j = i;
        for (; j < m_lines.size(); ++j) {
            const auto item = listItem(trimmed(m_lines[j]));
            if (!item || item->ordered != ordered)
                break;
            html += QStringLiteral("<li>") + inlineHtml(item->text) + QStringLiteral("</li>");
        }
        html += QStringLiteral("</") + tag + QLatin1Char('>');
        m_blocks.append(html);
        return j;
    }

    qsizetype paragraph(qsizetype i)
    {
        QStringList parts;
        qsizetype j = i;
        for (; j < m_lines.size(); ++j) {
            const QStringView line = trimmed(m_lines[j]);
            if (j > i &&
                (line.isEmpty() || isHorizontalRule(line) || line.startsWith(QLatin1Char('#')) ||
                 listItem(line) || line.startsWith(QLatin1Char('>')) || startsWithFence(line)))
                break;
            parts.append(line.toString());
        }
        m_blocks.append(QStringLiteral("<p>") + inlineHtml(parts.join(QLatin1Char(' '))) +
                        QStringLiteral("</p>"));
        return j;
    }

    const QList<QStringView> &m_lines;
    QStringList m_blocks;
};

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

QString body(const QString &markdown)
{
    QString text = markdown;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && trimmed(lines.last()).isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return {};
    return BlockWriter(lines).run();
}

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
