#pragma once

#include <QString>

namespace Remote::Protocol::MarkdownToHTML::Detail {

// "&", "<" and ">" as entities, in that order; quotes stay.
QString encoded(QStringView text);

// encoded() and the double quote as "&quot;", for attribute values.
QString encodedAttribute(QStringView text);

// Inline markup of one block's text: code spans, images, links, bold, italic and
// strike-through. No rule matches into markup an earlier rule produced, and every text
// and attribute value is encoded once, after all rules ran.
QString inlineHtml(QStringView text);

} // namespace Remote::Protocol::MarkdownToHTML::Detail
