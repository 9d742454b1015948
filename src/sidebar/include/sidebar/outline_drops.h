#pragma once

#include "app/browser_tab.h"
#include "sidebar/directory_store.h"
#include "sidebar/outline_model.h"
#include "sidebar/sidebar_services.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>

class QMimeData;

namespace App {
class BrowserTabsModel;
}

namespace Sidebar {

// The local paths among dropped URLs, in order. Names that are not UTF-8 keep their
// bytes, so a drop never reaches a different file.
QStringList droppedPaths(const QMimeData *data);

// What is being dragged over the outline: a category, a registered folder, or files
// and folders from elsewhere (their paths, in order), with what their source allows
// done with them.
struct DragContent
{
    enum class Kind
    {
        Category,
        Folder,
        Files
    };
    Kind kind = Kind::Files;
    QUuid id;
    QStringList paths;
    // What the drag's source allows done with the files: a copy only keeps them there.
    Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;

    // A category id first, then a folder id, then local file URLs; nothing when the
    // data carries none of them.
    static std::optional<DragContent> read(const QMimeData *data, Qt::DropActions allowed);
};

// A place in the outline: onto a row (childIndex -1), between the children of a row,
// or at the top level (no item).
struct DropSpot
{
    std::optional<SidebarNode> item;
    int childIndex = -1;

    bool operator==(const DropSpot &) const = default;
};

// The answer to a drag at a place: the operation (none refuses), where the drop really
// lands, and the folder row that springs open when files rest on it.
struct DropDecision
{
    Qt::DropAction action = Qt::IgnoreAction;
    DropSpot spot;
    std::optional<QUuid> springFolder;
};

// Whether a path can be registered as a folder; the file system by default.
using IsFolder = std::function<bool(const QString &path)>;

// The drop rules, one table per kind of drag.
DropDecision validateDrop(const DirectoryStore &store, const DragContent &drag,
                          const DropSpot &proposed, const FileMover &mover,
                          const IsFolder &isFolder);

// What a carried-out drop tells the drag source, and whether it registered folders.
struct DropResult
{
    bool accepted = false;
    Qt::DropAction reported = Qt::IgnoreAction;
    bool registered = false;
};

// Carries a validated drop out. Rows only rearrange the tree. Files dropped onto a
// folder row move into that folder on disk (or are copied there when their source
// allows no move), and only when every one of them may go there; the source hears Move
// (or Copy) only when something went. Folders dropped elsewhere are registered there.
DropResult acceptDrop(DirectoryStore &store, const DragContent &drag, const DropSpot &spot,
                      const FileMover &mover, const IsFolder &isFolder);

// The drops on one outline, with spring loading: files resting on a folder row for half
// a second show that folder in the active tab, and the tab returns to where it was when
// the drag leaves the outline or ends. The rule is told the time by the given clock;
// one timer wakes it. Owned by the outline view.
class OutlineDrops : public QObject
{
    Q_OBJECT
public:
    static constexpr auto springDelay = std::chrono::milliseconds(500);

    OutlineDrops(DirectoryStore &store, App::BrowserTabsModel &tabs, FileMover mover,
                 SidebarClock clock, IsFolder isFolder = {}, QObject *parent = nullptr);

    // A drag moved over the outline at a place.
    DropDecision dragMoved(const DragContent &drag, const DropSpot &proposed);
    // A drop at a place; the drag then ends.
    DropResult dropped(const DragContent &drag, const DropSpot &proposed);
    // The drag left the outline or ended: the timer stops and the tab returns.
    void dragEnded();
    // Carries out what has come due; the timer calls it, and tests after moving the clock.
    void runDue();

    std::optional<QUuid> springHover() const { return m_hover; }

private:
    void scheduleSpring(const QUuid &folder);
    void clearSpring();
    void restoreOrigin();

    DirectoryStore &m_store;
    App::BrowserTabsModel &m_tabs;
    FileMover m_mover;
    SidebarClock m_clock;
    IsFolder m_isFolder;
    QTimer m_timer;
    std::optional<QUuid> m_hover;
    std::optional<Core::RegisteredDirectory> m_pendingFolder;
    std::optional<std::chrono::steady_clock::time_point> m_due;
    std::optional<App::BrowserTab> m_origin;
};

} // namespace Sidebar
