#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace Core {

// The user-info key under which a command carries the window it was given in: the
// window of a menu, a toolbar, a palette or a key press.
inline const QString commandWindowKey = QStringLiteral("window");

// One posted command or event: its name, an optional object (a window, a URL, a path,
// a record boxed in a QVariant) and an optional user-info dictionary.
struct Notification
{
    QString name;
    QVariant object;
    QVariantMap userInfo;

    // The object as a QObject (for example the window of a key event), or null.
    QObject *objectAsQObject() const;
    // The window the command was given in, or null for a post from no window (a
    // background operation, a click on a desktop notification).
    QObject *givenIn() const;
    // The window a command is for: the object when it is a window or a widget (a test or
    // a key event names its window so), else the window the command was given in. Any
    // other object is data the command carries, never a target.
    QObject *targetWindow() const;
    // Whether the receiver that lives in `window` carries the command out: the one rule
    // by which windows, their browsers and their edit commands decide, so that two open
    // windows never both act on one command. A command for no window reaches only a
    // receiver in no window (a browser in a test).
    bool isFor(const QObject *window) const;
};

// The app-wide command bus. Senders post a named notification and never learn who
// acted; receivers observe names for as long as their context object lives. Delivery
// is always on the main thread: a post from another thread is queued there. The
// application makes one and hands it to everything that posts or observes; tests make
// their own.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification &)>;

    explicit NotificationCenter(QObject *parent = nullptr);
    ~NotificationCenter() override;

    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});
    // Posts a command given in `window` (none: given in no window), which travels in
    // the user info under commandWindowKey and leaves the object to what the command
    // carries.
    void postIn(QObject *window, const QString &name, const QVariant &object = {},
                QVariantMap userInfo = {});

    // Observes a name until the context object is destroyed or removeObserver is
    // called. Returns an id for removeObserver.
    int observe(const QString &name, QObject *context, Handler handler);
    void removeObserver(int id);
    void removeObservers(QObject *context);

    int observerCount(const QString &name) const;

private:
    struct Observer
    {
        int id;
        QString name;
        QPointer<QObject> context;
        Handler handler;
    };

    void deliver(const Notification &notification);

    std::vector<Observer> m_observers;
    int m_nextId = 1;
};

} // namespace Core
