/*
 * Tests RemoteSocketReader by driving it directly with deliverText, deliverBinary and
 * deliverError, and once through a real loopback QWebSocket. A Recorder supplies the text, error
 * and alive handlers and keeps what they receive. Its alive flag is read on each delivery, so a
 * test can flip it partway through to see when the reader stops. The cases cover delivery order,
 * the UTF-8 check on binary data, stopping quietly or after one reported error, and keeping
 * re-entrant deliveries one after another.
 */
#include "remote_protocol/remote_socket_reader.h"

#include "testsupport/test_main.h"

#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace Remote::Protocol;

namespace {

// Records what a reader hands over.
struct Recorder
{
    QStringList texts;
    QList<RemoteSocketError> errors;
    // The value the reader's alive test returns; a test sets it to false to make the reader stop
    // without reporting anything.
    bool alive = true;

    // Each handler captures this, so the Recorder must be declared before any reader that holds
    // its handlers and outlive it.
    RemoteSocketReader::TextHandler onText()
    {
        return [this](const QString &text) { texts.append(text); };
    }
    RemoteSocketReader::ErrorHandler onError()
    {
        return [this](const RemoteSocketError &error) { errors.append(error); };
    }
    RemoteSocketReader::AliveTest aliveTest()
    {
        return [this] { return alive; };
    }
};

// A fixed error; the tests check only its code.
RemoteSocketError failure()
{
    return {QAbstractSocket::NetworkError, QStringLiteral("lost")};
}

} // namespace

class TestRemoteSocketReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversTextAndUtf8DataInOrder();
    void stopsQuietlyWhenNoLongerAlive();
    void reportsOneErrorAndStops();
    void errorWhileNotAliveIsNotReported();
    void oneMessageAtATime();
    void readsARealSocket();
};

void TestRemoteSocketReader::deliversTextAndUtf8DataInOrder()
{
    Recorder r;
    RemoteSocketReader reader(r.onText(), r.onError(), r.aliveTest());
    reader.deliverText(QStringLiteral("one"));
    // Binary data that is valid UTF-8 is handed over as text, in its place in the order.
    reader.deliverBinary(QByteArrayLiteral("two \xe2\x9c\x93"));
    // Per the checks below, binary data that is not valid UTF-8 is dropped with no error, and the
    // reader keeps running.
    reader.deliverBinary(QByteArrayLiteral("bad \xc0\xaf"));
    reader.deliverText(QStringLiteral("three"));
    QCOMPARE(r.texts, (QStringList{QStringLiteral("one"), QStringLiteral("two ✓"),
                                   QStringLiteral("three")}));
    QVERIFY(r.errors.isEmpty());
    QVERIFY(!reader.isStopped());
}

void TestRemoteSocketReader::stopsQuietlyWhenNoLongerAlive()
{
    Recorder r;
    RemoteSocketReader reader(r.onText(), r.onError(), r.aliveTest());
    reader.deliverText(QStringLiteral("first"));
    // The second text finds the reader not alive, so it stops. Setting alive back to true does not
    // revive it: the third text and the error are ignored.
    r.alive = false;
    reader.deliverText(QStringLiteral("second"));
    r.alive = true;
    reader.deliverText(QStringLiteral("third"));
    reader.deliverError(failure());
    QCOMPARE(r.texts, QStringList{QStringLiteral("first")});
    QVERIFY(r.errors.isEmpty());
    QVERIFY(reader.isStopped());
}

void TestRemoteSocketReader::reportsOneErrorAndStops()
{
    Recorder r;
    RemoteSocketReader reader(r.onText(), r.onError(), r.aliveTest());
    // Only the first error is reported; once stopped, the reader drops the later text and the
    // second error.
    reader.deliverError(failure());
    reader.deliverText(QStringLiteral("late"));
    reader.deliverError(failure());
    QVERIFY(r.texts.isEmpty());
    QCOMPARE(r.errors.size(), 1);
    QCOMPARE(r.errors.first().code, QAbstractSocket::NetworkError);
}

void TestRemoteSocketReader::errorWhileNotAliveIsNotReported()
{
    Recorder r;
    // Not alive from the start, so the error stops the reader without being reported.
    r.alive = false;
    RemoteSocketReader reader(r.onText(), r.onError(), r.aliveTest());
    reader.deliverError(failure());
    QVERIFY(r.errors.isEmpty());
    QVERIFY(reader.isStopped());
}

void TestRemoteSocketReader::oneMessageAtATime()
{
    // A handler that brings in the next message while it runs (as a nested event loop
    // would) still sees the messages one after the other, in order.
    QStringList log;
    // Filled in after construction because the handler needs the reader's address; the handler
    // runs only from the delivery below.
    RemoteSocketReader *self = nullptr;
    RemoteSocketReader reader(
        [&](const QString &text) {
            log.append(QStringLiteral("begin ") + text);
            if (text == QLatin1String("a"))
                self->deliverText(QStringLiteral("b"));
            log.append(QStringLiteral("end ") + text);
        },
        {}, [] { return true; });
    self = &reader;
    reader.deliverText(QStringLiteral("a"));
    // The order shows that "b", delivered from inside the handler for "a", waits until that
    // handler returns.
    QCOMPARE(log, (QStringList{QStringLiteral("begin a"), QStringLiteral("end a"),
                               QStringLiteral("begin b"), QStringLiteral("end b")}));
}

void TestRemoteSocketReader::readsARealSocket()
{
    QWebSocketServer server(QStringLiteral("test"), QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QWebSocket client;
    Recorder r;
    // Held through a QPointer so the test can see the reader delete itself once the connection
    // ends.
    QPointer<RemoteSocketReader> reader =
        RemoteSocketReader::start(&client, r.onText(), r.onError(), r.aliveTest());
    QSignalSpy connected(&server, &QWebSocketServer::newConnection);
    // Port 0 at listen lets the system pick a port; serverPort gives the one chosen.
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
    QVERIFY(connected.wait(TestSupport::hangGuardMs));
    QWebSocket *peer = server.nextPendingConnection();
    peer->sendTextMessage(QStringLiteral("hello"));
    // Per the expected texts, this message is not valid UTF-8 and is skipped, while the next one
    // still arrives.
    peer->sendBinaryMessage(QByteArrayLiteral("\xff\xfe"));
    peer->sendBinaryMessage(QByteArrayLiteral("data"));
    VEL_TRY_COMPARE(r.texts, (QStringList{QStringLiteral("hello"), QStringLiteral("data")}));
    peer->close();
    // Closing the server side ends the client's connection: the reader reports one error and goes
    // away. The second count checks that no further error came after the reader was gone.
    VEL_TRY_COMPARE(r.errors.size(), 1);
    VEL_TRY_VERIFY(reader.isNull());
    QCOMPARE(r.errors.size(), 1);
    delete peer;
}

VEL_TEST_MAIN_CORE(TestRemoteSocketReader)
#include "test_remote_socket_reader.moc"
