/*
 * Tests MarkdownToHTML: recognizing Markdown file names, the built-in style sheet and page frame,
 * block and inline conversion, escaping inside attributes, and UTF-8 input. The safety checks read
 * the body with HtmlTagReader through markupFault. markupFault rejects any element or attribute
 * missing from allowedMarkup, and any href or src whose scheme is not empty, http, https or
 * mailto. A seeded random generator runs thousands of documents through the same check. Golden
 * pages compare whole outputs with stored HTML files, and pageStartUtf8 is checked to cut a page
 * only where a block of the whole page ends.
 */
#include "core/markdown_to_html.h"

#include "html_tag_reader.h"
#include "testsupport/golden.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

using namespace Core;

namespace {

// The elements the converter writes in a body, each with the attributes it may carry.
const QHash<QString, QSet<QString>> &allowedMarkup()
{
    // Built once, on first use, by a lambda. The elements in the list get an empty attribute set,
    // and only code, a and img are given attributes.
    static const QHash<QString, QSet<QString>> allowed = [] {
        QHash<QString, QSet<QString>> table;
        for (const char *name :
             {"p",  "h1", "h2",         "h3",     "h4", "h5",    "h6",    "ul",
              "ol", "li", "blockquote", "pre",    "hr", "table", "thead", "tbody",
              "tr", "th", "td",         "strong", "em", "del"})
            table.insert(QString::fromLatin1(name), {});
        table.insert(QStringLiteral("code"), {QStringLiteral("class")});
        table.insert(QStringLiteral("a"), {QStringLiteral("href")});
        table.insert(QStringLiteral("img"), {QStringLiteral("src"), QStringLiteral("alt")});
        return table;
    }();
    return allowed;
}

// The address's scheme as a browser reads it (leading and trailing controls and spaces
// dropped, tabs and line breaks removed), empty for a relative address.
QString urlScheme(const QString &address)
{
    QString url = address;
    // Tabs and line breaks are removed anywhere in the address, so one placed inside a scheme does
    // not hide it.
    url.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    // Only leading characters at or below 0x20 are stripped. The loop below stops at the first
    // colon, so trailing text never matters.
    while (!url.isEmpty() && url.front().unicode() <= 0x20)
        url.remove(0, 1);
    // A scheme is an ASCII letter followed by ASCII letters, digits, +, - or a dot. The first
    // other character before a colon makes the address relative: in docs/a:b.md the slash comes
    // first, so the result is empty. A colon at index 0 also gives empty.
    for (qsizetype i = 0; i < url.size(); ++i) {
        const QChar c = url[i];
        if (c == QLatin1Char(':'))
            return i > 0 ? url.first(i).toLower() : QString();
        const bool letter = (c.unicode() < 128 && c.isLetter());
        if (!letter &&
            (i == 0 || !(c.unicode() < 128 && (c.isDigit() || c == QLatin1Char('+') ||
                                               c == QLatin1Char('-') || c == QLatin1Char('.')))))
            return QString();
    }
    // No colon at all means the address is relative.
    return QString();
}

// Empty when every tag a browser would read from the fragment is one the converter
// writes, with only its own attributes and only safe addresses; otherwise what is wrong.
QString markupFault(const QString &html)
{
    // The empty scheme stands for relative addresses such as #top or img.png.
    static const QSet<QString> safeSchemes{QString(), QStringLiteral("http"),
                                           QStringLiteral("https"), QStringLiteral("mailto")};
    for (const HtmlTagReader::Tag &tag : HtmlTagReader::tags(html)) {
        const auto allowed = allowedMarkup().constFind(tag.name);
        if (allowed == allowedMarkup().constEnd())
            return QStringLiteral("element ") + tag.name;
        for (const HtmlTagReader::Attribute &attribute : tag.attributes) {
            // End tags may carry no attributes. Any attribute on an end tag, or one not listed for
            // its element, is a fault.
            if (tag.isEnd || !allowed->contains(attribute.name))
                return QStringLiteral("attribute ") + attribute.name + QStringLiteral(" on ") +
                       tag.name;
            const bool isAddress =
                attribute.name == QLatin1String("href") || attribute.name == QLatin1String("src");
            // Both href and src are checked. A converter that turns javascript: into # passes, and
            // one that keeps it fails.
            if (isAddress && !safeSchemes.contains(urlScheme(attribute.value)))
                return QStringLiteral("address ") + attribute.value;
        }
    }
    return QString();
}

} // namespace

class TestMarkdownToHtml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recognisesMarkdownFiles();
    void styleSheetIsTheBuiltInOne();
    void emptyTextGivesEmptyBody();
    void pageFrame();
    void blocks_data();
    void blocks();
    void attributesAndLinkTargets_data();
    void attributesAndLinkTargets();
    void noScriptFromCraftedMarkup_data();
    void noScriptFromCraftedMarkup();
    void randomDocumentsGiveOnlyOwnMarkup();
    void utf8Input_data();
    void utf8Input();
    void goldenPages_data();
    void goldenPages();
    void pathologicalInputStaysLinear();
    void pageStartIsTheWholePagesStart();
};

void TestMarkdownToHtml::recognisesMarkdownFiles()
{
    // Recognition goes by the file's own extension, in any case: .MD and .Markdown count, but a
    // folder named docs.md does not.
    QVERIFY(MarkdownToHTML::isMarkdown(QStringLiteral("/docs/README.MD")));
    QVERIFY(MarkdownToHTML::isMarkdown(QStringLiteral("/docs/notes.mdtext")));
    // The QUrl overload is checked with a file URL whose path contains a space.
    QVERIFY(MarkdownToHTML::isMarkdown(QUrl::fromLocalFile(QStringLiteral("/a b/x.Markdown"))));
    QVERIFY(!MarkdownToHTML::isMarkdown(QStringLiteral("/docs/notes.txt")));
    QVERIFY(!MarkdownToHTML::isMarkdown(QStringLiteral("/docs.md/notes")));
}

void TestMarkdownToHtml::styleSheetIsTheBuiltInOne()
{
    const QByteArray css = MarkdownToHTML::styleSheet().toUtf8();
    // The style sheet is pinned by its UTF-8 length and its exact first and last lines, so any
    // edit to it fails here.
    QCOMPARE(css.size(), 1617);
    QVERIFY(css.startsWith(
        ":root { color-scheme: light dark; }\nbody {\n  font: -apple-system-body;\n"));
    QVERIFY(css.endsWith(
        "@media (prefers-color-scheme: dark) {\n  body { color: #f5f5f7; background: #1e1e1e; }\n"
        "  blockquote { color: #b0b0b5; }\n  a { color: #5ac8fa; }\n}"));
}

void TestMarkdownToHtml::emptyTextGivesEmptyBody()
{
    QCOMPARE(MarkdownToHTML::body(QString()), QString());
    // Text made only of whitespace and line ends gives an empty body, and page then leaves one
    // blank line between the body tags.
    QCOMPARE(MarkdownToHTML::body(QStringLiteral("  \n\t\n\r\n")), QString());
    QVERIFY(MarkdownToHTML::page(QStringLiteral("t"), QString())
                .endsWith(QStringLiteral("<body>\n\n</body>\n</html>")));
}

void TestMarkdownToHtml::pageFrame()
{
    // The title is escaped, so a<b&c becomes a&lt;b&amp;c. The third argument follows the built-in
    // style sheet inside the same style element, and the frame declares lang ja.
    const QString html =
        MarkdownToHTML::page(QStringLiteral("a<b&c"), QStringLiteral("x"), QStringLiteral("p{}"));
    QCOMPARE(html, QStringLiteral(
                       "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>a&lt;b&amp;c</title>\n<style>") +
                       MarkdownToHTML::styleSheet() +
                       QStringLiteral("p{}</style>\n</head>\n<body>\n<p>x</p>\n</body>\n</html>"));
}

void TestMarkdownToHtml::blocks_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");
    const auto row = [](const char *name, const char *md, const char *html) {
        QTest::newRow(name) << QString::fromUtf8(md) << QString::fromUtf8(html);
    };
    // CR LF, a lone CR and LF all end lines. Lines of one paragraph are joined with a space, and a
    // blank line starts a new paragraph.
    row("line ends", "a\r\nb\rc\n\nd", "<p>a b c</p>\n<p>d</p>");
    row("heading without space", "###word", "<h3>word</h3>");
    // Headings go up to six levels. With seven number signs the seventh is kept as text inside an
    // h6.
    row("seven number signs", "#######x", "<h6>#x</h6>");
    row("lone number sign", "#", "<h1></h1>");
    // A rule needs three marks, spaced or not. Two hyphens stay a paragraph.
    row("rules", "- - -\n***\n___\n--", "<hr>\n<hr>\n<hr>\n<p>--</p>");
    row("hyphen glued to word", "-word", "<p>-word</p>");
    row("middle dot item", "・項目", "<ul><li>項目</li></ul>");
    // Items may be numbered with ) or a dot, and the full-width digit and dot count as well.
    row("ordered items", "1) a\n１. b", "<ol><li>a</li><li>b</li></ol>");
    row("kinds do not mix", "- a\n1. b", "<ul><li>a</li></ul>\n<ol><li>b</li></ol>");
    row("blank line splits lists", "- a\n\n- b", "<ul><li>a</li></ul>\n<ul><li>b</li></ul>");
    // No nested list is produced: the indented item becomes a sibling in the same list.
    row("indented item joins the list", "- a\n    - b", "<ul><li>a</li><li>b</li></ul>");
    row("fence with language", "```swift\nlet a = 1 < 2\n```",
        "<pre><code class=\"language-swift\">let a = 1 &lt; 2</code></pre>");
    // A fence with no closing line runs to the end of the text and keeps indentation and blank
    // lines.
    row("unclosed fence", "```\n  a\n\nb", "<pre><code>  a\n\nb</code></pre>");
    row("language with less-than", "```a<b\nx\n```\nafter",
        "<pre><code class=\"language-a&lt;b\">x</code></pre>\n<p>after</p>");
    row("bold inside code stays", "`**a**` **b**", "<p><code>**a**</code> <strong>b</strong></p>");
    row("image, not link", "![alt](img.png)", "<p><img src=\"img.png\" alt=\"alt\"></p>");
    row("link with space stays text", "[a](b c)", "<p>[a](b c)</p>");
    row("inline rules", "_a_ __b__ **c** *d* ~~e~~",
        "<p>_a_ <strong>b</strong> <strong>c</strong> <em>d</em> <del>e</del></p>");
    // Alignment colons in the separator add no attributes, and a short row gets only the cells it
    // has.
    row("table", "| A | B |\n|:--|--:|\n| 1 | 2 |\n| 3 |",
        "<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody><tr><td>1</td><td>2</td></"
        "tr><tr><td>3</td></tr></tbody></table>");
    row("pipe then spaced hyphens", "a | b\n- - -", "<p>a | b</p>\n<hr>");
    // A table header needs a block of its own. After paragraph text, the rows are joined into the
    // paragraph.
    row("table header inside paragraph", "text\n| A | B |\n|---|---|",
        "<p>text | A | B | |---|---|</p>");
    // The space after > is optional. A second > inside a quote is text, escaped as &gt;, not a
    // nested quote.
    row("quote lines", "> one\n>two\n>> three",
        "<blockquote><p>one two &gt; three</p></blockquote>");
    row("entities", "a & b < c > d", "<p>a &amp; b &lt; c &gt; d</p>");
    row("trailing blank lines dropped", "a\n\n  \n", "<p>a</p>");
}

void TestMarkdownToHtml::blocks()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    QCOMPARE(MarkdownToHTML::body(markdown), html);
}

void TestMarkdownToHtml::attributesAndLinkTargets_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");
    const auto row = [](const char *name, const char *md, const char *html) {
        QTest::newRow(name) << QString::fromUtf8(md) << QString::fromUtf8(html);
    };
    // A double quote in a link target, image source, alt text or fence language is written as
    // &quot;, so it cannot close the attribute. In ordinary text it stays as it is.
    row("quote in link target", "[x](a\"onmouseover=b)",
        "<p><a href=\"a&quot;onmouseover=b\">x</a></p>");
    row("quote in image", "![a\"b](c\"d)", "<p><img src=\"c&quot;d\" alt=\"a&quot;b\"></p>");
    row("quote in language", "```a\"b\n```",
        "<pre><code class=\"language-a&quot;b\"></code></pre>");
    row("quote in text stays", "say \"hi\"", "<p>say \"hi\"</p>");
    // A disallowed target becomes #, whether or not the call's own parenthesis is closed.
    row("javascript target", "[x](javascript:alert(1)", "<p><a href=\"#\">x</a></p>");
    row("javascript target with its call closed", "[x](javascript:alert(1)) y",
        "<p><a href=\"#\">x</a> y</p>");
    row("javascript in capitals", "[x](JavaScript:alert)", "<p><a href=\"#\">x</a></p>");
    row("data target", "[x](data:text/html,hi)", "<p><a href=\"#\">x</a></p>");
    // A control character before the scheme does not hide it, in line with the stripping urlScheme
    // does.
    row("control character before scheme", "[x](\x01javascript:a)", "<p><a href=\"#\">x</a></p>");
    // A colon after the scheme's end does not start a new scheme. HTTPS passes with its case kept,
    // and mailto passes too.
    row("http", "[x](http://a.example/b?c=d:e)",
        "<p><a href=\"http://a.example/b?c=d:e\">x</a></p>");
    row("https", "[x](HTTPS://a.example)", "<p><a href=\"HTTPS://a.example\">x</a></p>");
    row("mailto", "[x](mailto:a@b.example)", "<p><a href=\"mailto:a@b.example\">x</a></p>");
    row("relative with colon later", "[x](docs/a:b.md)", "<p><a href=\"docs/a:b.md\">x</a></p>");
    row("fragment", "[x](#top)", "<p><a href=\"#top\">x</a></p>");
    // Balanced parentheses stay in the target. An unbalanced one ends the target at the first
    // closing parenthesis, and the rest is left as text.
    row("parentheses in pairs belong to the target", "[w](https://a.example/F_(b)_(c)) z",
        "<p><a href=\"https://a.example/F_(b)_(c)\">w</a> z</p>");
    row("a parenthesis never closed ends at the first", "[x](a(b) c)",
        "<p><a href=\"a(b\">x</a> c)</p>");
}

void TestMarkdownToHtml::attributesAndLinkTargets()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    QCOMPARE(MarkdownToHTML::body(markdown), html);
}

void TestMarkdownToHtml::noScriptFromCraftedMarkup_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");
    const auto row = [](const char *name, const char *md, const char *html) {
        QTest::newRow(name) << QString::fromUtf8(md) << QString::fromUtf8(html);
    };
    // The image is made from the first ![ and the first ](. The outer brackets and the remaining
    // target stay text after it, so no rule writes into another's attribute.
    row("link rule over a produced image", "![[a](missing.png)](x/onerror=onerror=alert;throw+1//)",
        "<p><img src=\"missing.png\" alt=\"[a\">](x/onerror=onerror=alert;throw+1//)</p>");
    // Code spans are not made inside alt text: the backticks are dropped and the quotes escaped. A
    // link or image whose target starts with a backtick is not formed, and only the code span is.
    row("code span in alt text", "![`\" onerror=\"alert(1)`](x)",
        "<p><img src=\"x\" alt=\"&quot; onerror=&quot;alert(1)\"></p>");
    row("code span in link target", "[a](`\"onmouseover=\"alert(1)`)",
        "<p>[a](<code>\"onmouseover=\"alert(1)</code>)</p>");
    row("code span in image source", "![a](`\"onerror=\"alert(1)`)",
        "<p>![a](<code>\"onerror=\"alert(1)</code>)</p>");
    row("image with code alt inside a link", "[![`\"onerror=\"x`](i.png)](`y`)",
        "<p>[<img src=\"i.png\" alt=\"&quot;onerror=&quot;x\">](<code>y</code>)</p>");
    row("emphasis inside an image source", "![a](x*y) *z*",
        "<p><img src=\"x*y\" alt=\"a\"> <em>z</em></p>");
    // Alt text is plain: emphasis marks and backticks are removed and angle brackets escaped.
    row("alt text is plain", "![**a** `<b>`](x)", "<p><img src=\"x\" alt=\"a &lt;b&gt;\"></p>");
    row("image inside a link", "[![a](i.png)](https://a.example)",
        "<p><a href=\"https://a.example\"><img src=\"i.png\" alt=\"a\"></a></p>");
    // Image sources follow the same scheme rule as links: javascript, data and file sources become
    // #.
    row("javascript image source", "![a](javascript:alert(1))", "<p><img src=\"#\" alt=\"a\"></p>");
    row("data image source", "![a](data:image/svg+xml,x)", "<p><img src=\"#\" alt=\"a\"></p>");
    row("file image source", "![a](file:///etc/passwd)", "<p><img src=\"#\" alt=\"a\"></p>");
    row("https image source", "![a](https://a.example/i.png)",
        "<p><img src=\"https://a.example/i.png\" alt=\"a\"></p>");
}

void TestMarkdownToHtml::noScriptFromCraftedMarkup()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    const QString body = MarkdownToHTML::body(markdown);
    // Both checks apply: the body contains no foreign markup, and it equals the exact expected
    // text.
    QCOMPARE(markupFault(body), QString());
    QCOMPARE(body, html);
}

void TestMarkdownToHtml::randomDocumentsGiveOnlyOwnMarkup()
{
    // Documents made of the characters and pairs the inline rules react to, with words
    // that turn into handlers or schemes if any rule leaks into an attribute.
    QStringList pieces;
    for (const char *piece : {"![",
                              "[",
                              "](",
                              "]",
                              "(",
                              ")",
                              "`",
                              "\"",
                              "'",
                              "!",
                              "*",
                              "**",
                              "_",
                              "__",
                              "~~",
                              " ",
                              "a",
                              "x",
                              " onerror=alert(1) ",
                              "javascript:",
                              "<",
                              "&",
                              "\n"})
        pieces.append(QString::fromLatin1(piece));
    // The fixed seed makes the 4000 documents the same on every run, so a failure can be repeated.
    // The failing document is printed with its fault.
    QRandomGenerator random(20240611);
    for (int document = 0; document < 4000; ++document) {
        QString markdown;
        // Each document has 1 to 39 pieces, because bounded excludes its upper limit.
        const int length = random.bounded(1, 40);
        for (int i = 0; i < length; ++i)
            markdown += pieces.at(random.bounded(int(pieces.size())));
        const QString fault = markupFault(MarkdownToHTML::body(markdown));
        if (!fault.isEmpty())
            QFAIL(qPrintable(fault + QStringLiteral(" from: ") + markdown));
    }
}

void TestMarkdownToHtml::utf8Input_data()
{
    QTest::addColumn<QByteArray>("markdown");
    QTest::addColumn<QByteArray>("html");
    // The converter reads UTF-8 bytes and must know spaces and digits of every script.
    QTest::newRow("bytes that are not UTF-8 are no markup")
        << QByteArray("\xFF**a**\xC3")
        << QByteArray("<p>\xEF\xBF\xBD<strong>a</strong>\xEF\xBF\xBD</p>");
    // The row names say what each byte sequence is, and outputs are compared as UTF-8 bytes.
    QTest::newRow("ideographic spaces are trimmed")
        << QByteArray("\xE3\x80\x80# x\xE3\x80\x80\n\xE3\x80\x80") << QByteArray("<h1>x</h1>");
    QTest::newRow("a no-break space ends a link target") << QByteArray("[a](b\xC2\xA0"
                                                                       "c)")
                                                         << QByteArray("<p>[a](b\xC2\xA0"
                                                                       "c)</p>");
    QTest::newRow("arabic-indic digits number an item")
        << QByteArray("\xD9\xA3. a\n\xD9\xA4) b") << QByteArray("<ol><li>a</li><li>b</li></ol>");
    // Inside a fence, CR LF and a lone CR become LF, while the other characters on each line are
    // kept.
    QTest::newRow("code lines keep their text, line ends made LF")
        << QByteArray("```\r\n a\xE3\x80\x80\r\n\r\nb\r```")
        << QByteArray("<pre><code> a\xE3\x80\x80\n\nb</code></pre>");
}

void TestMarkdownToHtml::utf8Input()
{
    QFETCH(QByteArray, markdown);
    QFETCH(QByteArray, html);
    // Both entry points must agree: bodyUtf8 on the raw bytes, and body on the decoded string.
    // Invalid bytes therefore come out the same way through either.
    QCOMPARE(MarkdownToHTML::bodyUtf8(markdown), html);
    QCOMPARE(MarkdownToHTML::body(QString::fromUtf8(markdown)).toUtf8(), html);
}

void TestMarkdownToHtml::goldenPages_data()
{
    QTest::addColumn<QString>("name");
    // Every .md file in the golden folder becomes a row. An empty folder fails instead of passing
    // with no rows.
    const QDir dir(TestSupport::sourcePath(QStringLiteral("src/core/tests/golden/markdown")));
    const QStringList inputs = dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    QVERIFY(!inputs.isEmpty());
    for (const QString &input : inputs)
        QTest::newRow(qPrintable(input)) << input.chopped(3);
}

void TestMarkdownToHtml::goldenPages()
{
    QFETCH(QString, name);
    const QString base = QStringLiteral("src/core/tests/golden/markdown/") + name;
    QFile input(TestSupport::sourcePath(base + QStringLiteral(".md")));
    QVERIFY(input.open(QIODevice::ReadOnly));
    const QString html =
        MarkdownToHTML::page(name + QStringLiteral(".md"), QString::fromUtf8(input.readAll()));
    // The output is compared, as UTF-8, with the stored .html of the same name.
    QVERIFY(TestSupport::matchesGolden(html.toUtf8(), base + QStringLiteral(".html")));
}

void TestMarkdownToHtml::pathologicalInputStaysLinear()
{
    // Inputs that make a backtracking matcher try every start position against the
    // rest of the line. A linear scanner finishes these in milliseconds.
    const qsizetype n = 200000;
    for (const QString &unit : {QStringLiteral("!["), QStringLiteral("[a]("), QStringLiteral("**a"),
                                QStringLiteral("`"), QStringLiteral("~~x"), QStringLiteral("*")}) {
        QString text;
        while (text.size() < n)
            text += unit;
        const QString html = MarkdownToHTML::body(text);
        QVERIFY(!html.isEmpty());
    }
}

void TestMarkdownToHtml::pageStartIsTheWholePagesStart()
{
    // Blocks that read ahead (a table's separator, a fence's closing line, the lines of a
    // paragraph or list) and blank lines inside a fence, where no block may end.
    QList<QByteArray> documents{
        "# Title\r\n\r\ntext\r\nmore text\r\n\r\n| A | B |\r\n|---|---|\r\n| 1 | 2 |\r\n"
        "\r\n```\r\ncode\r\n\r\n\r\nstill code\r\n```\r\n- a\r\n- b\r\n> quote\r\n"
        "> more\r\n\r\n---\r\nlast",
        "```\nan unclosed fence\n\nto the end\n\n"};
    // The golden inputs are added to the two hand-written documents.
    const QDir dir(TestSupport::sourcePath(QStringLiteral("src/core/tests/golden/markdown")));
    for (const QString &name : dir.entryList({QStringLiteral("*.md")}, QDir::Files)) {
        QFile input(dir.filePath(name));
        QVERIFY(input.open(QIODevice::ReadOnly));
        documents.append(input.readAll());
    }
    // Every page, whole or cut, ends with this closing text.
    const QByteArray end("\n</body>\n</html>");
    for (const QByteArray &markdown : documents) {
        const QByteArray whole = MarkdownToHTML::pageUtf8(QStringLiteral("t"), markdown);
        // Every limit from 0 up to one past the whole page's length is tried, so each cut point
        // and limits beyond the page are all covered.
        for (qsizetype limit = 0; limit <= whole.size() + 1; ++limit) {
            bool complete = false;
            const QByteArray start =
                MarkdownToHTML::pageStartUtf8(QStringLiteral("t"), markdown, limit, &complete);
            // Each failure message names the first 40 bytes of the document and the limit.
            const QByteArray context = markdown.left(40) + " at " + QByteArray::number(limit);
            QVERIFY2(start.endsWith(end), context.constData());
            // complete must be reported exactly when the cut page is byte-for-byte the whole page.
            QCOMPARE(complete, start == whole);
            if (complete)
                continue;
            const QByteArray blocks = start.chopped(end.size());
            // A cut page holds at least limit bytes before the closing text: the cut moves forward
            // to a block end, not back.
            QVERIFY2(blocks.size() >= limit, context.constData());
            // It ends where a block of the whole page ends: the next one follows on a line
            // of its own.
            QVERIFY2(whole.startsWith(blocks), context.constData());
            // Either no block was included, or the whole page has a line break right after the
            // cut, so the next block starts on a line of its own.
            QVERIFY2(blocks.endsWith("<body>\n") || whole.at(blocks.size()) == '\n',
                     context.constData());
        }
    }

    // The start of a long document is not the whole of it.
    QByteArray longText;
    // Short paragraphs are added until the text reaches 1 << 20, which is 1048576 bytes.
    while (longText.size() < 1 << 20)
        longText += "A paragraph of some length, long enough to be a line.\n\n";
    bool complete = true;
    const QByteArray start =
        MarkdownToHTML::pageStartUtf8(QStringLiteral("t"), longText, 8192, &complete);
    QVERIFY(!complete);
    // With a limit of 8192 the page is incomplete and overshoots by less than 1024 bytes, so the
    // cut stops soon after the first block end past the limit.
    QVERIFY(start.size() < 8192 + 1024);
}

VEL_TEST_MAIN_CORE(TestMarkdownToHtml)
#include "test_markdown_to_html.moc"
