#pragma once

// A drag of files over a widget as a person makes it: it enters, rests until what a drop
// there would do is worked out (off the main thread), and is dropped. Gives what the
// drag source heard while the drag rested and at the drop, which must agree.

#include "core/file_drop_planner.h"
#include "testsupport/hang_guard.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace TestSupport {

struct DragOutcome
{
    Qt::DropAction hovered = Qt::IgnoreAction;
    Qt::DropAction dropped = Qt::IgnoreAction;
};

// `planners` holds the drop planners that answer (the target's window by default);
// `settle` finishes background work a test runs itself; `held` are the keys held down
// through the drag.
inline DragOutcome dragFiles(QWidget *target, QPoint at, const QList<QUrl> &urls,
                             Qt::DropActions allowed, QObject *planners = nullptr,
                             const std::function<void()> &settle = {},
                             Qt::KeyboardModifiers held = {})
{
    QMimeData data;
    data.setUrls(urls);
    QObject *root = planners ? planners : target->window();
    const auto answered = [&] {
        if (settle)
            settle();
        const QList<Core::FileDropPlanner *> all = root->findChildren<Core::FileDropPlanner *>();
        return std::none_of(all.cbegin(), all.cend(),
                            [](const Core::FileDropPlanner *p) { return p->isWorking(); });
    };
    QDragEnterEvent enter(at, allowed, &data, Qt::LeftButton, held);
    QCoreApplication::sendEvent(target, &enter);
    if (enter.isAccepted()) {
        QDragMoveEvent move(at, allowed, &data, Qt::LeftButton, held);
        QCoreApplication::sendEvent(target, &move);
    }
    (void)TestSupport::waitFor(answered);
    DragOutcome outcome;
    if (enter.isAccepted()) {
        QDragMoveEvent rest(at, allowed, &data, Qt::LeftButton, held);
        QCoreApplication::sendEvent(target, &rest);
        outcome.hovered = rest.isAccepted() ? rest.dropAction() : Qt::IgnoreAction;
    }
    QDropEvent drop(QPointF(at), allowed, &data, Qt::LeftButton, held);
    QCoreApplication::sendEvent(target, &drop);
    outcome.dropped = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    return outcome;
}

} // namespace TestSupport
