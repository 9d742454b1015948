#pragma once

namespace Remote::Server {

// Where the relay link stands, as the settings tab tells it.
enum class RelayStatus
{
    Offline, // not connected yet, or trying again after a loss
    Online,  // the relay accepted this computer as its room's host
    Refused, // the relay turned the host away (another key holds the room, or its limits)
    // The relay address would send the host key in the clear: ws:// to another computer.
    InsecureAddress
};

} // namespace Remote::Server
