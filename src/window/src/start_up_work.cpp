#include "start_up_work.h"

#include "core/background_pool.h"
#include "core/opening.h"
#include "ui/window_toolbar.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <mutex>

namespace Window {

namespace {

// The start-up's other workers are made here too, before the window is built: its
// listing, pictures and first paint then hand work to threads that exist rather than
// making them on the way. Each waits until all are made, so that none is handed a second
// one before the others exist.
void makeStartUpWorkers(QThreadPool &pool)
{
    const int wanted = std::min(pool.maxThreadCount(), 4) - pool.activeThreadCount();
    auto allMade = std::make_shared<QSemaphore>();
    for (int i = 0; i < wanted; ++i)
        pool.start([allMade] {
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
        QThreadPool &pool = Core::backgroundPool();
        pool.start([] { (void)QFontDatabase::families(); });
        makeStartUpWorkers(pool);
        // Qt's own pool too: the first paint hands it the pieces of its larger fills.
        makeStartUpWorkers(*QThreadPool::globalInstance());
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
