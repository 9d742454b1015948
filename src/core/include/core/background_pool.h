#pragma once

#include "core/work.h"

#include <QHash>
#include <QStringList>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace Core {

// The few threads that ask the disk about paths the user may have on a mount that no
// longer answers (saved tabs, the sidebar's rows, requests to show locations): a status
// call stuck there keeps its thread, and the listings' threads stay free. Never
// destroyed, and never waited for as the process ends.
QThreadPool &diskQuestionPool();

// How long the start waits for the disk to say whether the user's saved folders are
// there (the saved tabs, the work to resume): a folder on a mount that no longer
// answers must not hold the window up longer.
inline constexpr std::chrono::seconds folderQuestionLimit{2};

// Whether each of `paths` is a folder, asked on the disk question threads and waited
// for at most `limit`, so that a path on a mount that hangs holds up its caller that
// long at most. A path whose answer has not come by then is left out of the answer.
// `isFolder` reads the disk (QFileInfo when not given); it runs off the caller's thread.
QHash<QString, bool> foldersAmong(const QStringList &paths, std::chrono::milliseconds limit,
                                  std::function<bool(const QString &)> isFolder = {});

// Runs `work` on a thread of Core::Work's processor share, then `done` on the main thread
// unless `context` is gone by then. The two share their result through what they capture;
// `work` touches nothing else.
void runInBackground(QObject *context, std::function<void()> work, std::function<void()> done);
// The same on a pool of the caller's.
void runInPool(QThreadPool &pool, QObject *context, std::function<void()> work,
               std::function<void()> done);

// Lets go of `held` on a worker of Core::Work's processor share: dropping the last hold on a list
// of a million records takes tens of milliseconds, too long for the main thread. The
// caller hands over its own hold.
template <typename T> void releaseInBackground(T held)
{
    auto box = std::make_shared<std::optional<T>>(std::move(held));
    // Refused (never, the processor's share has no bound), the hold goes here.
    (void)Work::shared().run(WorkShare::cpu(), [box] { box->reset(); });
}

} // namespace Core
