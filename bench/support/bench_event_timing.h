#pragma once

// Main-thread time of the events the loop delivers, for the benchmarks that measure
// how long the window keeps the user waiting.

#include "bench_measure.h"

#include <QApplication>
#include <QEvent>

#include <functional>

namespace Bench {

// Tells, after each outermost event it delivers, the processor time the main thread
// spent in it; events delivered inside another count as part of that one.
class EventTimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    std::function<void(QEvent::Type type, qint64 nanoseconds)> eventTimed;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const QEvent::Type type = event->type();
        const qint64 start = threadCpuNanoseconds();
        const bool handled = QApplication::notify(receiver, event);
        if (eventTimed)
            eventTimed(type, threadCpuNanoseconds() - start);
        --m_depth;
        return handled;
    }

private:
    int m_depth = 0;
};

} // namespace Bench
