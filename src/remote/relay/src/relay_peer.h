#pragma once

#include "relay_frames.h"
#include "websocket_codec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <initializer_list>

namespace Remote::Relay {

// One peer's TCP connection speaking WebSocket as the server: it reads the handshake and
// frames straight from the non-blocking socket, hands each whole text message on, answers
// pings and closes, and writes frames with one system call, keeping only what the kernel
// did not take. An idle peer holds no buffer at all. The relay server owns it.
class RelayPeer
{
public:
    enum class State
    {
        Handshake,
        Open,
        Closing // a close frame went out; only the peer's answer is awaited
    };

    // What the server hears from the peer while it reads.
    class Listener
    {
    public:
        virtual void upgraded(RelayPeer &peer, const WebSocket::Handshake &handshake) = 0;
        // `scan` tells what is known of the text already (see TextScan).
        virtual void textReceived(RelayPeer &peer, QByteArrayView text,
                                  const WebSocket::TextScan &scan) = 0;

    protected:
        ~Listener() = default;
    };

    // How a read ended: the peer may go on, or the connection is over and why.
    struct ReadOutcome
    {
        bool over = false;
        QString why; // the peer's fault, for the log; empty when the connection just ended
    };

    explicit RelayPeer(int descriptor);
    ~RelayPeer();
    RelayPeer(const RelayPeer &) = delete;
    RelayPeer &operator=(const RelayPeer &) = delete;

    int descriptor() const { return m_fd; }
    State state() const { return m_state; }
    // A message longer than this, in one frame or several, ends the connection. It is
    // known from the frame's header, before its bytes are held.
    void setMessageLimit(qint64 maxMessageBytes) { m_maxMessage = maxMessageBytes; }

    // Reads what the socket holds (a bounded amount, so that other peers get their turn).
    // A paused peer is not read on; a read paused while it runs ends after the chunk in
    // hand, and a paused peer whose connection failed is read a chunk at a time to its end.
    ReadOutcome readAvailable(Listener &listener);
    void pauseReading(bool paused) { m_readPaused = paused; }
    bool isReadPaused() const { return m_readPaused; }
    // Bytes of unfinished frames and messages held for the peer.
    qint64 arrivingBytes() const { return m_in.capacity() + m_message.capacity(); }

    // Sends one frame; false when the connection is broken.
    bool sendText(const TextPieces &text);
    bool sendFrame(WebSocket::Opcode opcode, QByteArrayView payload);
    // Writes what waits; false when the connection is broken.
    bool flush();
    qint64 queuedBytes() const { return m_queued; }
    // Every byte the kernel has taken for the peer so far.
    qint64 sentBytes() const { return m_sent; }
    bool hasQueued() const { return m_queued > 0; }

    // Sends a close frame and waits for the peer's answer.
    void close(WebSocket::CloseCode code, QByteArrayView reason);

private:
    enum class Step
    {
        Continue,
        NeedMore,
        Over
    };

    qsizetype receive(char *to, qsizetype size, ReadOutcome &outcome);
    bool readFrameRest(Listener &listener, ReadOutcome &outcome);
    bool readChunkOf(Listener &listener, ReadOutcome &outcome);
    qsizetype consume(char *data, qsizetype size, Listener &listener, ReadOutcome &outcome);
    Step handshake(QByteArrayView data, qsizetype &used, Listener &listener, ReadOutcome &outcome);
    Step frame(char *data, qsizetype size, qsizetype &used, Listener &listener,
               ReadOutcome &outcome);
    Step control(const WebSocket::FrameHeader &header, QByteArrayView payload,
                 ReadOutcome &outcome);
    Step data(const WebSocket::FrameHeader &header, QByteArrayView payload,
              WebSocket::TextScan scan, Listener &listener, ReadOutcome &outcome);
    Step fail(WebSocket::CloseCode code, const QString &why, ReadOutcome &outcome);
    bool write(std::initializer_list<QByteArrayView> pieces);
    void enqueue(std::initializer_list<QByteArrayView> pieces, qsizetype skip);

    int m_fd = -1;
    State m_state = State::Handshake;
    bool m_broken = false;
    bool m_inMessage = false;
    bool m_readPaused = false;
    WebSocket::Opcode m_messageOpcode = WebSocket::Opcode::Text;
    qint64 m_maxMessage = 1024 * 1024;
    QByteArray m_in;                   // bytes of a frame (or the handshake) not yet whole
    qsizetype m_frameBytes = 0;        // the whole size of the frame begun in m_in, once known
    QByteArray m_message;              // the frames so far of a message in several frames
    WebSocket::TextScan m_messageScan; // what the scans of those frames found
    QList<QByteArray> m_out;           // empty, and unallocated, while the kernel keeps up
    qsizetype m_outOffset = 0;         // of the first queued piece, already written
    qint64 m_queued = 0;
    qint64 m_sent = 0;
};

} // namespace Remote::Relay
