#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace Remote::Protocol {

// Everything the companion needs to reach this computer and read its messages: the
// local-network address, the pairing token, and the relay room and relay address. The
// settings page shows it as a "velmora://connect?" link in a QR code; the companion
// reads the link back. The older "tessaline://connect?" prefix is still read.
struct RemotePairing
{
    QString host;
    quint16 port = 0;
    QString token;
    QString room;
    QString relay;
    QString name;

    bool hasLocalAddress() const { return !host.isEmpty() && port != 0; }
    bool hasRelay() const { return !room.isEmpty() && !relay.isEmpty(); }

    // The link: only the pieces that apply, values percent-encoded.
    QString url() const;

    // Reads a link; nothing for a malformed link or one that offers no way to connect.
    static std::optional<RemotePairing> fromUrl(const QString &link);

    // The keyed form under the field names, every key required when reading.
    QJsonObject toKeyedJson() const;
    static std::optional<RemotePairing> fromKeyedJson(const QJsonObject &object);

    bool operator==(const RemotePairing &) const = default;
};

} // namespace Remote::Protocol
