#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace Core {

// An item that got another name or place on disk: where it was and where it is now,
// both standardized. The file operations announce their moves and renames with
// tessalineItemsMoved, and so does a watcher that finds its folder again under another
// name, so that tabs and registered folders inside a moved folder can follow it.
struct ItemMove
{
    QString from;
    QString to;

    bool operator==(const ItemMove &) const = default;
};
using ItemMoves = QList<ItemMove>;

// Where a path is after the moves, taken in their order: a path that is a moved item or
// lies inside one goes along. Nothing when no move concerns it.
std::optional<QString> movedPath(const QString &path, const ItemMoves &moves);

} // namespace Core

Q_DECLARE_METATYPE(Core::ItemMoves)
