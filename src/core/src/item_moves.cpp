#include "core/item_moves.h"

#include "core/url_path.h"

namespace Core {

std::optional<QString> movedPath(const QString &path, const ItemMoves &moves)
{
    QString current = UrlPath::standardized(path);
    bool moved = false;
    for (const ItemMove &move : moves) {
        // The root never moves, and an empty name stands for no place at all.
        if (move.from.isEmpty() || move.to.isEmpty() || move.from == QLatin1String("/"))
            continue;
        if (current == move.from) {
            current = move.to;
            moved = true;
        } else if (current.startsWith(move.from) && current.at(move.from.size()) == u'/') {
            current = move.to + current.mid(move.from.size());
            moved = true;
        }
    }
    return moved ? std::optional(current) : std::nullopt;
}

} // namespace Core
