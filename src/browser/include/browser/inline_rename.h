#pragma once

#include <QString>

#include <optional>

namespace Browser::InlineRename {

// The part of a name the rename field selects at first, in UTF-16 units: a file's name
// without its last extension, a folder's whole name, and the whole name when nothing
// would be left before the dot (".zshrc").
struct Range
{
    int start = 0;
    int length = 0;
    bool operator==(const Range &) const = default;
};
Range baseNameRange(const QString &fileName, bool isDirectory);

// What the field reports when it ends with `text`: the trimmed new name, or none (a
// cancel) when nothing is left or the name did not change.
std::optional<QString> outcome(const QString &text, const QString &fileName);

} // namespace Browser::InlineRename
