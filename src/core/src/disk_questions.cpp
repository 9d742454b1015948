#include "core/disk_questions.h"

#include <QPointer>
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
    return [patience](QObject *context, std::function<void()> giveUp) -> std::function<void()> {
        // Goes with the asker, or once stopped: a batch answered in time leaves no timer.
        auto *timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, std::move(giveUp));
        timer->start(patience);
        return [timer = QPointer<QTimer>(timer)] {
            if (!timer)
                return;
            timer->stop();
            timer->deleteLater();
        };
    };
}

} // namespace Core
