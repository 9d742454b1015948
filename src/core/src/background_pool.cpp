#include "core/background_pool.h"

#include "core/work.h"

#include "platform/file_system.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include <memory>

namespace Core {

QHash<QString, bool> foldersAmong(const QStringList &paths, std::chrono::milliseconds limit,
                                  std::function<bool(const QString &)> isFolder, Work &work)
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
        // Refused (a device with too much waiting), the path is left out.
        if (work.run(WorkShare::disk(path), [answers, path, isFolder] {
                const bool folder = isFolder(path);
                const QMutexLocker lock(&answers->mutex);
                answers->folders.insert(path, folder);
                answers->answered.wakeAll();
            }))
            asked.append(path);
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

} // namespace Core
