/*
 * Turns the relay's command line into a RelayConfig. relayConfigFromArguments declares the options
 * and parses them, then handles help, version and stray positional arguments before reading any
 * value. Each numeric option goes through readNumber, which keeps the default when the option is
 * absent and fails on text that is not an integer or lies outside the option's range. Every
 * failure returns through Core::fail. Help and version carry code 1 so the caller can print them
 * and exit successfully; the other failures do not.
 */
#include "relay_config.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace Remote::Relay {

namespace {

// Returns true and leaves out untouched when the option is absent, so the struct's default stands.
// The value is compared as a qlonglong against bounds widened the same way, so it is never
// narrowed to T before the check. For example, --port 70000 fails the 65535 bound instead of
// wrapping to 4464.
template <typename T>
bool readNumber(const QCommandLineParser &parser, const QString &name, T minimum, T maximum, T &out)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    // toLongLong sets ok to false for empty text or text with anything but an integer, such as
    // "8k", which then fails below.
    const qlonglong value = parser.value(name).toLongLong(&ok);
    if (!ok || value < qlonglong(minimum) || value > qlonglong(maximum))
        return false;
    out = T(value);
    return true;
}

} // namespace

Core::Result<RelayConfig> relayConfigFromArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Relay for remote access: the computer hosts a room, paired phones join it, and the "
        "relay passes their sealed messages along without being able to read them."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The third string of each entry is the value's name, which makes the option require a value.
    parser.addOptions({
        {QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
         QStringLiteral("address")},
        {QStringLiteral("port"), QStringLiteral("TCP port (default 8787; 0 picks a free one)."),
         QStringLiteral("port")},
        {QStringLiteral("max-rooms"), QStringLiteral("Most rooms kept at once (default 1024)."),
         QStringLiteral("count")},
        {QStringLiteral("max-clients-per-room"),
         QStringLiteral("Most clients in one room (default 32)."), QStringLiteral("count")},
        {QStringLiteral("max-connections-per-address"),
         QStringLiteral("Most connections from one address (default 64)."),
         QStringLiteral("count")},
        {QStringLiteral("max-rooms-per-address"),
         QStringLiteral("Most rooms hosted from one address (default 8)."),
         QStringLiteral("count")},
        {QStringLiteral("buffer-budget"),
         QStringLiteral("Most bytes held for all peers together (default 256 MiB)."),
         QStringLiteral("bytes")},
        {QStringLiteral("max-client-message"),
         QStringLiteral("Largest message from a client, in bytes (default 1 MiB)."),
         QStringLiteral("bytes")},
        {QStringLiteral("max-host-message"),
         QStringLiteral("Largest message from a host, in bytes (default 24 MiB)."),
         QStringLiteral("bytes")},
        {QStringLiteral("queue-limit"),
         QStringLiteral("Bytes waiting for a peer past which the peers sending to it are not "
                        "read until it catches up (default 4 MiB)."),
         QStringLiteral("bytes")},
        {QStringLiteral("read-timeout"),
         QStringLiteral("Milliseconds a peer may take none of what waits for it before it is "
                        "dropped (default 30000)."),
         QStringLiteral("ms")},
        {QStringLiteral("handshake-timeout"),
         QStringLiteral(
             "Milliseconds a connection may take to finish its handshake (default 10000)."),
         QStringLiteral("ms")},
        {QStringLiteral("ping-interval"),
         QStringLiteral("Milliseconds between pings of idle peers (default 30000)."),
         QStringLiteral("ms")},
    });
    // parse rather than process, so errors, help and version come back to the caller as a result
    // instead of ending the process here.
    if (!parser.parse(arguments))
        return Core::fail(parser.errorText());
    // Code 1 marks output that is not an error; main prints it to stdout and exits with 0.
    if (parser.isSet(QStringLiteral("help")))
        return Core::fail(parser.helpText(), 1);
    if (parser.isSet(QStringLiteral("version")))
        return Core::fail(QCoreApplication::applicationName() + QLatin1Char(' ') +
                              QCoreApplication::applicationVersion(),
                          1);
    // The relay takes no positional arguments; only the first one is named in the message.
    if (!parser.positionalArguments().isEmpty())
        return Core::fail(
            QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));

    // Starts from the struct's defaults. maxConnections, keyHold and maxHeldNames have no option
    // here, so they always keep them.
    RelayConfig config;
    // setAddress accepts only a literal IPv4 or IPv6 address, so a host name fails here.
    if (parser.isSet(QStringLiteral("listen")) &&
        !config.address.setAddress(parser.value(QStringLiteral("listen"))))
        return Core::fail(
            QStringLiteral("Not an IP address: %1").arg(parser.value(QStringLiteral("listen"))));
    // The durations are read as plain integers, seeded with their defaults so an absent option
    // keeps them. They are turned back into milliseconds once every option has passed.
    qlonglong readTimeout = config.readTimeout.count();
    qlonglong handshake = config.handshakeTimeout.count();
    qlonglong ping = config.pingInterval.count();
    // The && chain stops at the first option that fails, leaving the later ones unread, and the
    // single message below does not say which option it was. For example, --max-rooms 0 fails that
    // option's minimum of 1, and --buffer-budget must lie between 1 MiB and 1 TiB.
    const bool ok =
        readNumber<quint16>(parser, QStringLiteral("port"), 0, 65535, config.port) &&
        readNumber<qsizetype>(parser, QStringLiteral("max-rooms"), 1, 1'000'000, config.maxRooms) &&
        readNumber<qsizetype>(parser, QStringLiteral("max-clients-per-room"), 1, 100'000,
                              config.maxClientsPerRoom) &&
        readNumber<qsizetype>(parser, QStringLiteral("max-connections-per-address"), 1, 1'000'000,
                              config.maxConnectionsPerAddress) &&
        readNumber<qsizetype>(parser, QStringLiteral("max-rooms-per-address"), 1, 1'000'000,
                              config.maxRoomsPerAddress) &&
        readNumber<qint64>(parser, QStringLiteral("buffer-budget"), 1024 * 1024, qint64(1) << 40,
                           config.bufferBudgetBytes) &&
        readNumber<qint64>(parser, QStringLiteral("max-client-message"), 1024, qint64(1) << 30,
                           config.maxClientMessageBytes) &&
        readNumber<qint64>(parser, QStringLiteral("max-host-message"), 1024, qint64(1) << 30,
                           config.maxHostMessageBytes) &&
        readNumber<qint64>(parser, QStringLiteral("queue-limit"), 64 * 1024, qint64(1) << 32,
                           config.queueLimitBytes) &&
        readNumber<qlonglong>(parser, QStringLiteral("read-timeout"), 100, 3'600'000,
                              readTimeout) &&
        readNumber<qlonglong>(parser, QStringLiteral("handshake-timeout"), 100, 600'000,
                              handshake) &&
        readNumber<qlonglong>(parser, QStringLiteral("ping-interval"), 100, 3'600'000, ping);
    if (!ok)
        return Core::fail(QStringLiteral("A number is missing or out of range; see --help."));
    config.readTimeout = std::chrono::milliseconds(readTimeout);
    config.handshakeTimeout = std::chrono::milliseconds(handshake);
    config.pingInterval = std::chrono::milliseconds(ping);
    // The finished config converts into a successful Core::Result.
    return config;
}

} // namespace Remote::Relay
