#pragma once

#include "app/saved_tabs.h"

#include <QList>

#include <optional>
#include <utility>

namespace Core {
class UserDefaults;
}

namespace App {

// The saved tabs of every main window of the process, kept as one value under
// "browserTabs" so that each window open at quitting comes back with its own tabs,
// active tab and frame. Each window's tabs model holds a place here and writes its state
// into it after every change; the whole value is written each time, the windows in the
// order they were opened. A window closed while others stay open gives its place up; one
// closed as the program quits keeps it. Made once by the application; main thread only.
class SavedWindows
{
public:
    using Place = quint64;

    // Reads what the last run saved; its windows come back once rebuilt.
    explicit SavedWindows(Core::UserDefaults &defaults);

    // The paths the saved windows' tabs name, for the disk to be asked about off the main
    // thread.
    QStringList savedPaths() const;
    // Rebuilds the saved windows' tabs with what the disk answered of savedPaths() (a
    // path left out keeps its tab). Until then no window is to restore.
    void rebuild(const FolderAnswers &folders);

    // Whether a window saved at the last run has not come back yet.
    bool hasWindowToRestore() const { return !m_stored.isEmpty(); }
    // The next saved window's tabs; nothing when none is left, or when none of the first
    // window's tabs could be rebuilt (a further window without tabs is left out).
    std::optional<RestoredTabs> restoreNext();

    // A place for a newly made window, after those of the windows open.
    Place open();
    void write(Place place, const SavedTabsState &state);
    // The window went while the program goes on: its tabs are not to come back.
    void close(Place place);

private:
    void store();

    Core::UserDefaults &m_defaults;
    QList<SavedTabsState> m_saved;
    QList<std::optional<RestoredTabs>> m_stored;
    QList<std::pair<Place, std::optional<SavedTabsState>>> m_open;
    Place m_next = 0;
};

} // namespace App
