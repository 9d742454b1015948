#pragma once

#include "app/browser_tab.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Core {
class UserDefaults;
}

namespace App {

// What survives a restart of a window's tabs: each tab's root, current folder and
// terminal folder, which tab was active, and the window's frame and pane widths. Identifiers,
// histories and the finder and size scopes are not kept. Stored as one compact JSON text (a data
// value) under the setting "browserTabs".
struct SavedTab
{
    std::optional<QUuid> rootId;
    std::optional<QString> rootPath;
    std::optional<QString> currentPath;
    std::optional<QString> terminalPath;

    bool operator==(const SavedTab &) const = default;
};

// Where the window of the saved tabs was and how it was divided: its frame as the
// toolkit saves a window's geometry (kept whole, with the screen it was on), the width
// of the sidebar and that of the terminal pane. Each part is kept only once known.
struct SavedWindowLayout
{
    QByteArray geometry;
    std::optional<int> sidebarWidth;
    std::optional<int> terminalWidth;

    bool operator==(const SavedWindowLayout &) const = default;
};

struct SavedTabsState
{
    QList<SavedTab> tabs;
    qint64 activeIndex = 0;
    // Stored under "window" beside the tabs; a value without it, or with one that
    // cannot be read, still gives its tabs.
    std::optional<SavedWindowLayout> window;

    bool operator==(const SavedTabsState &) const = default;
};

inline constexpr const char *savedTabsKey = "browserTabs";

SavedTabsState savedStateOf(const QList<BrowserTab> &tabs, std::optional<qsizetype> activeIndex);
QByteArray encodeSavedTabs(const SavedTabsState &state);
// Nothing for text that is not JSON, lacks "tabs" or "activeIndex", holds a value of the
// wrong type, or an identifier that is not a UUID: the whole value is then unusable.
std::optional<SavedTabsState> decodeSavedTabs(const QByteArray &json);

// Every window of the process in one value: the first window's state as above, the
// further windows' states, in the same form, in an array under "furtherWindows", which
// a reader of one window's tabs ignores. A further window that cannot be read is left
// out; a first one that cannot be read loses them all.
QByteArray encodeSavedWindows(const QList<SavedTabsState> &windows);
QList<SavedTabsState> decodeSavedWindows(const QByteArray &json);

struct RestoredTabs
{
    QList<BrowserTab> tabs;
    qint64 activeIndex = 0;
    std::optional<SavedWindowLayout> window;
};

// Whether each saved path is a folder, as far as the disk answered: a path left out did
// not answer in time and keeps its tab, which shows that its folder is loading until
// the mount answers.
using FolderAnswers = QHash<QString, bool>;

// The paths the saved tabs name (roots, current and terminal folders), to ask the disk
// about before rebuilding them.
QStringList savedPathsOf(const SavedTabsState &state);

// Rebuilds the tabs stored in the settings, checking each stored folder on disk: a
// missing current or terminal folder is left out, a tab whose temporary root folder is
// gone is dropped. Nothing when nothing usable was stored. The active index is given
// as stored; the caller clamps it. restoreSavedTabs and the first rebuildTabs ask the
// disk on the calling thread, waiting a bounded time (Core::foldersAmong); the other
// takes the answers asked before.
std::optional<RestoredTabs> restoreSavedTabs(const Core::UserDefaults &defaults);
std::optional<RestoredTabs> rebuildTabs(const SavedTabsState &state);
std::optional<RestoredTabs> rebuildTabs(const SavedTabsState &state, const FolderAnswers &folders);

} // namespace App
