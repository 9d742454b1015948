#pragma once

#include "core/file_drop_planner.h"

#include <QStringList>

#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QWidget;

namespace Sidebar::Ui {

// Lets a widget take dropped files and folders by their paths: the files stay where they
// are (the source hears a copy), the widget is tinted while a drag it takes is over it,
// and on the drop the handler gets the paths a drop takes and answers whether it took
// them. Which paths a drop takes (all files, or the folders among them) is worked out
// off the main thread, and the hover and the drop read the same answer. The widget
// forwards its drag events and its paint event here.
class PathDropArea
{
public:
    using Handler = std::function<bool(const QStringList &paths)>;

    PathDropArea(QWidget &widget, Handler handler, Core::FileDropPlanner::Plan plan,
                 Core::FileDropPlanner::Runner run);

    void setHandler(Handler handler);
    bool hasHandler() const { return bool(m_handler); }

    void enter(QDragEnterEvent *event);
    void move(QDragMoveEvent *event);
    void leave();
    void drop(QDropEvent *event);
    void paint();

    // The plan of a place that takes every local file as it is.
    static Core::FileDropPlanner::Plan everyFile();
    // The plan of a place that takes the folders among the files (to register them).
    static Core::FileDropPlanner::Plan foldersAmongThem();

private:
    void setTargeted(bool targeted);

    QWidget &m_widget;
    Handler m_handler;
    Core::FileDropPlanner m_planner;
    bool m_targeted = false;
};

} // namespace Sidebar::Ui
