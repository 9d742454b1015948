#include "core/disk_questions.h"

#include <QTimer>

namespace Core {

DiskQuestionRunner diskQuestionsOnWork(Work &work)
{
    return [&work](const QString &path, QObject *context, std::function<void()> question,
                   std::function<void()> done) {
        // Refused, the question was not asked: the asker hears at once that the disk did
        // not answer, so questions stuck behind a mount that hangs do not pile up.
        auto answer = std::make_shared<std::function<void()>>(std::move(done));
        if (!work.run(WorkShare::disk(path), context, std::move(question),
                      [answer] { (*answer)(); }))
            (*answer)();
    };
}

DiskPatience diskPatience(std::chrono::milliseconds patience)
{
    return [patience](QObject *context, std::function<void()> giveUp) {
        QTimer::singleShot(patience, context, std::move(giveUp));
    };
}

} // namespace Core
