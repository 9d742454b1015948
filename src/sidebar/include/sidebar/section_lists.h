#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Sidebar {

// The lists the smaller sidebar sections show, derived from their stores at every
// showing. Stored paths that no longer exist are hidden, never deleted.

using PathTest = std::function<bool(const QString &path)>;

// The stored paths that pass the test, in stored order, at most `limit` of them
// (negative: all).
QStringList shownPaths(const QStringList &stored, const PathTest &shown, int limit = -1);

// The rows of the recent sections: the limit setting, at least 1; 100 for Recent Files
// filling the column.
constexpr int expandedRecentFilesLimit = 100;
int recentRowLimit(int limitSetting, bool expanded);
// The height the row list may take: ten rows of 24 points at most, unlimited when Recent
// Files fills the column (negative).
int recentListMaxHeight(int rows, bool expanded);

// Recent Files' header click: leaving the expanded mode opens the section at the
// bottom of the normal column; otherwise the click folds or unfolds it.
struct RecentFilesHeaderState
{
    bool expanded = false;
    bool collapsed = false;
    bool operator==(const RecentFilesHeaderState &) const = default;
};
RecentFilesHeaderState clickedRecentFilesHeader(RecentFilesHeaderState state);

// The chevron of Recent Files shows folded only outside the expanded mode.
bool recentFilesChevronCollapsed(RecentFilesHeaderState state);

} // namespace Sidebar
