#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace Remote::Server {

// What makes this computer the one a companion paired with: the pairing token (from
// which the message key comes), the relay room and the key that proves this computer the
// room's host, the switch that turns remote access on, and the local-network port last
// obtained. Stored as remote.json in its own private folder, mode 0600.
struct RemoteIdentity
{
    static constexpr QLatin1String fileName{"remote.json"};

    QString token;
    QString room;
    QString hostKey;
    bool enabled = false;
    std::optional<quint16> lanPort;

    bool isValid() const { return !token.isEmpty() && !room.isEmpty() && !hostKey.isEmpty(); }

    // New secrets, switched off, no port.
    static RemoteIdentity generate();
    // The same switch, new secrets and no port: a companion paired before can no longer
    // connect.
    RemoteIdentity renewed() const;

    // Pretty-printed JSON with sorted keys; "lanPort" only when there is one.
    QByteArray toJson() const;
    // Nothing for anything but an object with the four required keys of the right types
    // and a port, if any, within 0-65535.
    static std::optional<RemoteIdentity> fromJson(const QByteArray &json);

    // What folder/remote.json holds: an identity, or none when there is no such file. A
    // file that gives no identity is an error that says why: no regular file (a FIFO, a
    // link to a device), larger than any identity, unreadable, or not a valid identity.
    // Never waits on what stands there.
    static Core::Result<std::optional<RemoteIdentity>> read(const QString &folder);
    // Reads folder/remote.json; nothing when it is missing, unreadable or not valid.
    static std::optional<RemoteIdentity> load(const QString &folder);
    // Moves folder/remote.json to a new name beside it (kept as private as it was
    // meant to be), so that a file that could not be read is never written over: the
    // new path, or why it could not be moved.
    static Core::Result<QString> keepAside(const QString &folder, const QDateTime &now);
    // Writes folder/remote.json, owner-only from the start, in a folder made private.
    Core::Result<void> save(const QString &folder) const;
    // The same with the file's content already made (toJson()); used off the main thread.
    static Core::Result<void> saveJson(const QString &folder, const QByteArray &json);

    bool operator==(const RemoteIdentity &) const = default;
};

// remote.json as one read of the disk found it (RemoteIdentity::read), and whether others
// than its owner could read it. Read off the main thread at start and handed to the
// server, which would otherwise read it on the main thread when first needed.
struct StoredRemoteIdentity
{
    Core::Result<std::optional<RemoteIdentity>> identity = std::optional<RemoteIdentity>();
    bool readableByOthers = false;

    // Reads it once this process's writes of it, and a quitting run's last one, are in;
    // it may wait on the file's disk, so never on the main thread.
    static StoredRemoteIdentity read(const QString &folder);
    // Whether the file holds an identity switched on.
    bool switchedOn() const { return identity && *identity && (*identity)->enabled; }
};

// $XDG_DATA_HOME/Velmora: where remote.json and its companions live.
QString remoteIdentityFolder();

} // namespace Remote::Server
