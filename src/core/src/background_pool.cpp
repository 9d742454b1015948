#include "core/background_pool.h"

#include "core/work.h"

#include "platform/file_system.h"

#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace Core {

QThreadPool &diskQuestionPool()
{
    // A view's questions hold at most one thread at a time on a mount that hangs (each
    // presence asks one batch at a time): enough threads that those stuck leave room for
    // the questions about other disks, and for the requests to show locations, which a
    // user may repeat on the hung mount. Idle threads end on their own.
    static QThreadPool *const threads = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(16);
        return made;
    }();
    return *threads;
}

QHash<QString, bool> foldersAmong(const QStringList &paths, std::chrono::milliseconds limit,
                                  std::function<bool(const QString &)> isFolder)
{
    if (!isFolder)
        isFolder = [](const QString &path) {
            return Platform::pathKindOnDisk(path) == Platform::PathKind::Folder;
        };
    struct Answers
    {
        QMutex mutex;
        QWaitCondition answered;
        QHash<QString, bool> folders;
    };
    // Shared with the questions: one stuck on a hung mount outlives this call.
    auto answers = std::make_shared<Answers>();
    QStringList asked;
    for (const QString &path : paths) {
        if (path.isEmpty() || asked.contains(path))
            continue;
        asked.append(path);
        diskQuestionPool().start([answers, path, isFolder] {
            const bool folder = isFolder(path);
            const QMutexLocker lock(&answers->mutex);
            answers->folders.insert(path, folder);
            answers->answered.wakeAll();
        });
    }
    QDeadlineTimer deadline(limit);
    QMutexLocker lock(&answers->mutex);
    while (answers->folders.size() < asked.size())
        if (!answers->answered.wait(&answers->mutex, deadline))
            break;
    return answers->folders;
}

void runInBackground(QObject *context, std::function<void()> work, std::function<void()> done)
{
    // The processor's share has no bound: this never refuses.
    (void)Work::shared().run(WorkShare::cpu(), context, std::move(work), std::move(done));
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
