#include "browser/inline_rename.h"

namespace Browser::InlineRename {

Range baseNameRange(const QString &fileName, bool isDirectory)
{
    const int length = int(fileName.size());
    if (isDirectory)
        return {0, length};
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    if (dot > 0 && dot < length - 1)
        return {0, dot};
    return {0, length};
}

std::optional<QString> outcome(const QString &text, const QString &fileName)
{
    // A name with spaces or a line end around it, left as it was, is no new name.
    const QString trimmed = text.trimmed();
    if (text == fileName || trimmed.isEmpty() || trimmed == fileName)
        return std::nullopt;
    return trimmed;
}

} // namespace Browser::InlineRename
