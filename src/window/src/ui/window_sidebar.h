#pragma once

#include "core/file_drop_planner.h"
#include "window/app_services.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace App {
class BrowserTabsModel;
}

namespace Core {
class FileIconCache;
}

namespace Sidebar {
class SidebarDialogs;
namespace Ui {
class SidebarView;
}
} // namespace Sidebar

namespace Window::Ui {

class SidebarColumn;
class VolumesSection;

// The sidebar column of one window: the sidebar's view with the volumes under it, what
// its rows do in this window (open a folder, move dropped files, ask for folders), and
// when its outside lists (cloud locations, notes vaults, volumes) are read again. Owned
// by the window's content view, which places the column.
class WindowSidebar : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void(const QString &path)> openDirectory;
        // Queues a move (or for Qt::CopyAction a copy) of dropped items found to go;
        // answers how many items are to go.
        std::function<int(const QStringList &items, const QString &folder, Qt::DropAction)>
            moveItems;
        // What a drop of files into a folder carries out (see Core::planFolderDrop).
        Core::FileDropPlanner::Plan dropPlan;
        // The one chooser of folders of the window.
        std::function<FolderChooser &()> folderChooser;
    };

    WindowSidebar(const AppServices &services, App::BrowserTabsModel &tabs, Hooks hooks,
                  QObject *parent);
    ~WindowSidebar() override;

    // The column to place in the window, made with the sidebar's view.
    QWidget *column() const;
    Sidebar::Ui::SidebarView &view() { return *m_view; }
    void toggle();
    void refreshVolumes();
    // The cloud locations and the notes vaults are read again when the window is first
    // shown and whenever the application becomes active. The cloud locations are read
    // off the main thread; the latest reading shows.
    void refreshCloudLocations();
    void reloadVaults();

private:
    AppServices m_services;
    Hooks m_hooks;
    std::unique_ptr<Sidebar::SidebarDialogs> m_ownDialogs;
    std::unique_ptr<Core::FileIconCache> m_fileIcons;
    Sidebar::Ui::SidebarView *m_view = nullptr;
    VolumesSection *m_volumes = nullptr;
    SidebarColumn *m_column = nullptr;
    bool m_hidden = false;
    quint64 m_cloudReadings = 0;
};

} // namespace Window::Ui
