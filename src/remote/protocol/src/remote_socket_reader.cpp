/*
 * Turns a QWebSocket's signals into one ordered queue of events that are handled in the main
 * thread. start wires the text, binary, error, disconnect and destruction signals to a reader.
 * Each signal becomes an Event that enqueue pushes and drain hands out one at a time, never
 * re-entered. The alive test is asked before each event. An error, a disconnect or a failed test
 * stops the reader and clears the queue, and a reader made by start then deletes itself.
 */
#include "remote_protocol/remote_socket_reader.h"

#include <QCoreApplication>
#include <QThread>
#include <QWebSocket>

namespace Remote::Protocol {

RemoteSocketReader *RemoteSocketReader::start(QWebSocket *socket, TextHandler onText,
                                              ErrorHandler onError, AliveTest alive)
{
    auto *reader = new RemoteSocketReader(std::move(onText), std::move(onError), std::move(alive));
    // This flag is set only here: a reader made through start deletes itself once stopped.
    reader->m_deleteWhenStopped = true;
    // Handlers then run in the main thread, whichever thread the socket lives in.
    if (QCoreApplication::instance())
        reader->moveToThread(QCoreApplication::instance()->thread());
    // When the socket lives in another thread these connections queue the messages over
    // to the main thread; in the main thread they call straight through.
    connect(socket, &QWebSocket::textMessageReceived, reader, &RemoteSocketReader::deliverText);
    connect(socket, &QWebSocket::binaryMessageReceived, reader, &RemoteSocketReader::deliverBinary);
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), reader,
            [reader, socket](QAbstractSocket::SocketError code) {
                reader->deliverError({code, socket->errorString()});
            });
    // A normal close is reported through the error handler, like any failure.
    connect(socket, &QWebSocket::disconnected, reader, [reader] {
        reader->deliverError(
            {QAbstractSocket::RemoteHostClosedError, QStringLiteral("The connection was closed")});
    });
    connect(socket, &QObject::destroyed, reader, [reader] {
        reader->m_stopped = true;
        reader->m_pending.clear();
        // If the socket goes away while a handler runs, drain deletes the reader as it unwinds;
        // otherwise the reader is deleted here.
        if (!reader->m_delivering)
            reader->deleteLater();
    });
    return reader;
}

RemoteSocketReader::RemoteSocketReader(TextHandler onText, ErrorHandler onError, AliveTest alive,
                                       QObject *parent)
    : QObject(parent), m_onText(std::move(onText)), m_onError(std::move(onError)),
      m_alive(std::move(alive))
{
}

void RemoteSocketReader::deliverText(const QString &text)
{
    enqueue(text);
}

void RemoteSocketReader::deliverBinary(const QByteArray &data)
{
    enqueue(data);
}

void RemoteSocketReader::deliverError(const RemoteSocketError &error)
{
    enqueue(error);
}

void RemoteSocketReader::enqueue(Event event)
{
    // After a stop, later events are ignored, so the error handler runs at most once.
    if (m_stopped)
        return;
    m_pending.push_back(std::move(event));
    // A handler that spins an event loop may bring the next message in while it runs;
    // that message waits in the queue until the handler has returned.
    if (!m_delivering)
        drain();
}

void RemoteSocketReader::drain()
{
    m_delivering = true;
    while (!m_stopped && !m_pending.empty()) {
        Event event = std::move(m_pending.front());
        m_pending.pop_front();
        // A missing alive test counts as dead, and everything still queued is dropped unhandled.
        if (!m_alive || !m_alive()) {
            stop();
            break;
        }
        if (const auto *text = std::get_if<QString>(&event)) {
            if (m_onText)
                m_onText(*text);
        } else if (const auto *data = std::get_if<QByteArray>(&event)) {
            // Binary frames that are not valid UTF-8 are dropped silently; the others reach the
            // same text handler.
            if (data->isValidUtf8() && m_onText)
                m_onText(QString::fromUtf8(*data));
        } else {
            const auto error = std::get<RemoteSocketError>(event);
            // Stopping before the handler runs means anything the handler brings in is discarded.
            stop();
            if (m_onError)
                m_onError(error);
        }
    }
    m_delivering = false;
    if (m_stopped && m_deleteWhenStopped)
        deleteLater();
}

void RemoteSocketReader::stop()
{
    m_stopped = true;
    m_pending.clear();
}

} // namespace Remote::Protocol
