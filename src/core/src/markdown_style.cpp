/*
 * Keeps the built-in style sheet as one constant text and hands it out in two forms: a byte view
 * that the page writer copies straight into each page's style element, and wide text for callers
 * of the public function. Both forms read the same array, so they always hold the same rules.
 */
#include "core/markdown_to_html.h"

#include "markdown_inline.h"

namespace Core::MarkdownToHTML {

namespace {

// The sheet's colour rules come in pairs: light values first, then the dark-scheme media block,
// which overrides them.
constexpr char styleText[] =
    ":root { color-scheme: light dark; }\n"
    "body {\n"
    "  font: -apple-system-body;\n"
    "  font-family: -apple-system, \"Hiragino Sans\", sans-serif;\n"
    "  line-height: 1.7;\n"
    "  margin: 0 auto;\n"
    "  padding: 28px 32px 48px;\n"
    "  max-width: 42em;\n"
    "  color: #1d1d1f;\n"
    "  background: #fff;\n"
    "}\n"
    "h1, h2, h3, h4, h5, h6 { line-height: 1.35; margin: 1.6em 0 0.6em; font-weight: 700; }\n"
    "h1 { font-size: 1.9em; margin-top: 0; }\n"
    "h2 { font-size: 1.5em; border-bottom: 1px solid rgba(128,128,128,0.25); padding-bottom: "
    "0.25em; }\n"
    "h3 { font-size: 1.25em; }\n"
    "h4, h5, h6 { font-size: 1.05em; }\n"
    "p, ul, ol, blockquote, pre, table { margin: 0.75em 0; }\n"
    "ul, ol { padding-left: 1.5em; }\n"
    "li { margin: 0.25em 0; }\n"
    "code {\n"
    "  font-family: ui-monospace, \"SF Mono\", Menlo, monospace;\n"
    "  font-size: 0.9em;\n"
    "  background: rgba(128,128,128,0.15);\n"
    "  padding: 0.15em 0.35em;\n"
    "  border-radius: 4px;\n"
    "}\n"
    "pre {\n"
    "  background: rgba(128,128,128,0.12);\n"
    "  padding: 12px 14px;\n"
    "  border-radius: 8px;\n"
    "  overflow-x: auto;\n"
    "}\n"
    "pre code { background: none; padding: 0; font-size: 0.88em; }\n"
    "blockquote {\n"
    "  margin-left: 0;\n"
    "  padding: 0.1em 0 0.1em 1em;\n"
    "  border-left: 3px solid rgba(128,128,128,0.4);\n"
    "  color: #555;\n"
    "}\n"
    "hr { border: none; border-top: 1px solid rgba(128,128,128,0.3); margin: 2em 0; }\n"
    "table { border-collapse: collapse; display: block; overflow-x: auto; }\n"
    "th, td { border: 1px solid rgba(128,128,128,0.35); padding: 6px 10px; text-align: left; "
    "}\n"
    "th { background: rgba(128,128,128,0.12); font-weight: 600; }\n"
    "img { max-width: 100%; }\n"
    "a { color: #0066cc; }\n"
    "@media (prefers-color-scheme: dark) {\n"
    "  body { color: #f5f5f7; background: #1e1e1e; }\n"
    "  blockquote { color: #b0b0b5; }\n"
    "  a { color: #5ac8fa; }\n"
    "}";

} // namespace

// The view points into a static array, so it stays valid for the program's whole run and callers
// may keep it.
QByteArrayView Detail::styleSheetUtf8()
{
    // sizeof counts the null byte the literal ends with, so one is taken off and the view ends at
    // the closing brace.
    return QByteArrayView(styleText, qsizetype(sizeof styleText) - 1);
}

QString styleSheet()
{
    // Every byte of the sheet is ASCII, so reading it as Latin-1 gives the same characters a UTF-8
    // decode would.
    return QString::fromLatin1(Detail::styleSheetUtf8());
}

} // namespace Core::MarkdownToHTML
