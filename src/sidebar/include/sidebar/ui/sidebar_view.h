#pragma once

#include "core/registered_directory.h"
#include "sidebar/cloud_status.h"
#include "sidebar/sidebar_services.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace App {
class BrowserTabsModel;
}

namespace Core {
class DirectoryWatcher;
class NotificationCenter;
class FileIconCache;
class PathListStore;
class SmartFoldersStore;
class UserDefaults;
} // namespace Core

namespace Sidebar {

class DirectoryStore;
class FolderPresence;
class ObsidianVaultsStore;
class SidebarDialogs;

// What a request for folders asks: the message, the confirming button and where the
// chooser opens.
struct FolderRequest
{
    QString message;
    QString prompt;
    QString startFolder;
};

// The stores and services the sidebar column works with, handed in by its window.
struct SidebarEnvironment
{
    DirectoryStore *directories = nullptr;
    App::BrowserTabsModel *tabs = nullptr;
    Core::UserDefaults *defaults = nullptr;
    Core::PathListStore *pinned = nullptr;
    Core::PathListStore *shelf = nullptr;
    Core::PathListStore *recentFiles = nullptr;
    Core::PathListStore *recentDirectories = nullptr;
    Core::SmartFoldersStore *smartFolders = nullptr;
    // Where a smart folder's row posts its search.
    Core::NotificationCenter *center = nullptr;
    ObsidianVaultsStore *vaults = nullptr;
    SidebarDialogs *dialogs = nullptr;
    // The desktop's icons of files; without it rows show no file icons.
    Core::FileIconCache *fileIcons = nullptr;
    FileMover mover;
    SidebarClock clock;
    // Several folders at once; empty when the user cancels.
    std::function<QStringList(QWidget *parent, const FolderRequest &request)> chooseFolders;
    // Shows a folder in the active tab; beeps for a path that is not a folder.
    std::function<void(const QString &path)> openDirectory;
    // Opens a file with its default application.
    std::function<void(const QString &path)> openFile;
    std::function<void(const QString &path)> reveal;
    // Hands a vault to the notes application.
    std::function<void(const QString &path)> openInObsidian;
    // The notes application's own icon, asked once; a null icon, or none given, shows a
    // closed book instead.
    std::function<QIcon()> obsidianAppIcon;
    std::function<bool()> isSiblingAppInstalled;
    std::function<void(const QString &path)> openInSiblingApp;
    // Makes a watcher of one folder; without it the rows learn of folders removed or
    // renamed on disk only when they are next rebuilt.
    std::function<std::unique_ptr<Core::DirectoryWatcher>()> makeFolderWatcher;
};

namespace Ui {

class PathDropArea;

class ListSection;
class OutlineView;

// The sidebar column: the outline of categories and registered folders, then the
// sections Pinned, Shelf, Smart Folders, the notes vaults, Cloud, the volumes the
// window provides and Recent Folders, with Recent Files at the bottom (it may fill the
// column alone), the "+" menu at the foot and the note shown while nothing is
// registered. Folders dropped on the column are registered. It rebuilds its sections
// whenever a store or a setting they read changes. Owned by the window's content view.
class SidebarView : public QWidget
{
    Q_OBJECT
public:
    explicit SidebarView(SidebarEnvironment environment, QWidget *parent = nullptr);
    ~SidebarView() override;

    OutlineView &outline() { return *m_outline; }
    // The window's own section, placed between Cloud and Recent Folders.
    void setVolumesSection(QWidget *section);
    void setCloudLocations(const QList<CloudLocation> &locations);
    // Expands Recent Files to fill the column, or returns from that.
    void toggleRecentFilesExpanded();
    bool isRecentFilesExpanded() const { return m_recentFilesExpanded; }

    // The steps that ask the user, also reached from the outline's menus.
    void addCategory();
    void addRegisteredFolders(const QUuid &category);
    void addFavourite(const Core::RegisteredDirectory &parent);
    void confirmRemoveFromSidebar(const Core::RegisteredDirectory &directory);
    void requestDeleteCategory(const QUuid &id);
    void beginRenameDirectory(const Core::RegisteredDirectory &directory);

    // Registers the folders among dropped paths in the first category.
    bool dropOnColumn(const QStringList &paths);
    // Puts dropped paths on the shelf.
    bool dropOnShelf(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLayout();
    void observeStores();
    void refreshAll();
    void refreshParts();
    void refreshEmptyNote();
    void refreshPinned();
    void refreshShelf();
    void refreshSmartFolders();
    void refreshVaults();
    void refreshCloud();
    void refreshRecentFolders();
    void refreshRecentFiles();
    void watchShownFolders();
    void folderPresenceChanged(const QString &path);
    void openSidebarPath(const QString &path);
    void fillAddMenu();

    SidebarEnvironment m_env;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_group = nullptr;
    OutlineView *m_outline = nullptr;
    ListSection *m_pinned = nullptr;
    ListSection *m_shelf = nullptr;
    ListSection *m_smartFolders = nullptr;
    ListSection *m_vaults = nullptr;
    ListSection *m_cloud = nullptr;
    QPointer<QWidget> m_volumes;
    ListSection *m_recentFolders = nullptr;
    ListSection *m_recentFiles = nullptr;
    QToolButton *m_addButton = nullptr;
    QLabel *m_emptyNote = nullptr;
    QList<CloudLocation> m_cloudLocations;
    std::optional<QIcon> m_obsidianIcon;
    bool m_recentFilesExpanded = false;
    std::unique_ptr<PathDropArea> m_dropArea;
    FolderPresence *m_presence = nullptr;
    QStringList m_shownRecentFolders;
};

} // namespace Ui

} // namespace Sidebar
