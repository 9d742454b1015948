#pragma once

#include <QStringList>

#include <functional>

class QDragEnterEvent;
class QDropEvent;
class QWidget;

namespace Sidebar::Ui {

// Lets a widget take dropped files and folders by their paths: a drag that carries
// local paths is accepted as a copy, the widget is tinted while it is over it, and on
// the drop the handler answers whether it took them. The widget forwards its drag
// events and its paint event here.
class PathDropArea
{
public:
    using Handler = std::function<bool(const QStringList &paths)>;

    PathDropArea(QWidget &widget, Handler handler);

    void setHandler(Handler handler);
    bool hasHandler() const { return bool(m_handler); }

    void enter(QDragEnterEvent *event);
    void leave();
    void drop(QDropEvent *event);
    void paint();

private:
    void setTargeted(bool targeted);

    QWidget &m_widget;
    Handler m_handler;
    bool m_targeted = false;
};

} // namespace Sidebar::Ui
