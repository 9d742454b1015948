#pragma once

#include "app/browser_tab.h"
#include "core/file_drop_planner.h"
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

// What is being dragged over the outline: a category, a registered folder, or files
// and folders from elsewhere (what a drop of them does is worked out apart, see
// FileAnswers), with what their source allows done with them.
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
    // What the drag's source allows done with the files: a copy only keeps them there.
    Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;

    // A category id first, then a folder id, then URLs; nothing when the data carries
    // none of them.
    static std::optional<DragContent> read(const QMimeData *data, Qt::DropActions allowed);
};

// What a drag's files would do at the outline's places, worked out off the main thread
// (see Core::FileDropPlanner): dropped onto a registered folder's row (`into`, given the
// folder's path), and registered (`registration`: the folders among them, which stay
// where they are). Each gives null while its answer is being worked out; asked `forDrop`,
// it waits for it a short while.
struct FileAnswers
{
    std::function<const Core::FolderDrop *(const QString &folder, bool forDrop)> into;
    std::function<const Core::FolderDrop *(bool forDrop)> registration;
    // For a drop into a folder whose answer was not in: hands the answer on once it is
    // in; gives what the source hears meanwhile (nothing where the drop is refused).
    std::function<Qt::DropAction(const QString &folder,
                                 std::function<void(const Core::FolderDrop &)> carryOut)>
        intoLater;
};

// Whether a path can be registered as a folder; the file system by default.
using IsFolder = std::function<bool(const QString &path)>;

// Works out the outline's answers, off the main thread: the target "" asks which of the
// files are folders to register (copied as places, so the source keeps them); any other
// target is a registered folder's path, which `intoFolder` answers for, and which takes
// the files only when every one of them may go there.
Core::FileDropPlanner::Plan outlineDropPlan(Core::FileDropPlanner::Plan intoFolder,
                                            IsFolder isFolder = {});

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

// The drop rules, one table per kind of drag. While the answer for files is being worked
// out, a drag of them is taken for now as it would be (a drop is refused until it is in).
DropDecision validateDrop(const DirectoryStore &store, const DragContent &drag,
                          const DropSpot &proposed, const FileAnswers &answers);

// What a carried-out drop tells the drag source, and whether it registered folders.
struct DropResult
{
    bool accepted = false;
    Qt::DropAction reported = Qt::IgnoreAction;
    bool registered = false;
};

// What follows the registration of dropped folders: `then` runs once they are in,
// unless `context` (the store when none) went meanwhile.
struct Registered
{
    QObject *context = nullptr;
    std::function<void()> then;
};

// Carries a validated drop out. Rows only rearrange the tree. Files dropped onto a
// folder row move into that folder on disk (or are copied there when their source
// allows no move), as their answer says; the source hears what it says, and a drop whose
// answer is not in, or from which nothing goes, is refused. Folders dropped elsewhere are
// registered there once the disk has said again, off the main thread, that they are
// folders (DirectoryStore::findFolders); `registered` follows.
DropResult acceptDrop(DirectoryStore &store, const DragContent &drag, const DropSpot &spot,
                      const FileAnswers &answers, const FileMover &mover,
                      const Registered &registered = {});

// The drops on one outline, with spring loading: files resting on a folder row for half
// a second show that folder in the active tab (once the disk has said, off the main
// thread, that it is still a folder, and if the drag still rests there), and the tab
// returns to where it was when the drag leaves the outline or ends. The rule is told the
// time by the given clock; one timer wakes it. Owned by the outline view.
class OutlineDrops : public QObject
{
    Q_OBJECT
public:
    static constexpr auto springDelay = std::chrono::milliseconds(500);

    OutlineDrops(DirectoryStore &store, App::BrowserTabsModel &tabs, FileMover mover,
                 SidebarClock clock, Core::FileDropPlanner::Plan plan,
                 Core::FileDropPlanner::Runner run, IsFolder isFolder = {},
                 QObject *parent = nullptr);

    // A drag came over the outline: the files it carries are taken.
    void dragEntered(const QMimeData *data);
    // A drag moved over the outline at a place.
    DropDecision dragMoved(const DragContent &drag, const DropSpot &proposed);
    // A drop at a place; the drag then ends.
    DropResult dropped(const DragContent &drag, const DropSpot &proposed);
    // The drag left the outline or ended: the timer stops and the tab returns.
    void dragEnded();
    // Carries out what has come due; the timer calls it, and tests after moving the clock.
    void runDue();

    std::optional<QUuid> springHover() const { return m_hover; }
    // The answers for the drag's files.
    FileAnswers answers();
    // Whether the drag may carry files and nothing else (see Core::FileDropPlanner).
    bool mayTake() const { return m_planner.mayTake(); }

private:
    void scheduleSpring(const QUuid &folder);
    void springOpen(const Core::RegisteredDirectory &folder);
    void clearSpring();
    void restoreOrigin();

    DirectoryStore &m_store;
    App::BrowserTabsModel &m_tabs;
    FileMover m_mover;
    SidebarClock m_clock;
    Core::FileDropPlanner m_planner;
    // What the source of the drag allows.
    Qt::DropActions m_allowed;
    QTimer m_timer;
    std::optional<QUuid> m_hover;
    std::optional<Core::RegisteredDirectory> m_pendingFolder;
    std::optional<std::chrono::steady_clock::time_point> m_due;
    std::optional<App::BrowserTab> m_origin;
};

} // namespace Sidebar
