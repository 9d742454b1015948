#pragma once

#include <QString>

#include <optional>

namespace Tools {

// A line made fit for a file name: "/", ":", "\" and NUL become "_", other control
// characters go, white space and the bullets, rules and brackets of "■□●○◆◇*-=_|「」【】
// []()（）" are trimmed from both ends (with any white space that trimming uncovers),
// and at most 40 user-perceived characters are kept. Possibly empty.
QString sanitizeTitle(const QString &text);

// The line of the document that most looks like its heading: among the first
// `maxLines` lines that, cleaned, hold at least two characters of which at least 40 %
// are letters, the one whose length is closest to 24 characters, each line ahead of it
// costing a point; the first of equals wins. Cleaned; none when no line qualifies.
std::optional<QString> extractTitle(const QString &text, int maxLines);

} // namespace Tools
