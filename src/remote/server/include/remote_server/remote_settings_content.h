#pragma once

#include "remote_protocol/remote_pairing.h"
#include "remote_server/relay_status.h"

#include <QString>

#include <optional>

namespace Remote::Server {

class RemoteAccessServer;

// What the remote settings tab is shown from: the server's published state.
struct RemoteSettingsFacts
{
    bool enabled = false;
    bool running = false;
    qsizetype clientCount = 0;
    RelayStatus relay = RelayStatus::Offline;
    std::optional<Protocol::RemotePairing> pairing;
    QString status;
    bool read = true; // whether remote.json has answered

    static RemoteSettingsFacts of(const RemoteAccessServer &server);
};

// What the remote settings tab shows, decided from the facts: the switch (which cannot
// be turned until remote.json has been read), the line on why remote access stays
// stopped (if it does) or that its settings are still being read, and, only while the
// server runs, the connected devices, the relay, the local address and the pairing link
// of the QR code. Empty texts are rows that are left out. Texts are in the user's
// language.
struct RemoteSettingsContent
{
    bool switchedOn = false;
    QString status;
    bool showsDetails = false;
    QString clients;
    QString relay;
    QString localAddress;
    QString pairingLink;
    bool canSwitch = true;

    bool operator==(const RemoteSettingsContent &) const = default;

    static RemoteSettingsContent from(const RemoteSettingsFacts &facts);
};

} // namespace Remote::Server
