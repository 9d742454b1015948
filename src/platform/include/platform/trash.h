#pragma once

#include "platform/result.h"

#include <QString>

#include <memory>
#include <optional>

namespace Platform {

// Where a trashed item went: its path inside the Trash, when known. A failure's code is
// the errno value, ENOTSUP when the item's disk has no Trash that can be used (none can
// be made, or the one there is a link or another user's).
using TrashOutcome = Result<std::optional<QString>>;

// The user's Trash. Moving to it follows the freedesktop Trash rules (an info record
// beside every trashed item); putting back moves an item to its former place exactly,
// never replacing what is there now, and removes its info record.
class Trash
{
public:
    virtual ~Trash() = default;

    virtual TrashOutcome moveToTrash(const QString &path) = 0;
    // Fails with EEXIST when the former place is taken again, ENOENT when the entry is
    // gone or is no longer the item (its record names another place, as after the Trash
    // was emptied and another item trashed under the same name).
    virtual Result<void> putBack(const QString &trashedPath, const QString &formerPath) = 0;
    // The former path recorded for a trashed item, when its record can be read.
    virtual std::optional<QString> originalPath(const QString &trashedPath) = 0;
};

class FileSystem;

// The desktop's Trash; putting back renames through `fileSystem`, which must outlive it.
std::unique_ptr<Trash> makeDesktopTrash(FileSystem &fileSystem);

// Reads the Path= entry of a .trashinfo record. Relative paths (in trash folders at the
// top of a volume) are taken below `topDirectory`. Returns nothing for a record that
// is not one.
std::optional<QString> parseTrashInfo(const QByteArray &contents, const QString &topDirectory);

} // namespace Platform
