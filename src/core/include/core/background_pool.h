#pragma once

#include "core/work.h"

#include <QHash>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace Core {

// How long the start waits for the disk to say whether the user's saved folders are
// there (the saved tabs, the work to resume): a folder on a mount that no longer
// answers must not hold the window up longer.
inline constexpr std::chrono::seconds folderQuestionLimit{2};

// Whether each of `paths` is a folder, each asked on the threads of its own device
// (`work`) and waited for at most `limit`, so that a path on a mount that hangs holds up
// its caller that long at most, and the paths of other disks are answered. A path whose
// answer has not come by then, or whose device has too much waiting, is left out of the
// answer. `isFolder` reads the disk (the file system's status when not given); it runs
// off the caller's thread.
QHash<QString, bool> foldersAmong(const QStringList &paths, std::chrono::milliseconds limit,
                                  std::function<bool(const QString &)> isFolder = {},
                                  Work &work = Work::shared());

// Runs `work` on a thread of Core::Work's processor share, then `done` on the main thread
// unless `context` is gone by then. The two share their result through what they capture;
// `work` touches nothing else.
void runInBackground(QObject *context, std::function<void()> work, std::function<void()> done);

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
