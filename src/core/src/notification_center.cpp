/*
 * Delivers named notifications to observers on the main thread. Observers are registered with a
 * context object, and an observer is removed by its id when its context is destroyed. A post from
 * another thread, or to a centre living elsewhere, is queued to the main thread and dropped if the
 * centre is gone by then. The target window is the notification's object when that is a window or
 * widget, else the window that postIn stored.
 */
#include "core/notification_center.h"

#include "core/main_thread.h"

#include <algorithm>

namespace Core {

QObject *Notification::objectAsQObject() const
{
    return object.canConvert<QObject *>() ? object.value<QObject *>() : nullptr;
}

QObject *Notification::givenIn() const
{
    const QVariant window = userInfo.value(commandWindowKey);
    return window.canConvert<QObject *>() ? window.value<QObject *>() : nullptr;
}

QObject *Notification::targetWindow() const
{
    QObject *named = objectAsQObject();
    if (named && (named->isWindowType() || named->isWidgetType()))
        return named;
    return givenIn();
}

bool Notification::isFor(const QObject *window) const
{
    return targetWindow() == window;
}

NotificationCenter::NotificationCenter(QObject *parent) : QObject(parent) {}

NotificationCenter::~NotificationCenter()
{
    // A centre that is its own observers' context would hear of its own end after its
    // observer list is gone.
    disconnect(this, &QObject::destroyed, this, nullptr);
}

void NotificationCenter::post(const QString &name, const QVariant &object,
                              const QVariantMap &userInfo)
{
    Notification notification{name, object, userInfo};
    if (isMainThread() && thread() == QThread::currentThread()) {
        deliver(notification);
        return;
    }
    // The guard lets a queued delivery outlive the centre without touching it.
    QPointer<NotificationCenter> self(this);
    postToMainThread(this, [self, notification] {
        if (self)
            self->deliver(notification);
    });
}

void NotificationCenter::postIn(QObject *window, const QString &name, const QVariant &object,
                                QVariantMap userInfo)
{
    if (window)
        userInfo.insert(commandWindowKey, QVariant::fromValue(window));
    post(name, object, userInfo);
}

int NotificationCenter::observe(const QString &name, QObject *context, Handler handler)
{
    Q_ASSERT(context);
    const int id = m_nextId++;
    m_observers.push_back(Observer{id, name, context, std::move(handler)});
    // With this as context, the connection ends with the centre; a context observed several times
    // gets one removal per id.
    connect(context, &QObject::destroyed, this, [this, id] { removeObserver(id); });
    return id;
}

void NotificationCenter::removeObserver(int id)
{
    std::erase_if(m_observers, [id](const Observer &o) { return o.id == id; });
}

void NotificationCenter::removeObservers(QObject *context)
{
    // The destroyed connections made by observe remain and later erase ids already gone, which
    // changes nothing.
    std::erase_if(m_observers, [context](const Observer &o) { return o.context == context; });
}

int NotificationCenter::observerCount(const QString &name) const
{
    return int(std::count_if(m_observers.begin(), m_observers.end(),
                             [&](const Observer &o) { return o.name == name && o.context; }));
}

void NotificationCenter::deliver(const Notification &notification)
{
    // Handlers may add or remove observers while we deliver, so work on the ids that
    // were registered when the post arrived and look each one up again before calling.
    std::vector<int> ids;
    for (const auto &o : m_observers) {
        if (o.name == notification.name)
            ids.push_back(o.id);
    }
    for (int id : ids) {
        auto it = std::find_if(m_observers.begin(), m_observers.end(),
                               [id](const Observer &o) { return o.id == id; });
        if (it == m_observers.end() || !it->context)
            continue;
        // The handler is copied before the call, since it may remove its own observer and erase
        // the element it points to.
        Handler handler = it->handler;
        handler(notification);
    }
}

} // namespace Core
