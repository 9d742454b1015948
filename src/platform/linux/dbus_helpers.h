#pragma once

#include <QDBusConnection>
#include <QList>
#include <QVariant>

#include <optional>

// Small pieces shared by the desktop services that talk D-Bus.
namespace Platform::DBus {

// A value with every layer of D-Bus variant wrapping removed.
QVariant unwrapped(QVariant value);

// Calls a method and waits for the answer, at most `timeoutMs` (a local daemon answers in
// milliseconds; one that hangs must not freeze the window for D-Bus's default 25
// seconds). Nothing when the call failed or timed out; a service that does not run is
// not started by the call.
std::optional<QList<QVariant>> callAndWait(const QDBusConnection &bus, const QString &service,
                                           const QString &path, const QString &interface,
                                           const QString &method, const QList<QVariant> &arguments,
                                           int timeoutMs);

} // namespace Platform::DBus
