/*
 * Turns the open tabs of each window into compact JSON for the user defaults and back, then
 * rebuilds live tabs from what was read. savedStateOf flattens BrowserTab values into SavedTab
 * records, and stateObject and stateFrom map one window to and from a JSON object. The first
 * window sits at the top level and any others go under furtherWindows. On reading, a malformed tab
 * rejects its whole window, but a malformed layout is only dropped. rebuildTabs then checks every
 * saved path against folder answers from the disk, removing paths that are no longer folders and
 * tabs whose stored root path is gone.
 */
#include "app/saved_tabs.h"

#include "core/background_pool.h"
#include "core/user_defaults.h"
#include "core/uuid_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cmath>

namespace App {

namespace {

// Whether each saved path is a folder, as far as the disk answered in time.
class SavedFolders
{
public:
    explicit SavedFolders(FolderAnswers answers) : m_answers(std::move(answers)) {}

    bool isFolder(const QString &path) const
    {
        // A path the answers do not cover counts as a folder, so a path the disk did not answer
        // for in time is kept. Only an empty path or one answered false is rejected.
        return !path.isEmpty() && m_answers.value(path, true);
    }

private:
    FolderAnswers m_answers;
};

// Reads one optional text member; `ok` turns false for a value of another type.
std::optional<QString> optionalText(const QJsonObject &object, const char *key, bool &ok)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing member and a JSON null both mean "absent" and leave ok untouched.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        // ok is only ever cleared, never set back to true, so decodeTab can read several members
        // and check them once at the end.
        ok = false;
        return std::nullopt;
    }
    return value.toString();
}

std::optional<SavedTab> decodeTab(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    bool ok = true;
    SavedTab tab;
    // A rootID that is present but does not parse as a UUID drops the tab at once, whatever ok
    // says.
    if (const auto rootText = optionalText(object, "rootID", ok)) {
        tab.rootId = Core::parseUuidText(*rootText);
        if (!tab.rootId)
            return std::nullopt;
    }
    tab.rootPath = optionalText(object, "rootPath", ok);
    tab.currentPath = optionalText(object, "currentPath", ok);
    tab.terminalPath = optionalText(object, "terminalPath", ok);
    // A member of the wrong type rejects the whole tab, and through stateFrom the whole window.
    if (!ok)
        return std::nullopt;
    return tab;
}

std::optional<BrowserTab> rebuildTab(const SavedTab &saved, const SavedFolders &folders)
{
    BrowserTab tab;
    const auto isFolder = [&folders](const QString &path) { return folders.isFolder(path); };
    // The current path survives only while it is still a folder; otherwise it becomes nullopt
    // here.
    const std::optional<QString> current =
        saved.currentPath && isFolder(*saved.currentPath) ? saved.currentPath : std::nullopt;
    // A registered root id is kept without asking the disk, while a stored root path must still be
    // a folder or the tab is dropped. A tab with neither comes back with no root and no current
    // path, keeping at most its terminal path.
    if (saved.rootId) {
        tab.rootId = saved.rootId;
        tab.currentPath = current;
    } else if (saved.rootPath) {
        if (!isFolder(*saved.rootPath))
            return std::nullopt;
        // Kept exactly as stored, so that it is written back unchanged.
        Core::RegisteredDirectory root = Core::RegisteredDirectory::make(*saved.rootPath);
        tab.temporaryRoot = root;
        // When the current folder is gone, a temporary-root tab falls back to showing its root
        // path.
        tab.currentPath = current ? current : saved.rootPath;
    }
    // A terminal path that is no longer a folder is simply left unset.
    if (saved.terminalPath && isFolder(*saved.terminalPath))
        tab.terminalPath = saved.terminalPath;
    return tab;
}

QJsonObject encodeWindow(const SavedWindowLayout &window)
{
    QJsonObject object;
    // Empty geometry is omitted rather than written as an empty string; otherwise the bytes are
    // stored as base64 text.
    if (!window.geometry.isEmpty())
        object.insert(QLatin1String("geometry"), QString::fromLatin1(window.geometry.toBase64()));
    if (window.sidebarWidth)
        object.insert(QLatin1String("sidebarWidth"), *window.sidebarWidth);
    if (window.terminalWidth)
        object.insert(QLatin1String("terminalWidth"), *window.terminalWidth);
    return object;
}

std::optional<int> optionalWidth(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // isDouble rejects non-numbers, and the other tests reject fractions, negatives and anything
    // above 100000. For example, 240 gives 240, while 240.5 or -1 gives nullopt for that width
    // only.
    const double width = value.toDouble(-1);
    if (!value.isDouble() || width < 0 || width > 100000 || width != std::trunc(width))
        return std::nullopt;
    return int(width);
}

// The layout is a convenience beside the tabs: what cannot be read of it is left out,
// and never costs the tabs.
std::optional<SavedWindowLayout> decodeWindow(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    SavedWindowLayout window;
    // Geometry that is not a string is skipped, leaving the layout's geometry empty.
    if (const QJsonValue geometry = object.value(QLatin1String("geometry")); geometry.isString())
        window.geometry = QByteArray::fromBase64(geometry.toString().toLatin1());
    window.sidebarWidth = optionalWidth(object, "sidebarWidth");
    window.terminalWidth = optionalWidth(object, "terminalWidth");
    return window;
}

} // namespace

SavedTabsState savedStateOf(const QList<BrowserTab> &tabs, std::optional<qsizetype> activeIndex)
{
    SavedTabsState state;
    for (const auto &tab : tabs) {
        SavedTab saved;
        saved.rootId = tab.rootId;
        // A temporary root is saved as its path in rootPath, which rebuildTab later turns back
        // into a temporary root.
        if (tab.temporaryRoot)
            saved.rootPath = tab.temporaryRoot->path;
        saved.currentPath = tab.currentPath;
        saved.terminalPath = tab.terminalPath;
        state.tabs.append(saved);
    }
    // No active tab is saved as index 0.
    state.activeIndex = activeIndex.value_or(0);
    return state;
}

namespace {

QJsonObject stateObject(const SavedTabsState &state)
{
    QJsonArray tabs;
    for (const auto &tab : state.tabs) {
        QJsonObject object;
        if (tab.rootId)
            object.insert(QLatin1String("rootID"), Core::uuidText(*tab.rootId));
        if (tab.rootPath)
            object.insert(QLatin1String("rootPath"), *tab.rootPath);
        if (tab.currentPath)
            object.insert(QLatin1String("currentPath"), *tab.currentPath);
        if (tab.terminalPath)
            object.insert(QLatin1String("terminalPath"), *tab.terminalPath);
        tabs.append(object);
    }
    QJsonObject root;
    root.insert(QLatin1String("tabs"), tabs);
    // activeIndex is always written, because stateFrom refuses an object without it.
    root.insert(QLatin1String("activeIndex"), state.activeIndex);
    if (state.window)
        root.insert(QLatin1String("window"), encodeWindow(*state.window));
    return root;
}

std::optional<SavedTabsState> stateFrom(const QJsonObject &root)
{
    const QJsonValue tabs = root.value(QLatin1String("tabs"));
    const QJsonValue active = root.value(QLatin1String("activeIndex"));
    // Both tabs and activeIndex are required; without either the whole window state is rejected.
    if (!tabs.isArray() || !active.isDouble())
        return std::nullopt;
    const double index = active.toDouble();
    // The index must be a whole number within ±1e15, so the qint64 cast below cannot overflow. For
    // example, 2.5 or 1e16 rejects the state, while negative whole numbers pass and are not
    // compared with the tab count here.
    if (index != std::trunc(index) || std::abs(index) > 1e15)
        return std::nullopt;
    SavedTabsState state;
    state.activeIndex = qint64(index);
    // The layout is decoded on its own, so a bad or missing window member never rejects the state.
    state.window = decodeWindow(root.value(QLatin1String("window")));
    for (const QJsonValue value : tabs.toArray()) {
        const auto tab = decodeTab(value);
        // One unreadable tab rejects the whole window rather than restoring part of it.
        if (!tab)
            return std::nullopt;
        state.tabs.append(*tab);
    }
    return state;
}

std::optional<QJsonObject> jsonObject(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A syntax error or a top level that is not an object both give nullopt.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

const QLatin1String furtherWindowsKey("furtherWindows");

} // namespace

QByteArray encodeSavedTabs(const SavedTabsState &state)
{
    return QJsonDocument(stateObject(state)).toJson(QJsonDocument::Compact);
}

std::optional<SavedTabsState> decodeSavedTabs(const QByteArray &json)
{
    const auto root = jsonObject(json);
    return root ? stateFrom(*root) : std::nullopt;
}

QByteArray encodeSavedWindows(const QList<SavedTabsState> &windows)
{
    // At least one window is required. The first window is written at the top level, so
    // decodeSavedTabs can still read it, because stateFrom ignores the furtherWindows member.
    Q_ASSERT(!windows.isEmpty());
    QJsonObject root = stateObject(windows.first());
    QJsonArray further;
    for (qsizetype i = 1; i < windows.size(); ++i)
        further.append(stateObject(windows.at(i)));
    // furtherWindows is written only when there are two or more windows.
    if (!further.isEmpty())
        root.insert(furtherWindowsKey, further);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QList<SavedTabsState> decodeSavedWindows(const QByteArray &json)
{
    const auto root = jsonObject(json);
    const auto first = root ? stateFrom(*root) : std::nullopt;
    // If the first window cannot be read, nothing is restored, even if further windows are valid.
    // A bad further window, by contrast, is skipped on its own below.
    if (!first)
        return {};
    QList<SavedTabsState> windows{*first};
    // A missing or non-array furtherWindows member gives an empty array here, so only the first
    // window comes back.
    for (const QJsonValue value : root->value(furtherWindowsKey).toArray()) {
        if (const auto window = value.isObject() ? stateFrom(value.toObject()) : std::nullopt)
            windows.append(*window);
    }
    return windows;
}

QStringList savedPathsOf(const SavedTabsState &state)
{
    QStringList paths;
    // Root, current and terminal paths of all tabs are collected in first-seen order without
    // duplicates; two tabs both showing /a contribute a single /a.
    for (const SavedTab &tab : state.tabs)
        for (const auto *path : {&tab.rootPath, &tab.currentPath, &tab.terminalPath})
            if (*path && !paths.contains(**path))
                paths.append(**path);
    return paths;
}

std::optional<RestoredTabs> rebuildTabs(const SavedTabsState &state)
{
    // Asks the disk about every saved path in one batch bounded by Core::folderQuestionLimit, then
    // rebuilds from those answers.
    return rebuildTabs(state, Core::foldersAmong(savedPathsOf(state), Core::folderQuestionLimit));
}

std::optional<RestoredTabs> rebuildTabs(const SavedTabsState &state, const FolderAnswers &answers)
{
    RestoredTabs restored;
    // The saved active index is copied as is, without adjusting for tabs dropped below.
    restored.activeIndex = state.activeIndex;
    restored.window = state.window;
    const SavedFolders folders(answers);
    for (const auto &saved : state.tabs) {
        if (auto tab = rebuildTab(saved, folders))
            restored.tabs.append(*tab);
    }
    // A window with no tab left gives nullopt instead of an empty tab list.
    if (restored.tabs.isEmpty())
        return std::nullopt;
    return restored;
}

std::optional<RestoredTabs> restoreSavedTabs(const Core::UserDefaults &defaults)
{
    const QString key = QString::fromLatin1(savedTabsKey);
    // Only a value of Data kind is decoded; any other kind, including none, means there is nothing
    // to restore.
    if (Core::UserDefaults::kindOf(defaults.value(key)) != Core::UserDefaults::Kind::Data)
        return std::nullopt;
    const auto state = decodeSavedTabs(defaults.data(key));
    if (!state)
        return std::nullopt;
    return rebuildTabs(*state);
}

} // namespace App
