/*
 * Lets a row of a scroll-area view be dragged out as files while leaving plain clicks to the view.
 * The event filter sends viewport presses, moves and releases to pressed, moved and released.
 * These share the held press copy and the row found under it. A move far enough from the press
 * starts a drag, built from the Urls callback and a grab of the row and queued through the
 * application's one FileDragSession. A release instead hands the held press back to the view, with
 * m_replaying letting it through the filter.
 */
#include "ui/file_drag_handle.h"

#include "browser/file_drag.h"
#include "core/number_text.h"
#include "ui/file_drag_session.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace Browser::Ui {

namespace {

// The row as it looks on screen, with the number of files in a badge when the drag
// takes more than this row.
QPixmap rowPicture(QWidget *viewport, const QRect &rect, qsizetype count)
{
    QPixmap picture = viewport->grab(rect.intersected(viewport->rect()));
    // A single file gets no badge, and a failed grab is returned as it is.
    if (count < 2 || picture.isNull())
        return picture;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString text = Core::numberText(count);
    const QFontMetrics metrics = painter.fontMetrics();
    const int height = metrics.height() + 2;
    // The badge is never narrower than it is tall, so with the round ends a one-digit count sits
    // in a circle.
    const int width = std::max(height, metrics.horizontalAdvance(text) + 8);
    // The painter works in device-independent pixels. For example, a 400-pixel grab at ratio 2 is
    // 200 wide, so a 30-wide badge starts at x 168, 2 from the right edge.
    const QRect badge(picture.width() / int(picture.devicePixelRatio()) - width - 2, 1, width,
                      height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(viewport->palette().color(QPalette::Highlight));
    painter.drawRoundedRect(badge, height / 2.0, height / 2.0);
    painter.setPen(viewport->palette().color(QPalette::HighlightedText));
    painter.drawText(badge, Qt::AlignCenter, text);
    return picture;
}

} // namespace

FileDragHandle::FileDragHandle(QAbstractScrollArea *view, RowAt rowAt, Urls urls, Press onPress)
    : QObject(view), m_viewport(view->viewport()), m_rowAt(std::move(rowAt)),
      m_urls(std::move(urls)), m_onPress(std::move(onPress)), m_runner(FileDragSession::runModally)
{
    m_viewport->installEventFilter(this);
}

FileDragHandle::~FileDragHandle() = default;

bool FileDragHandle::eventFilter(QObject *watched, QEvent *event)
{
    // Without the flag, the replayed press would be held back again instead of reaching the view.
    if (watched != m_viewport || m_replaying)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return pressed(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return moved(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return released();
    default:
        return false;
    }
}

bool FileDragHandle::pressed(QMouseEvent *event)
{
    // Each new press drops any earlier held press, so it can never start a drag or be replayed.
    m_press.reset();
    // While a drag runs, presses belong to it, not to a new one.
    if (event->button() != Qt::LeftButton || FileDragSession::instance().isBusy())
        return false;
    m_row = m_rowAt(event->position().toPoint());
    if (!m_row)
        return false;
    constexpr Qt::KeyboardModifiers extending =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // With a modifier down, the press action is skipped and the replayed press does the view's
    // extending selection.
    if (m_onPress && !(event->modifiers() & extending))
        m_onPress(m_row->item);
    // The event is cloned because the original is gone after delivery. Returning true keeps it
    // from the view for now.
    m_press.reset(static_cast<QMouseEvent *>(event->clone()));
    return true;
}

bool FileDragHandle::moved(QMouseEvent *event)
{
    if (!m_press)
        return false;
    // Moves below the threshold are still swallowed, so the view starts no drag or rubber band of
    // its own.
    if (!fileDragStarts(m_press->position(), event->position()))
        return true;
    const Row row = *m_row;
    // The hot spot keeps the pointer at the same place on the row picture. For example, a press at
    // (50, 130) on a row whose top-left is (0, 120) gives (50, 10).
    const QPoint hotSpot = m_press->position().toPoint() - row.rect.topLeft();
    // The press is cleared first, so the release after the drag passes straight to the view.
    m_press.reset();
    startDrag(row, hotSpot);
    return true;
}

// A press that never became a drag reaches the view late but whole, followed by its
// release, which goes on its way.
bool FileDragHandle::released()
{
    if (!m_press)
        return false;
    const std::unique_ptr<QMouseEvent> press = std::move(m_press);
    m_replaying = true;
    // The release returns false afterwards, so the view gets the press and then its release, in
    // that order.
    QCoreApplication::sendEvent(m_viewport, press.get());
    m_replaying = false;
    return false;
}

void FileDragHandle::startDrag(const Row &row, QPoint hotSpot)
{
    std::unique_ptr<QMimeData> data = fileDragData(m_urls(row.item));
    if (!data)
        return;
    const QPixmap picture = rowPicture(m_viewport, row.rect, data->urls().size());
    FileDragSession::instance().start(std::move(data), picture, hotSpot, m_runner);
}

} // namespace Browser::Ui
