#include "start_up_work.h"

#include "core/opening.h"
#include "core/work.h"
#include "ui/window_toolbar.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

namespace Window {

namespace {

// The start-up's other workers are made here too, before the window is built: its
// listing, pictures and first paint then hand work to threads that exist rather than
// making them on the way. Each waits until all are made, so that none is handed a second
// one before the others exist.
void makeStartUpWorkers(int wanted, const std::function<void(std::function<void()>)> &start)
{
    auto allMade = std::make_shared<QSemaphore>();
    for (int i = 0; i < wanted; ++i)
        start([allMade] {
            allMade->acquire();
            allMade->release();
        });
    allMade->release();
}

} // namespace

// The font list is read on a worker, once, from the moment the display is connected.
void readFontList()
{
    static std::once_flag started;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    std::call_once(started, [] {
        Core::Work &work = Core::Work::shared();
        (void)work.run(Core::WorkShare::cpu(), [] { (void)QFontDatabase::families(); });
        makeStartUpWorkers(std::min(QThread::idealThreadCount(), 4) - 1,
                           [&work](std::function<void()> job) {
                               (void)work.run(Core::WorkShare::cpu(), std::move(job));
                           });
        // Qt's own pool too: the first paint hands it the pieces of its larger fills.
        QThreadPool &qtPool = *QThreadPool::globalInstance();
        makeStartUpWorkers(std::min(qtPool.maxThreadCount(), 4) - qtPool.activeThreadCount(),
                           [&qtPool](std::function<void()> job) { qtPool.start(std::move(job)); });
    });
}

// The symbols that the first window draws while it is built and in its first paint, in
// that order: the sidebar's, the terminal pane's, then the toolbar's. A worker draws them
// while the stores and the window are made.
void prepareFirstWindowSymbols()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QSize pane = QSize(11, 11) * ratio;
    QList<Core::SymbolRequest> symbols{
        {QStringLiteral("plus"), Core::tintedSymbolBox},
        {QStringLiteral("chevron.down"), Core::tintedSymbolBox},
        {QStringLiteral("pin.fill"), pane, Core::SymbolWeight::Semibold},
        {QStringLiteral("xmark"), pane, Core::SymbolWeight::Semibold},
        {QStringLiteral("terminal"), QSize(13, 13) * ratio, Core::SymbolWeight::Semibold},
    };
    symbols.append(Ui::WindowToolbar::symbols(ratio));
    Core::prepareSymbolImages(std::move(symbols));
}

} // namespace Window
