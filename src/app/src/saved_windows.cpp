#include "app/saved_windows.h"

#include "core/user_defaults.h"

#include <algorithm>
#include <utility>

namespace App {

namespace {

const QString &key()
{
    static const QString name = QString::fromLatin1(savedTabsKey);
    return name;
}

} // namespace

SavedWindows::SavedWindows(Core::UserDefaults &defaults) : m_defaults(defaults)
{
    if (Core::UserDefaults::kindOf(m_defaults.value(key())) == Core::UserDefaults::Kind::Data)
        m_saved = decodeSavedWindows(m_defaults.data(key()));
}

QStringList SavedWindows::savedPaths() const
{
    QStringList paths;
    for (const SavedTabsState &state : m_saved)
        for (const QString &path : savedPathsOf(state))
            if (!paths.contains(path))
                paths.append(path);
    return paths;
}

void SavedWindows::rebuild(const FolderAnswers &folders)
{
    // A further window none of whose tabs is left does not come back; the first window
    // comes in any case, with one empty tab when it has nothing left.
    for (const SavedTabsState &state : std::exchange(m_saved, {})) {
        std::optional<RestoredTabs> restored = rebuildTabs(state, folders);
        if (restored || m_stored.isEmpty())
            m_stored.append(std::move(restored));
    }
}

std::optional<RestoredTabs> SavedWindows::restoreNext()
{
    if (m_stored.isEmpty())
        return std::nullopt;
    return m_stored.takeFirst();
}

SavedWindows::Place SavedWindows::open()
{
    m_open.append({m_next, std::nullopt});
    return m_next++;
}

void SavedWindows::write(Place place, const SavedTabsState &state)
{
    const auto it = std::find_if(m_open.begin(), m_open.end(),
                                 [place](const auto &window) { return window.first == place; });
    if (it == m_open.end())
        return;
    it->second = state;
    store();
}

void SavedWindows::close(Place place)
{
    const auto removed =
        m_open.removeIf([place](const auto &window) { return window.first == place; });
    if (removed > 0)
        store();
}

void SavedWindows::store()
{
    QList<SavedTabsState> windows;
    for (const auto &window : m_open) {
        if (window.second)
            windows.append(*window.second);
    }
    // With no window left to save, the last value stays: the program is going.
    if (!windows.isEmpty())
        m_defaults.setValue(key(), encodeSavedWindows(windows));
}

} // namespace App
