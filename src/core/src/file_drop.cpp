#include "core/file_drop.h"

namespace Core {

Qt::DropAction fileDropAction(Qt::DropActions allowed, FileDropUse use)
{
    if (use == FileDropUse::IntoFolder && allowed.testFlag(Qt::MoveAction))
        return Qt::MoveAction;
    return allowed.testFlag(Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction;
}

} // namespace Core
