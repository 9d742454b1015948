/*
 * Keeps the ids selected in a browser listing and turns them into rows, items, paths and URLs for
 * the views and for an optional store. A selection of every item is kept as a flag, and for a
 * large listing its ids are gathered on a background runner or on the spot when asked. Each
 * replacement of the ids bumps a generation, and a background result whose generation has gone
 * stale is dropped. A lazily refreshed index of the shown items maps ids to rows, and the store is
 * sent the selected paths when the selection changes.
 */
#include "browser/tab_history_rule.h"

#include "core/url_path.h"

namespace Browser {

HistoryStep historyStep(const QString &previous, const QString &next, const QString &root)
{
    using Core::UrlPath::isDescendant;
    const bool insideRoot = isDescendant(previous, root) && isDescendant(next, root);
    if (insideRoot || isDescendant(next, previous) || isDescendant(previous, next))
        return HistoryStep::Record;
    return HistoryStep::Clear;
}

} // namespace Browser
