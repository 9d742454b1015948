/*
 * Derives window-level state from the tab model and the registered folders: the folder shown, tab
 * and window titles, toolbar enablement and tab closing. Most queries go through rootOf, which
 * prefers a tab's registered root and falls back to its temporary root. shownFolder then adds the
 * tab's current path. Changes go on to BrowserTabsModel, and windowFirstShown runs the startup
 * steps in a fixed order.
 */
#include "app/main_window_state.h"

#include "app/browser_tabs_model.h"
#include "app/registered_folders.h"
#include "core/file_metadata.h"
#include "core/localized_text.h"
#include "core/notification_names.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace App {

// With no name function supplied, the default captures a shared Core::DisplayNames, so every copy
// of the function uses the same instance.
MainWindowState::MainWindowState(BrowserTabsModel &tabs, const RegisteredFolders &folders,
                                 DisplayName displayName)
    : m_tabs(tabs), m_folders(folders),
      m_displayName(displayName
                        ? std::move(displayName)
                        : DisplayName([names = std::make_shared<Core::DisplayNames>()](
                                          const QString &path) { return names->name(path); }))
{
}

void MainWindowState::showFolder(const QString &path)
{
    // An empty path does nothing. Any other path is made absolute and standardized before lookup,
    // so a relative or unnormalized path can still match a registered folder.
    if (path.isEmpty())
        return;
    const QString standardized = Core::standardizedPath(QFileInfo(path).absoluteFilePath());
    if (const auto registered = m_folders.directoryForPath(standardized))
        m_tabs.showRegisteredFolder(*registered);
    else
        m_tabs.showUnregisteredFolder(standardized);
}

QString MainWindowState::activeFolder() const
{
    const BrowserTab *active = m_tabs.activeTab();
    // Falls back to the home folder when no tab is active or the active tab has no current path.
    if (active && active->currentPath)
        return *active->currentPath;
    return QDir::homePath();
}

std::optional<QUuid> MainWindowState::activeRootId() const
{
    const BrowserTab *active = m_tabs.activeTab();
    return active ? active->rootId : std::nullopt;
}

// Only a tab that shows no folder (the launcher) takes the first registered folder: a
// restored tab, or one opened on another folder, keeps the folder it shows.
void MainWindowState::selectFirstRegisteredFolderIfNeeded()
{
    const BrowserTab *active = m_tabs.activeTab();
    if (!active || rootOf(*active))
        return;
    if (const auto first = m_folders.firstDirectory())
        m_tabs.showRegisteredFolder(*first);
}

QString MainWindowState::expandTilde(const QString &path)
{
    // Only a bare "~" or a leading "~/" expands, and "~user" stays as typed; e.g. "~/Docs" becomes
    // the home path plus "/Docs".
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

std::optional<QString> MainWindowState::enteredFolder(const QString &entered)
{
    // Expansion runs before trimming, so " ~/x" with a leading space is not expanded and resolves
    // as a relative "~/x".
    const QString path = expandTilde(entered).trimmed();
    if (path.isEmpty())
        return std::nullopt;
    // A relative entry resolves against the process's working directory.
    return QFileInfo(path).absoluteFilePath();
}

std::optional<Core::RegisteredDirectory> MainWindowState::rootOf(const BrowserTab &tab) const
{
    if (tab.rootId) {
        // A root id whose folder is no longer registered falls through to the temporary root,
        // which may itself be empty.
        if (auto registered = m_folders.directory(*tab.rootId))
            return registered;
    }
    return tab.temporaryRoot;
}

std::optional<QString> MainWindowState::shownFolder(const BrowserTab &tab) const
{
    const auto root = rootOf(tab);
    if (!root)
        return std::nullopt;
    // With a root present, the current path wins when set; otherwise the root's own path is shown.
    return tab.currentPath ? tab.currentPath : root->path;
}

std::optional<QString> MainWindowState::dropFolder(const BrowserTab &tab) const
{
    return shownFolder(tab);
}

ToolbarState MainWindowState::toolbarState() const
{
    const BrowserTab *active = m_tabs.activeTab();
    const auto folder = active ? shownFolder(*active) : std::nullopt;
    if (!folder)
        return {};
    ToolbarState state;
    state.canGoBack = m_tabs.canGoBack();
    state.canGoForward = m_tabs.canGoForward();
    // Up is disabled only when the shown folder standardizes to "/".
    state.canGoUp = Core::standardizedPath(*folder) != QLatin1String("/");
    state.canReveal = true;
    return state;
}

// A tab is named after the folder it shows, whether it came from the sidebar, the
// launcher or "Go to Folder": its root's name at the root, the folder's own below it.
std::optional<QString> MainWindowState::tabTitle(const BrowserTab &tab) const
{
    const auto root = rootOf(tab);
    if (!root)
        return std::nullopt;
    // At the root itself, or with no current path, the title is the root's name; below it, the
    // display name of the current path.
    const QString folder = tab.currentPath && *tab.currentPath != root->path
                               ? m_displayName(*tab.currentPath)
                               : root->name();
    // A duplicate finder or a size analysis says so, apart from a plain tab of the folder.
    if (tab.duplicateScope)
        return Core::localizedText(QStringLiteral("重複：{0}"), QStringLiteral("Duplicates: {0}"),
                                   folder);
    // Reached only without a duplicate scope, so a tab with both scopes gets the duplicates title.
    if (tab.folderSizeScope)
        return Core::localizedText(QStringLiteral("容量：{0}"), QStringLiteral("Storage: {0}"),
                                   folder);
    return folder;
}

QString MainWindowState::tabHelp(const BrowserTab &tab)
{
    // The help text is the tab's current path, or empty when it has none.
    return tab.currentPath.value_or(QString());
}

// The tab's terminal folder; a tab at its root has the root's.
std::optional<QString> MainWindowState::terminalKey(const BrowserTab &tab) const
{
    // The tab's own terminal folder wins; otherwise the standardized root path, or nullopt with no
    // root.
    if (auto folder = tab.terminalFolder())
        return folder;
    const auto root = rootOf(tab);
    return root ? std::optional(Core::standardizedPath(root->path)) : std::nullopt;
}

// The window says which folder it shows, as its active tab does.
std::optional<QString> MainWindowState::windowTitle() const
{
    const BrowserTab *active = m_tabs.activeTab();
    return active ? tabTitle(*active) : std::nullopt;
}

MainWindowState::CloseOutcome MainWindowState::closeTab(const QUuid &id)
{
    // When the model reports false, the outcome asks the caller to close the whole window.
    return m_tabs.closeTab(id) ? CloseOutcome::Closed : CloseOutcome::CloseWindow;
}

MainWindowState::CloseOutcome MainWindowState::closeActiveTab()
{
    const auto active = m_tabs.activeTabId();
    // Nothing happens when no tab is active or its id no longer names a tab.
    if (!active || !m_tabs.tab(*active))
        return CloseOutcome::Nothing;
    return closeTab(*active);
}

void MainWindowState::registeredFoldersChanged()
{
    m_tabs.rootsChanged(m_folders);
}

void MainWindowState::windowFirstShown(const FirstShownSteps &steps)
{
    // Each step is optional, and an empty function is skipped.
    auto run = [](const std::function<void()> &step) {
        if (step)
            step();
    };
    run(steps.applyAppearance);
    m_tabs.setFolderBusyPredicate(steps.isFolderBusy);
    run(steps.connectRemoteServer);
    run(steps.makeRemoteFileSource);
    // The first registered folder is chosen after the remote file source is made and before resume
    // work is offered.
    selectFirstRegisteredFolderIfNeeded();
    run(steps.offerResumeWork);
    run(steps.refreshVolumes);
    run(steps.refreshCloudLocations);
    run(steps.reloadVaults);
}

ColumnVisibility toggledSidebar(ColumnVisibility visibility)
{
    // Any visibility other than DetailOnly becomes DetailOnly, so only DetailOnly goes back to
    // All.
    return visibility == ColumnVisibility::DetailOnly ? ColumnVisibility::All
                                                      : ColumnVisibility::DetailOnly;
}

RecentFilesState toggledRecentFiles(RecentFilesState state)
{
    // Toggling always clears collapsed. A hidden list is shown expanded, and a shown one flips
    // expanded, e.g. shown and expanded becomes shown and not expanded.
    state.collapsed = false;
    if (state.showRecentFiles) {
        state.expanded = !state.expanded;
    } else {
        state.showRecentFiles = true;
        state.expanded = true;
    }
    return state;
}

} // namespace App
