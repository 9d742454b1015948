#include "window/painted_rows_report.h"

#include "painted_rows.h"

#include "platform/process_usage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace Window {

namespace {

constexpr char rowsVariable[] = "VELMORA_REPORT_PAINTED_ROWS";
// A start that never paints the rows ends with a failure instead of holding up whoever
// waits for the line.
constexpr auto paintLimit = std::chrono::seconds(60);

// Watches paints; after one of a file list that holds enough rows, looks at what the
// window's backing store holds once the paint is over, so that the judgement sees the
// pixels that went to the screen and its own cost is not counted.
class PaintedRowsReport : public QObject
{
public:
    PaintedRowsReport(int rows, QObject *parent) : QObject(parent), m_rows(rows) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_checkQueued) {
            if (QAbstractItemView *view = listOf(watched)) {
                m_view = view;
                m_checkQueued = true;
                QMetaObject::invokeMethod(this, &PaintedRowsReport::check, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    // The file list whose viewport `watched` is, when it holds the rows awaited.
    QAbstractItemView *listOf(QObject *watched) const
    {
        auto *view = qobject_cast<QAbstractItemView *>(watched ? watched->parent() : nullptr);
        if (!view || view->viewport() != watched || !view->model())
            return nullptr;
        return view->model()->rowCount(view->rootIndex()) >= m_rows ? view : nullptr;
    }

    void check()
    {
        m_checkQueued = false;
        const Platform::ProcessUsage usage = Platform::processUsage();
        if (!m_view || !m_view->isVisible() || !isPaintedComplete(*m_view))
            return;
        std::printf("%lld %.3f %lld\n", static_cast<long long>(usage.monotonicNs),
                    usage.processorMs, static_cast<long long>(usage.peakKiB));
        std::fflush(stdout);
        // What comes after is no part of the start.
        std::_Exit(0);
    }

    static bool isPaintedComplete(const QAbstractItemView &view)
    {
        QWidget *viewport = view.viewport();
        QBackingStore *store = viewport->window()->backingStore();
        QPaintDevice *device = store ? store->paintDevice() : nullptr;
        if (device && device->devType() == QInternal::Image) {
            const auto &image = *static_cast<const QImage *>(device);
            const QPoint origin =
                (QPointF(viewport->mapTo(viewport->window(), QPoint())) * image.devicePixelRatio())
                    .toPoint();
            return Ui::rowsPaintedComplete(view, image, origin);
        }
        // A backing store that is no image in memory: the viewport drawn again.
        return Ui::rowsPaintedComplete(view, viewport->grab().toImage(), QPoint());
    }

    int m_rows;
    QPointer<QAbstractItemView> m_view;
    bool m_checkQueued = false;
};

} // namespace

void reportPaintedRowsWhenAsked(QApplication &app)
{
    if (!qEnvironmentVariableIsSet(rowsVariable))
        return;
    const int rows = qMax(1, qEnvironmentVariableIntValue(rowsVariable));
    app.installEventFilter(new PaintedRowsReport(rows, &app));
    QTimer::singleShot(paintLimit, &app, [] { std::_Exit(1); });
}

} // namespace Window
