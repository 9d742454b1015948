#pragma once

#include <Qt>

namespace Core {

// What a drop of files does with them.
enum class FileDropUse
{
    IntoFolder, // they go into a folder on disk
    InPlace     // they stay where they are: their paths are typed or remembered
};

// The action a drop of files carries out, from the actions its drag source allows;
// Qt::IgnoreAction refuses the drop. Into a folder, the files move where the source
// allows a move and are copied where it allows only a copy. Left in place, they are
// reported as copied; a source that allows no copy is refused, since one told of a move
// may delete its files.
Qt::DropAction fileDropAction(Qt::DropActions allowed, FileDropUse use);

} // namespace Core
