#include "remote_server/remote_identity.h"

#include "platform/private_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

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
        const double value = port.toDouble(-1);
        if (!port.isDouble() || value < 0 || value > 65535 || value != double(qint64(value)))
            return std::nullopt;
        identity.lanPort = quint16(value);
    }
    return identity;
}

std::optional<RemoteIdentity> RemoteIdentity::load(const QString &folder)
{
    QFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // As much as the file holds (one byte more, to see its end), not the most allowed:
    // a buffer that large is a mapping of its own, and unmapping it stalls every thread.
    const qint64 size = file.size();
    const QByteArray bytes =
        file.read(size > 0 && size <= largestFile ? size + 1 : largestFile + 1);
    const auto identity = fromJson(bytes);
    if (!identity || !identity->isValid())
        return std::nullopt;
    return identity;
}

Core::Result<void> RemoteIdentity::save(const QString &folder) const
{
    return saveJson(folder, toJson());
}

Core::Result<void> RemoteIdentity::saveJson(const QString &folder, const QByteArray &json)
{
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
