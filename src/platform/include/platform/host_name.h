#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {

// The computer's name for people, as remote access announces it to companions. Asked
// asynchronously because the system's host-name service may have to be started first.
class HostName
{
public:
    using Reply = std::function<void(const QString &name)>;

    virtual ~HostName() = default;
    // Calls `reply` once, later on the main thread, with a non-empty name; nothing when
    // `context` is destroyed first.
    virtual void lookUp(QObject *context, Reply reply) = 0;
};

// The pretty host name of org.freedesktop.hostname1 on the system bus, else the
// machine's host name.
std::unique_ptr<HostName> makeSystemHostName();

} // namespace Platform
