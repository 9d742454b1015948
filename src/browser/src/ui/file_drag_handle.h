#pragma once

#include "core/file_item.h"

#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QDrag;
class QMouseEvent;
class QWidget;

namespace Browser::Ui {

// Lets the rows of a list, grid or column view be dragged out as real file drags
// without taking over the view's own clicks. It watches the view's viewport: a left
// press on a row is held back (after the press action, when one is given and no
// modifier is down); moving 4 pixels starts a drag of the row's files with a picture
// of the row; releasing first hands the press and the release to the view unchanged,
// so selection, double-clicks and menus behave as without it. Presses outside rows,
// and on controls inside them, pass straight through. Owned by the view it watches.
class FileDragHandle : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        Core::FileItem item;
        QRect rect; // in viewport coordinates
    };
    // The row under a viewport point, or none (empty space, a control in the row).
    using RowAt = std::function<std::optional<Row>(const QPoint &)>;
    using Urls = std::function<QList<QUrl>(const Core::FileItem &)>;
    using Press = std::function<void(const Core::FileItem &)>;
    // Runs a prepared drag; the application's runs it modally (QDrag::exec) through the
    // application's one drag session.
    using Runner = std::function<void(QDrag &)>;

    FileDragHandle(QAbstractScrollArea *view, RowAt rowAt, Urls urls, Press onPress = {});
    ~FileDragHandle() override;

    void setRunner(Runner runner) { m_runner = std::move(runner); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pressed(QMouseEvent *event);
    bool moved(QMouseEvent *event);
    bool released();
    void startDrag(const Row &row, QPoint hotSpot);

    // Kept from the start: the view's destructor has run when Qt destroys the viewport
    // among its children, so the filter must not ask the view for it.
    QWidget *m_viewport;
    RowAt m_rowAt;
    Urls m_urls;
    Press m_onPress;
    Runner m_runner;
    std::unique_ptr<QMouseEvent> m_press;
    std::optional<Row> m_row;
    bool m_replaying = false;
};

} // namespace Browser::Ui
