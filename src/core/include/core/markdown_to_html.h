#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

// Turns Markdown into a standalone HTML page with a built-in style sheet, for the
// preview of Markdown files. A fixed subset is understood, line by line (headings,
// fenced code, lists, quotes, tables, rules, paragraphs) with a few inline rules (code,
// images, links, bold, italic, strike-through); anything else is paragraph text. Pure
// functions, safe on any thread.
//
// No inline rule matches into markup another rule produced; text is HTML-encoded,
// attribute values also encode the double quote (an image's alt text is plain text), and
// link targets and image sources keep only http, https, mailto and relative addresses.
namespace Core::MarkdownToHTML {

// Whether the file's extension, lower-cased, is one of md, markdown, mdown, mkd, mkdn,
// mdtext.
bool isMarkdown(const QString &filePath);
bool isMarkdown(const QUrl &fileUrl);

// The whole document: head with the encoded title and the style sheet (followed by the
// extra rules, unchanged), then the body.
QString page(const QString &title, const QString &markdown, const QString &extraStyle = {});

// The HTML fragment for the Markdown text, without the document around it.
QString body(const QString &markdown);

// The same two on UTF-8, which is how Markdown files and HTML pages are stored: the
// converter works on these bytes, so callers that read and write files need no wide
// text. Bytes that are not UTF-8 read as U+FFFD, as they do in the text forms.
QByteArray pageUtf8(const QString &title, QByteArrayView markdown, const QString &extraStyle = {});
QByteArray bodyUtf8(QByteArrayView markdown);

// The start of the page, for a viewer that shows only the start of a long document: the
// first blocks, as many as make the page at least `minimumBytes` long (all of them in a
// shorter document), then the page's end. Up to the end of its last block it is byte for
// byte the whole page, which is far more work for a long document. `complete` (may be
// null) tells whether every block is in it.
QByteArray pageStartUtf8(const QString &title, QByteArrayView markdown, qsizetype minimumBytes,
                         bool *complete = nullptr);

// Whether the bytes are UTF-8, which the converter then reads as they are. Quicker than
// QByteArrayView::isValidUtf8 on mostly ASCII text, which a long document is.
bool isUtf8(QByteArrayView bytes);

// The built-in style sheet.
QString styleSheet();

} // namespace Core::MarkdownToHTML
