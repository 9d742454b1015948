#include "relay_config.h"
#include "relay_server.h"

#include <QCoreApplication>
#include <QTextStream>

#include <sys/resource.h>

// velmora-relay: the relay server that a computer and its paired phones meet in when
// they cannot reach each other directly. Listens on 127.0.0.1 unless told otherwise.
namespace {

// Every peer is one descriptor; the default soft limit of 1024 would cap the relay at
// about a thousand peers, so it takes what the system allows.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char **argv)
{
    raiseDescriptorLimit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-relay"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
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
