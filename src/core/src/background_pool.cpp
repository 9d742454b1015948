#include "core/background_pool.h"

#include "platform/kept_threads.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace Core {

namespace {

void waitForBackgroundWork()
{
    backgroundPool().waitForDone();
}

} // namespace

QThreadPool &backgroundPool()
{
    // The work ends as the application object goes, as Qt's global pool's does: work
    // still running then would meet the application's objects gone. The pool itself is
    // never destroyed, so that nothing left for the end of the process can find it gone.
    static QThreadPool *const pool = [] {
        qAddPostRoutine(waitForBackgroundWork);
        auto *made = new QThreadPool;
        // Work handed over later (a listing, a Git status of a folder shown) never makes
        // a thread on the main thread.
        Platform::keepThreadsMadeOffTheCaller(*made);
        return made;
    }();
    return *pool;
}

void runInBackground(QObject *context, std::function<void()> work, std::function<void()> done)
{
    runInPool(backgroundPool(), context, std::move(work), std::move(done));
}

void runInPool(QThreadPool &pool, QObject *context, std::function<void()> work,
               std::function<void()> done)
{
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, context,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done();
                     });
    watcher->setFuture(QtConcurrent::run(&pool, std::move(work)));
}

} // namespace Core
