#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Remote::Relay {

// What a connection asks for, read from its WebSocket address: to host a room (with the
// host key) or to join one. The address may carry a prefix before "/v1/room/", so that a
// relay behind a reverse proxy under a sub-path works whether or not the proxy strips it.
struct RelayRequest
{
    enum class Role
    {
        Host,
        Join
    };

    Role role = Role::Join;
    QString room;
    QString key; // only for Host

    // Nothing for any other address, and for room names or keys that are not 1 to 128
    // letters and digits.
    static std::optional<RelayRequest> fromUrl(const QUrl &url);

    bool operator==(const RelayRequest &) const = default;
};

// A room name shortened for log lines: enough to tell rooms apart, not enough to join.
QString roomForLog(const QString &room);

} // namespace Remote::Relay
