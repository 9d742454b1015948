#pragma once

#include "app/spring_loading.h"
#include "core/file_drop_planner.h"
#include "window/app_services.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace App {
class BrowserTabsModel;
struct BrowserTab;
} // namespace App

namespace Window::Ui {

// Files dragged over the tab strip of one window: resting on a tab brings it forward,
// dropping moves the files into its folder, and the window returns to the tab of
// before the drag. What a drop on each tab would carry out is worked out off the main
// thread (Core::FileDropPlanner), and the hover and the drop read the same answer. The
// spring-loading rule is told the time by the given clock; one timer wakes it when its
// next step is due. Owned by the window's content view.
class TabDrops : public QObject
{
    Q_OBJECT
public:
    // Where files dropped on a tab go; nothing for a tab that refuses drops.
    using DropFolder = std::function<std::optional<QString>(const App::BrowserTab &)>;
    // Carries a drop out: the items it carries move into the folder (are copied for
    // Qt::CopyAction).
    using CarryOut = std::function<void(const Core::FolderDrop &drop, const QString &folder)>;

    TabDrops(App::BrowserTabsModel &tabs, DropFolder dropFolder, CarryOut carryOut,
             WindowClock clock, Core::FileDropPlanner::Plan plan, Core::FileDropPlanner::Runner run,
             QObject *parent = nullptr);

    // A drag of files came over the strip (false: it carries nothing to take), or left it.
    bool dragEnteredStrip(const QMimeData *data);
    void dragLeftStrip();
    void dragEntered(const QUuid &tab);
    void dragLeft(const QUuid &tab);
    // What the source hears for a drop on the tab: a copy, or Qt::IgnoreAction when it is
    // refused; nothing while it is being worked out.
    std::optional<Qt::DropAction> answer(const QUuid &tab, Qt::DropActions allowed);
    // Carries out a drop on the tab and gives what the source hears.
    Qt::DropAction drop(const QUuid &tab, Qt::DropActions allowed);
    // Carries out what has come due; the timer calls it, and tests after moving the clock.
    void runDue();

    // The tab a drag is over, drawn with the drop outline.
    std::optional<QUuid> dropTarget() const { return m_spring.dropTarget(); }

Q_SIGNALS:
    // The drop outline moved or the active tab changed for the drag.
    void changed();

private:
    void scheduleTimer();
    void restoreSpringOrigin();
    std::optional<QString> folderOf(const QUuid &tab) const;

    App::BrowserTabsModel &m_tabs;
    DropFolder m_dropFolder;
    CarryOut m_carryOut;
    WindowClock m_clock;
    App::SpringLoading m_spring;
    QTimer m_timer;
    Core::FileDropPlanner m_planner;
};

} // namespace Window::Ui
