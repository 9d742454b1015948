#pragma once

#include "app/browser_tab.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace App {

class BrowserTabsModel;
class RegisteredFolders;

// Which toolbar buttons can act for the active tab.
struct ToolbarState
{
    bool canGoBack = false;
    bool canGoForward = false;
    bool canGoUp = false;
    bool canReveal = false;
    bool operator==(const ToolbarState &) const = default;
};

// The decisions of one main window that are not pixels: opening a folder in the active
// tab, the first registered folder for an empty start, "Go to Folder", what happens
// when the window is first shown, the titles and folders of tabs, and closing the
// active tab. Owned by its window, beside the window's tabs model.
class MainWindowState
{
public:
    // The display name of a folder; Core::displayName by default.
    using DisplayName = std::function<QString(const QString &path)>;

    MainWindowState(BrowserTabsModel &tabs, const RegisteredFolders &folders,
                    DisplayName displayName = {});

    BrowserTabsModel &tabs() const { return m_tabs; }

    // Shows a folder in the active tab: the registered folder (top-level or a direct
    // child) with that path, else the folder under a new temporary root. The disk is
    // not asked: the window asks it off the main thread whether the path is a folder
    // before it calls this, since a network mount may hang. Nothing for an empty path.
    void showFolder(const QString &path);

    // The active tab's folder, else the home folder.
    QString activeFolder() const;
    std::optional<QUuid> activeRootId() const;

    // An active tab that shows no folder (no registered root, no temporary root) shows
    // the first registered folder.
    void selectFirstRegisteredFolderIfNeeded();

    // The folder the "Go to Folder" prompt's entry names, as an absolute path: a leading
    // "~" is expanded first, then blanks are trimmed, so a tilde after leading spaces
    // stays as it is. A relative path is taken from the working folder. Nothing for an
    // entry of blanks only.
    static std::optional<QString> enteredFolder(const QString &entered);
    static QString expandTilde(const QString &path);

    // The root of a tab: its registered folder, else its temporary root.
    std::optional<Core::RegisteredDirectory> rootOf(const BrowserTab &tab) const;
    // The folder a tab's browser shows: its current folder, else its root's. Nothing
    // for a tab without a root (also one whose registered folder is gone): it shows the
    // folder launcher, whatever folder it still remembers.
    std::optional<QString> shownFolder(const BrowserTab &tab) const;
    // Where files dropped on a tab go: the folder it shows; nothing for an empty tab,
    // which refuses drops.
    std::optional<QString> dropFolder(const BrowserTab &tab) const;
    // The toolbar for the active tab: only a folder that is shown can be revealed or
    // left for its parent, and only a shown folder has a history to move through.
    ToolbarState toolbarState() const;
    // A tab's title, the name of the folder it shows; nothing means the localised "New
    // Tab" (a tab that shows no folder).
    std::optional<QString> tabTitle(const BrowserTab &tab) const;
    // A tab's hover help: its current folder, or nothing shown.
    static QString tabHelp(const BrowserTab &tab);
    // The folder whose terminal activity a tab shows, standardized.
    std::optional<QString> terminalKey(const BrowserTab &tab) const;
    // The window title: the active tab's title; nothing means the application name.
    std::optional<QString> windowTitle() const;

    enum class CloseOutcome
    {
        Closed,
        CloseWindow,
        Nothing
    };
    // The model keeps the last tab: closing it closes this window instead.
    CloseOutcome closeTab(const QUuid &id);
    CloseOutcome closeActiveTab();

    // The registered folders changed after the window was first shown.
    void registeredFoldersChanged();

    // The steps of the window's first showing, in their order. Each is supplied by the
    // window from the subsystem that owns it; a missing one is skipped.
    struct FirstShownSteps
    {
        std::function<void()> applyAppearance;
        std::function<bool(const QString &folder)> isFolderBusy;
        std::function<void()> connectRemoteServer;
        std::function<void()> makeRemoteFileSource;
        std::function<void()> offerResumeWork;
        std::function<void()> refreshVolumes;
        std::function<void()> refreshCloudLocations;
        std::function<void()> reloadVaults;
    };
    void windowFirstShown(const FirstShownSteps &steps);

private:
    BrowserTabsModel &m_tabs;
    const RegisteredFolders &m_folders;
    DisplayName m_displayName;
};

// The sidebar column's visibility: toggling hides it unless it is hidden.
enum class ColumnVisibility
{
    Automatic,
    All,
    DetailOnly
};
ColumnVisibility toggledSidebar(ColumnVisibility visibility);

// The recent-files toggle: switches recent files on and expands them when they are off,
// otherwise flips the expansion; the section is never left collapsed.
struct RecentFilesState
{
    bool showRecentFiles = true;
    bool expanded = false;
    bool collapsed = false;
    bool operator==(const RecentFilesState &) const = default;
};
RecentFilesState toggledRecentFiles(RecentFilesState state);

} // namespace App
