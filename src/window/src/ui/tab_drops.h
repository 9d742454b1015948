#pragma once

#include "app/spring_loading.h"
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
// before the drag. The spring-loading rule is told the time by the given clock; one
// timer wakes it when its next step is due. Owned by the window's content view.
class TabDrops : public QObject
{
    Q_OBJECT
public:
    // Where files dropped on a tab go; nothing for a tab that refuses drops.
    using DropFolder = std::function<std::optional<QString>(const App::BrowserTab &)>;
    // Moves the items into the folder (copies them for Qt::CopyAction) and answers how
    // many went.
    using MoveItems =
        std::function<int(const QStringList &items, const QString &folder, Qt::DropAction action)>;

    TabDrops(App::BrowserTabsModel &tabs, DropFolder dropFolder, MoveItems moveItems,
             WindowClock clock, QObject *parent = nullptr);

    void dragEntered(const QUuid &tab);
    void dragLeft(const QUuid &tab);
    // How many items moved (or were copied), or nothing when the tab has no folder and
    // refuses the drop.
    std::optional<int> drop(const QUuid &tab, const QList<QUrl> &urls, Qt::DropAction action);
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

    App::BrowserTabsModel &m_tabs;
    DropFolder m_dropFolder;
    MoveItems m_moveItems;
    WindowClock m_clock;
    App::SpringLoading m_spring;
    QTimer m_timer;
};

} // namespace Window::Ui
