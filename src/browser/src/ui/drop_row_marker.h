#pragma once

#include <QRect>
#include <Qt>

class QDropEvent;
class QWidget;

namespace Browser::Ui {

// The row of a list that files dragged over it would be moved into, marked with a
// frame in the accent colour. Owned by the view whose viewport it marks.
class DropRowMarker
{
public:
    explicit DropRowMarker(QWidget *viewport) : m_viewport(viewport) {}

    int row() const { return m_row; }
    // -1 for no row; repaints the viewport when the row changes.
    void setRow(int row);
    // Draws the frame around `rect` (viewport coordinates) from the view's paint event.
    void paint(const QRect &rect) const;

private:
    QWidget *m_viewport;
    int m_row = -1;
};

// What files dragged over a view that takes them into a folder do: move where their
// source allows it, else be copied, else nothing (Qt::IgnoreAction refuses them).
Qt::DropAction folderDropAction(const QDropEvent &event);
// Answers a drag over such a view: taken with that action, or refused.
void answerFolderDrag(QDropEvent *event);
// Answers a drop to its source: `action` (moved or copied) only when at least one item
// went; otherwise the drop is refused, so the source never removes items that stayed
// where they were.
void settleDrop(QDropEvent *event, bool taken, Qt::DropAction action);

} // namespace Browser::Ui
