/*
 * Turns a snapshot of the access server's state into the texts and flags the settings tab shows,
 * each in Japanese or English through localizedText. RemoteSettingsFacts::of gathers the facts,
 * and RemoteSettingsContent::from maps them. The client count, relay state, address and pairing
 * link are filled in only while the server runs.
 */
#include "remote_server/remote_settings_content.h"

#include "remote_server/remote_access_server.h"

#include "core/localized_text.h"

namespace Remote::Server {

namespace {

QString relayText(RelayStatus status)
{
    switch (status) {
    case RelayStatus::Online:
        return Core::localizedText(QStringLiteral("外出先からもつながります"),
                                   QStringLiteral("Reachable from outside your network"));
    case RelayStatus::Offline:
        // Offline leaves the switch to share the closing text, which also covers any value the
        // cases do not name.
        break;
    case RelayStatus::Refused:
        return Core::localizedText(
            QStringLiteral("中継サーバにこの部屋を断られました（同じ Wi‑Fi からのみ）"),
            QStringLiteral("The relay refused this computer's room (same Wi‑Fi only)"));
    case RelayStatus::InsecureAddress:
        return Core::localizedText(
            QStringLiteral(
                "中継サーバのアドレスが wss:// ではないため使いません（同じ Wi‑Fi からのみ）"),
            QStringLiteral("The relay address does not start with wss://, so it is not used (same "
                           "Wi‑Fi only)"));
    }
    return Core::localizedText(
        QStringLiteral("中継サーバにつながっていません（同じ Wi‑Fi からのみ）"),
        QStringLiteral("Not connected to the relay (same Wi‑Fi only)"));
}

} // namespace

RemoteSettingsFacts RemoteSettingsFacts::of(const RemoteAccessServer &server)
{
    return {server.isEnabled(), server.isRunning(),  server.clientCount(), server.relayStatus(),
            server.pairing(),   server.statusText(), server.isRead()};
}

RemoteSettingsContent RemoteSettingsContent::from(const RemoteSettingsFacts &facts)
{
    RemoteSettingsContent content;
    content.switchedOn = facts.enabled;
    content.status = facts.status;
    // Until its file answers the stored switch is unknown, and a switch turned meanwhile
    // would write over what the file holds.
    if (!facts.read) {
        content.status =
            Core::localizedText(QStringLiteral("読み込み中…"), QStringLiteral("Loading…"));
        content.canSwitch = false;
    }
    content.showsDetails = facts.running;
    // When the server is not running, clients, relay, address and link stay as they were
    // default-constructed.
    if (!facts.running)
        return content;
    // Zero gets its own sentence rather than a count.
    content.clients =
        facts.clientCount > 0
            ? Core::localizedCount(QStringLiteral("{0} 台つながっています"),
                                   QStringLiteral("{0} device connected"),
                                   QStringLiteral("{0} devices connected"), facts.clientCount)
            : Core::localizedText(QStringLiteral("つながっている端末はありません"),
                                  QStringLiteral("No device connected"));
    content.relay = relayText(facts.relay);
    // Without a pairing, the address and link stay unset, so the tab draws no QR code.
    if (facts.pairing) {
        content.localAddress = facts.pairing->host;
        content.pairingLink = facts.pairing->url();
    }
    return content;
}

} // namespace Remote::Server
