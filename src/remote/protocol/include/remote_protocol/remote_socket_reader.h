#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <variant>

class QWebSocket;

namespace Remote::Protocol {

// Why reading a WebSocket ended.
struct RemoteSocketError
{
    QAbstractSocket::SocketError code = QAbstractSocket::UnknownSocketError;
    QString message;
};

// Turns a WebSocket's incoming messages into a stream of texts handed over on the main
// thread, one at a time and in order: the next message is handed over only after the
// text handler has returned, even if the handler spins an event loop. Before each
// delivery the owner's liveness test is asked; once it says no, the reader stops without
// a word. A failure or a closed connection is reported once and ends the reader; binary
// messages that hold UTF-8 text count as text, others are skipped. The reader never
// retries and never closes the socket: reconnecting is the owner's business.
class RemoteSocketReader : public QObject
{
    Q_OBJECT

public:
    using TextHandler = std::function<void(const QString &text)>;
    using ErrorHandler = std::function<void(const RemoteSocketError &error)>;
    using AliveTest = std::function<bool()>;

    // Starts reading the socket and returns at once. The reader lives in the main thread
    // and deletes itself when it stops or the socket goes away.
    static RemoteSocketReader *start(QWebSocket *socket, TextHandler onText, ErrorHandler onError,
                                     AliveTest alive);

    // A reader fed by hand through the deliver functions (start() wires them to a socket).
    RemoteSocketReader(TextHandler onText, ErrorHandler onError, AliveTest alive,
                       QObject *parent = nullptr);

    bool isStopped() const { return m_stopped; }

public Q_SLOTS:
    void deliverText(const QString &text);
    void deliverBinary(const QByteArray &data);
    void deliverError(const Remote::Protocol::RemoteSocketError &error);

private:
    using Event = std::variant<QString, QByteArray, RemoteSocketError>;

    void enqueue(Event event);
    void drain();
    void stop();

    TextHandler m_onText;
    ErrorHandler m_onError;
    AliveTest m_alive;
    std::deque<Event> m_pending;
    bool m_delivering = false;
    bool m_stopped = false;
    bool m_deleteWhenStopped = false;
};

} // namespace Remote::Protocol
