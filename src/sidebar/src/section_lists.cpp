/*
 * Computes the row limits, heights and header states of the recent-files and recent-directories
 * lists.
 */
#include "sidebar/section_lists.h"

#include <algorithm>

namespace Sidebar {

namespace {

constexpr int rowHeight = 24;
constexpr int visibleRows = 10;

} // namespace

// Keeps stored order and stops at limit matches; a negative limit means no cap. Example: a limit
// of 2 keeps the first two paths that pass shown.
QStringList shownPaths(const QStringList &stored, const PathTest &shown, int limit)
{
    QStringList result;
    for (const QString &path : stored) {
        if (limit >= 0 && result.size() >= limit)
            break;
        if (shown(path))
            result.append(path);
    }
    return result;
}

// When collapsed, the setting is raised to at least 1 row, so 0 or a negative value gives 1.
int recentRowLimit(int limitSetting, bool expanded)
{
    return expanded ? expandedRecentFilesLimit : std::max(limitSetting, 1);
}

// Returns -1 for no cap when expanded; otherwise up to 10 rows of 24 px, so 15 rows give 240.
int recentListMaxHeight(int rows, bool expanded)
{
    return expanded ? -1 : std::min(rows, visibleRows) * rowHeight;
}

// Clicking an expanded header returns it to normal; otherwise the click toggles collapsed.
RecentFilesHeaderState clickedRecentFilesHeader(RecentFilesHeaderState state)
{
    if (state.expanded)
        return {false, false};
    return {false, !state.collapsed};
}

bool recentFilesChevronCollapsed(RecentFilesHeaderState state)
{
    return state.collapsed && !state.expanded;
}

} // namespace Sidebar
