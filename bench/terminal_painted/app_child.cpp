// Velmora as a user runs it (the steps of its main), with the benchmark's watch on the
// terminal view added from outside: a timer every 5 ms on the main thread, whose late
// ticks tell how long the main thread was kept from the user's keys, and the place of
// the terminal view on the screen. The view gets the keyboard focus once shown, as when
// the user clicks into it to type the command; an unfocused pane is dimmed. Both are written as
// lines to the file named in BENCH_REPORT the moment they are known, since the benchmark ends this
// process without warning:
//   view X Y WIDTH HEIGHT COLUMNS ROWS        the view's area on the screen, in pixels
//   gap END LENGTH                            ticks LENGTH ns apart, the later at END
// (times on the monotonic clock, in nanoseconds).

#include "../support/bench_measure.h"
#include "../support/bench_rounds.h"

#include "core/background_pool.h"
#include "core/user_defaults.h"
#include "platform/services.h"
#include "terminal/emulator.h"
#include "terminal/ui/terminal_widget.h"
#include "window/application.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto tickInterval = 5ms;
// Late ticks shorter than this are the timer's own jitter, not worth a line.
constexpr qint64 reportedGap = 8'000'000;

class TerminalWatch : public QObject
{
public:
    explicit TerminalWatch(const QByteArray &reportFile)
        : m_report(::open(reportFile.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600))
    {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(tickInterval);
        connect(&m_ticks, &QTimer::timeout, this, [this] { tick(); });
        m_ticks.start();
    }

private:
    void tick()
    {
        const qint64 now = Bench::monotonicNanoseconds();
        if (m_lastTick > 0 && now - m_lastTick >= reportedGap)
            writeLine(QByteArray("gap ") + QByteArray::number(now) + ' ' +
                      QByteArray::number(now - m_lastTick));
        m_lastTick = now;
        reportView();
    }

    void reportView()
    {
        if (!m_view) {
            for (QWidget *widget : QApplication::allWidgets()) {
                if (auto *view = qobject_cast<Terminal::Ui::TerminalWidget *>(widget))
                    m_view = view;
            }
        }
        if (!m_view || !m_view->isVisible())
            return;
        if (!m_focused) {
            m_view->activateWindow();
            m_view->setFocus(Qt::MouseFocusReason);
            m_focused = m_view->hasFocus();
        }
        const QPoint origin = m_view->mapToGlobal(QPoint(0, 0));
        const QByteArray line =
            "view " + QByteArray::number(origin.x()) + ' ' + QByteArray::number(origin.y()) + ' ' +
            QByteArray::number(m_view->width()) + ' ' + QByteArray::number(m_view->height()) + ' ' +
            QByteArray::number(m_view->emulator().columns()) + ' ' +
            QByteArray::number(m_view->emulator().rows());
        if (line != m_lastView)
            writeLine(line);
        m_lastView = line;
    }

    void writeLine(QByteArray line)
    {
        line += '\n';
        if (m_report >= 0)
            (void)!::write(m_report, line.constData(), size_t(line.size()));
    }

    int m_report;
    QTimer m_ticks;
    qint64 m_lastTick = 0;
    Terminal::Ui::TerminalWidget *m_view = nullptr;
    bool m_focused = false;
    QByteArray m_lastView;
};

} // namespace

int main(int argc, char **argv)
{
    Window::Application::prepareProcess();
    QApplication app(argc, argv);

    Window::Application velmora(Platform::makeDesktopServices(Core::backgroundPool()),
                                Core::UserDefaults::standard());
    velmora.start(QCoreApplication::arguments());
    TerminalWatch watch(qgetenv("BENCH_REPORT"));
    return QApplication::exec();
}
