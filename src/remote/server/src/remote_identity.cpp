/*
 * Reads, checks, writes and moves aside the stored remote-access identity, a JSON object of token,
 * room, hostKey, enabled and an optional lanPort. toJson and fromJson convert between the struct
 * and the file's text. read tells a missing file (success with no identity) from an unreadable or
 * malformed one (an error), while load folds both into an empty optional.
 * StoredRemoteIdentity::read first waits for pending writes to the file, then reads it and notes
 * whether others can read it. keepAside renames the file out of the way, and save goes through
 * saveJson and the private folder and file helpers.
 */
#include "remote_server/remote_identity.h"

#include "core/background_saver.h"
#include "platform/file_system.h"
#include "platform/last_writes.h"
#include "platform/private_file.h"
#include "platform/small_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>

namespace Remote::Server {

namespace {

// remote.json holds four short texts; anything much larger is not ours.
constexpr qint64 largestFile = 64 * 1024;

} // namespace

QByteArray RemoteIdentity::toJson() const
{
    QJsonObject object{{QStringLiteral("token"), token},
                       {QStringLiteral("room"), room},
                       {QStringLiteral("hostKey"), hostKey},
                       {QStringLiteral("enabled"), enabled}};
    // lanPort is written only when set, so a file without the key reads back with no port.
    if (lanPort)
        object.insert(QStringLiteral("lanPort"), int(*lanPort));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<RemoteIdentity> RemoteIdentity::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue token = object.value(QStringLiteral("token"));
    const QJsonValue room = object.value(QStringLiteral("room"));
    const QJsonValue hostKey = object.value(QStringLiteral("hostKey"));
    const QJsonValue enabled = object.value(QStringLiteral("enabled"));
    if (!token.isString() || !room.isString() || !hostKey.isString() || !enabled.isBool())
        return std::nullopt;
    RemoteIdentity identity{token.toString(), room.toString(), hostKey.toString(), enabled.toBool(),
                            std::nullopt};
    if (object.contains(QStringLiteral("lanPort"))) {
        const QJsonValue port = object.value(QStringLiteral("lanPort"));
        // A non-number gives -1 and fails the range test. The round trip through qint64 refuses
        // fractions: 8080.5 becomes 8080, which differs, so the whole identity is refused. 65536
        // is out of range.
        const double value = port.toDouble(-1);
        if (!port.isDouble() || value < 0 || value > 65535 || value != double(qint64(value)))
            return std::nullopt;
        identity.lanPort = quint16(value);
    }
    return identity;
}

Core::Result<std::optional<RemoteIdentity>> RemoteIdentity::read(const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + fileName;
    Core::Result<QByteArray> bytes = Platform::readSmallFile(path, largestFile);
    if (!bytes) {
        // A missing file means no identity was ever saved, so it is a success carrying an empty
        // optional rather than an error.
        if (bytes.error().code == ENOENT)
            return std::optional<RemoteIdentity>();
        return Core::Unexpected{bytes.error()};
    }
    const auto identity = fromJson(*bytes);
    // A file that parses but fails isValid is reported the same way as one that does not parse,
    // with EINVAL.
    if (!identity || !identity->isValid())
        return Core::fail(path + QStringLiteral(": not a valid identity"), EINVAL);
    return identity;
}

StoredRemoteIdentity StoredRemoteIdentity::read(const QString &folder)
{
    const QString file = folder + QLatin1Char('/') + RemoteIdentity::fileName;
    // After what this process handed over to be written, and after the last write of a
    // run that quit: read before it lands and saved over afterwards, the pairing of one
    // run or the other would be lost.
    (void)Core::BackgroundSaver::waitForWrites(file);
    Platform::waitForLastWrite(file);
    StoredRemoteIdentity stored;
    stored.identity = RemoteIdentity::read(folder);
    // Permissions are looked at only when a valid identity was read; otherwise readableByOthers
    // keeps its default.
    if (stored.identity && *stored.identity)
        stored.readableByOthers = Platform::isReadableByOthers(file);
    return stored;
}

std::optional<RemoteIdentity> RemoteIdentity::load(const QString &folder)
{
    const Core::Result<std::optional<RemoteIdentity>> stored = read(folder);
    // A missing file and a read or parse error both come out as nullopt, so a caller of load
    // cannot tell them apart.
    return stored ? *stored : std::nullopt;
}

Core::Result<QString> RemoteIdentity::keepAside(const QString &folder, const QDateTime &now)
{
    const QString path = folder + QLatin1Char('/') + fileName;
    // The stamp is UTC to the second, fourteen digits after ".unread-"; a second start within that
    // second tries the same name with "-2", then "-3".
    const QString stamped =
        path + QStringLiteral(".unread-") + now.toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
    const std::unique_ptr<Platform::FileSystem> disk = Platform::makeLocalFileSystem();
    QString aside = stamped;
    // A name taken by an earlier start in the same second gets a number.
    for (int n = 2;; ++n) {
        const Core::Result<void> moved = disk->renameNoReplace(path, aside);
        if (moved)
            break;
        // Only a taken name moves on to the next number. Names up to "-100" are tried; after that,
        // or on any error other than EEXIST, the last rename's error is returned.
        if (moved.error().code != EEXIST || n > 100)
            return Core::Unexpected{moved.error()};
        aside = stamped + QLatin1Char('-') + QString::number(n);
    }
    // A file of the identity holds its secrets.
    if (const QFileInfo kept(aside); kept.isFile() && !kept.isSymLink())
        QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return aside;
}

Core::Result<void> RemoteIdentity::save(const QString &folder) const
{
    return saveJson(folder, toJson());
}

Core::Result<void> RemoteIdentity::saveJson(const QString &folder, const QByteArray &json)
{
    // Each failure keeps the helper's error code but gets a message of its own through
    // failFromErrno.
    if (const auto made = Platform::ensurePrivateFolder(folder); !made)
        return Core::failFromErrno(QStringLiteral("cannot make the private folder"),
                                   made.error().code);
    if (const auto written = Platform::writePrivateFile(folder, fileName, json); !written)
        return Core::failFromErrno(QStringLiteral("cannot write the identity file"),
                                   written.error().code);
    return {};
}

QString remoteIdentityFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Velmora");
}

} // namespace Remote::Server
