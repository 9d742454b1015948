#include "relay_config.h"
#include "relay_server.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// velmora-relay: the relay server that a computer and its paired phones meet in when
// they cannot reach each other directly. Listens on 127.0.0.1 unless told otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-relay"));
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-ddTHH:mm:ss} velmora-relay: %{message}"));

    const auto config = Remote::Relay::relayConfigFromArguments(QCoreApplication::arguments());
    if (!config) {
        const bool help = config.error().code == 1;
        QTextStream(help ? stdout : stderr) << config.error().message << Qt::endl;
        return help ? 0 : 2;
    }
    Remote::Relay::RelayServer server(*config);
    if (const auto listening = server.listen(); !listening) {
        QTextStream(stderr) << "velmora-relay: cannot listen: " << listening.error().message
                            << Qt::endl;
        return 1;
    }
    QString host = server.address().toString();
    if (server.address().protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QTextStream(stdout) << "velmora-relay listening on ws://" << host << ':' << server.port()
                        << Qt::endl;
    return app.exec();
}
