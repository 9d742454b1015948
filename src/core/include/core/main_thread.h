#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <utility>

namespace Core {

inline bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs work on the main thread: at once when already there, otherwise queued. When a
// context object is given, the work is dropped if the context is gone by then.
template <typename F> void runOnMainThread(QObject *context, F &&work)
{
    if (isMainThread() && context && context->thread() == QThread::currentThread()) {
        work();
        return;
    }
    QObject *target = context ? context : QCoreApplication::instance();
    QMetaObject::invokeMethod(target, std::forward<F>(work), Qt::QueuedConnection);
}

// Always queues the work for a later turn of the main event loop.
template <typename F> void postToMainThread(QObject *context, F &&work)
{
    QObject *target = context ? context : QCoreApplication::instance();
    QMetaObject::invokeMethod(target, std::forward<F>(work), Qt::QueuedConnection);
}

} // namespace Core
