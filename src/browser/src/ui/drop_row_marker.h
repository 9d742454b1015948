#pragma once

#include <QRect>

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

// Answers a drop to its source: "moved" only when at least one item moved; otherwise the
// drop is refused, so the source never removes items that stayed where they were.
void settleDrop(QDropEvent *event, bool moved);

} // namespace Browser::Ui
