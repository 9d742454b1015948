#pragma once

#include <QRect>
#include <QString>
#include <Qt>

#include <optional>

class QDragEnterEvent;
class QDropEvent;
class QWidget;

namespace Browser {
class FileBrowserView;
}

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

// Files dragged over a view that takes them into folders: the browser's planner answers
// for the folder under the pointer (none: nowhere to go), and the hover and the drop
// read the same answer.
//
// A drag came over the view: false when it surely carries no files to take (the view
// refuses it then).
bool enterFolderDrag(FileBrowserView &view, QDragEnterEvent *event);
// After the place a drag entered at answered it: the view stays the drag's target while
// the drag moves over it, also where that place refuses it, since other places of the
// view may take it. It is then taken for now with what a drop of files would do; the
// next move answers for its place, and a drop is decided where it falls.
void keepFolderDrag(QDragEnterEvent *event);
// Answers a drag over the view: taken with what the source will hear, refused, or, while
// the answer is being worked out, taken for now with what a drop of files would do (the
// drop itself is refused until the answer is in). Returns whether it was taken.
bool answerFolderDrag(FileBrowserView &view, QDropEvent *event,
                      const std::optional<QString> &folder);
// Carries out a drop as answered and tells the source what was done; a drop not answered
// yet, or refused, is refused, so the source never removes items that stay where they
// are. The drag is over then.
void dropIntoFolder(FileBrowserView &view, QDropEvent *event, const std::optional<QString> &folder);

} // namespace Browser::Ui
