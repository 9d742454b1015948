#pragma once

#include "core/registered_directory.h"
#include "sidebar/cloud_status.h"
#include "sidebar/section_lists.h"
#include "sidebar/sidebar_environment.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace Core {
class PathPresence;
}

namespace Sidebar {

class FolderPresence;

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
    const QList<CloudLocation> &cloudLocations() const { return m_cloudLocations; }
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

    // Registers dropped folders in the first category.
    bool dropOnColumn(const QStringList &folders);
    // Puts dropped paths on the shelf.
    bool dropOnShelf(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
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
    void pathPresenceChanged(const QString &path);
    void openSidebarPath(const QString &path);
    PathTest mayExist() const;
    PathTest mayBeFolder() const;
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
    Core::PathPresence *m_paths = nullptr;
    QStringList m_shownRecentFolders;
};

} // namespace Ui

} // namespace Sidebar
