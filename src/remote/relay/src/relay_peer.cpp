#include "relay_peer.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Remote::Relay {

using namespace WebSocket;

namespace {

// Reads go through one buffer shared by all peers (the relay runs on one thread), so a
// peer keeps bytes of its own only while a frame is incomplete. Four reads of this size
// at most per turn keep one busy peer from starving the others.
constexpr qsizetype readChunk = 256 * 1024;
constexpr int readsPerTurn = 4;
char s_readBuffer[readChunk];

// Sends what the kernel takes of the parts: the bytes written, 0 when the socket is full,
// or -1 when the connection is broken.
ssize_t sendParts(int fd, iovec *parts, size_t count)
{
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    for (;;) {
        const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent >= 0)
            return sent;
        if (errno != EINTR)
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

} // namespace

RelayPeer::RelayPeer(int descriptor) : m_fd(descriptor) {}

RelayPeer::~RelayPeer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

RelayPeer::ReadOutcome RelayPeer::readAvailable(Listener &listener)
{
    ReadOutcome outcome;
    for (int turn = 0; turn < readsPerTurn && !outcome.over; ++turn) {
        const bool drained = m_frameBytes > m_in.size() ? readFrameRest(listener, outcome)
                                                        : readChunkOf(listener, outcome);
        if (drained || m_readPaused)
            break;
    }
    return outcome;
}

// Receives into `to`: the bytes got, 0 once the socket holds nothing more (`over` set
// when the connection ended).
qsizetype RelayPeer::receive(char *to, qsizetype size, ReadOutcome &outcome)
{
    for (;;) {
        const ssize_t got = ::recv(m_fd, to, size_t(size), 0);
        if (got > 0)
            return got;
        if (got < 0 && errno == EINTR)
            continue;
        // A reset or another failure of the connection is a departure like any other,
        // not worth a log line.
        outcome.over = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        return 0;
    }
}

// The rest of a frame whose size is known goes straight into the buffer that holds its
// start. Answers whether the socket is drained.
bool RelayPeer::readFrameRest(Listener &listener, ReadOutcome &outcome)
{
    const qsizetype held = m_in.size();
    const qsizetype wanted = m_frameBytes - held;
    m_in.resize(m_frameBytes);
    const qsizetype got = receive(m_in.data() + held, wanted, outcome);
    m_in.resize(held + got);
    if (got < wanted)
        return true;
    m_frameBytes = 0;
    const qsizetype used = consume(m_in.data(), m_in.size(), listener, outcome);
    Q_ASSERT(outcome.over || used == m_in.size());
    m_in = QByteArray();
    return false;
}

// A chunk into the buffer all peers share, after the few bytes of a frame header or
// handshake not yet whole; whole frames are handled where they lie and only the start of
// an unfinished one is kept. Answers whether the socket is drained.
bool RelayPeer::readChunkOf(Listener &listener, ReadOutcome &outcome)
{
    const qsizetype held = m_in.size();
    Q_ASSERT(held < readChunk / 2);
    if (held > 0)
        std::memcpy(s_readBuffer, m_in.constData(), size_t(held));
    const qsizetype got = receive(s_readBuffer + held, readChunk - held, outcome);
    if (got == 0)
        return true;
    m_in = QByteArray();
    m_frameBytes = 0;
    const qsizetype size = held + got;
    const qsizetype used = consume(s_readBuffer, size, listener, outcome);
    if (!outcome.over && used < size) {
        // A large frame arrives in many reads; its whole size is known from its header,
        // so it is held in one allocation.
        m_in.reserve(std::max(m_frameBytes, size - used));
        m_in.append(s_readBuffer + used, size - used);
    }
    return got < readChunk - held;
}

qsizetype RelayPeer::consume(char *data, qsizetype size, Listener &listener, ReadOutcome &outcome)
{
    qsizetype position = 0;
    while (position < size) {
        qsizetype used = 0;
        const Step step = m_state == State::Handshake
                              ? handshake(QByteArrayView(data + position, size - position), used,
                                          listener, outcome)
                              : frame(data + position, size - position, used, listener, outcome);
        position += used;
        if (step != Step::Continue)
            break;
    }
    return position;
}

RelayPeer::Step RelayPeer::handshake(QByteArrayView data, qsizetype &used, Listener &listener,
                                     ReadOutcome &outcome)
{
    Handshake request;
    const HandshakeStatus status = readHandshake(data, request, used);
    if (status == HandshakeStatus::Incomplete)
        return Step::NeedMore;
    if (status != HandshakeStatus::Complete) {
        write({refusalResponse(status)});
        outcome.over = true;
        outcome.why = status == HandshakeStatus::TooLarge
                          ? QStringLiteral("request too large")
                          : QStringLiteral("not a WebSocket request");
        return Step::Over;
    }
    if (!write({acceptResponse(request.key)})) {
        outcome.over = true;
        outcome.why = QStringLiteral("the handshake could not be answered");
        return Step::Over;
    }
    m_state = State::Open;
    listener.upgraded(*this, request);
    return Step::Continue;
}

RelayPeer::Step RelayPeer::frame(char *data, qsizetype size, qsizetype &used, Listener &listener,
                                 ReadOutcome &outcome)
{
    FrameHeader header;
    switch (readFrameHeader(QByteArrayView(data, size), header)) {
    case HeaderStatus::Incomplete:
        return Step::NeedMore;
    case HeaderStatus::Invalid:
        return fail(CloseCode::ProtocolError, QStringLiteral("it broke the WebSocket framing"),
                    outcome);
    case HeaderStatus::Complete:
        break;
    }
    if (!header.masked)
        return fail(CloseCode::ProtocolError, QStringLiteral("it sent an unmasked frame"), outcome);
    // Control frames carry at most 125 bytes (the header reader checks), so only data
    // frames count against the message limit, together with the message's earlier frames.
    if (!header.isControl() && header.length > quint64(m_maxMessage - m_message.size()))
        return fail(CloseCode::TooBig,
                    QStringLiteral("it sent a message over %1 bytes").arg(m_maxMessage), outcome);
    const auto length = qsizetype(header.length);
    if (size - header.size < length) {
        m_frameBytes = header.size + length;
        return Step::NeedMore;
    }
    char *payload = data + header.size;
    // A message's frames are unmasked and scanned in one pass, so that the checks of its
    // text need not read it again.
    TextScan scan;
    if (header.isControl())
        applyMask(payload, length, header.mask);
    else
        scan = unmaskAndScan(payload, length, header.mask);
    used = header.size + length;
    const QByteArrayView bytes(payload, length);
    return header.isControl() ? control(header, bytes, outcome)
                              : this->data(header, bytes, scan, listener, outcome);
}

RelayPeer::Step RelayPeer::control(const FrameHeader &header, QByteArrayView payload,
                                   ReadOutcome &outcome)
{
    switch (header.opcode) {
    case Opcode::Ping:
        if (m_state == State::Open)
            sendFrame(Opcode::Pong, payload);
        return Step::Continue;
    case Opcode::Close:
        // Answer with the peer's own code (a lone byte is no code); the connection ends
        // either way.
        if (m_state == State::Open)
            sendFrame(Opcode::Close, payload.size() >= 2 ? payload.first(2) : QByteArrayView());
        outcome.over = true;
        return Step::Over;
    default:
        return Step::Continue;
    }
}

RelayPeer::Step RelayPeer::data(const FrameHeader &header, QByteArrayView payload, TextScan scan,
                                Listener &listener, ReadOutcome &outcome)
{
    if (m_state != State::Open)
        return Step::Continue;
    const bool continuation = header.opcode == Opcode::Continuation;
    if (continuation != m_inMessage)
        return fail(CloseCode::ProtocolError,
                    QStringLiteral("it sent a frame out of its message's order"), outcome);
    if (!continuation)
        m_messageOpcode = header.opcode;
    QByteArray whole;
    if (header.final && !m_inMessage) {
        // The usual case: one frame, read in place.
    } else {
        m_message.append(payload);
        m_messageScan = continuation ? m_messageScan.followedBy(scan) : scan;
        m_inMessage = !header.final;
        if (m_inMessage)
            return Step::Continue;
        whole = std::exchange(m_message, QByteArray());
        payload = whole;
        scan = m_messageScan;
    }
    if (m_messageOpcode != Opcode::Text)
        return Step::Continue; // the protocol has no binary messages
    if (!(scan.known && scan.ascii) && !payload.isValidUtf8())
        return fail(CloseCode::InvalidText, QStringLiteral("it sent a text that is not UTF-8"),
                    outcome);
    listener.textReceived(*this, payload, scan);
    return Step::Continue;
}

RelayPeer::Step RelayPeer::fail(CloseCode code, const QString &why, ReadOutcome &outcome)
{
    close(code, why.toUtf8());
    outcome.over = true;
    outcome.why = why;
    return Step::Over;
}

void RelayPeer::close(CloseCode code, QByteArrayView reason)
{
    if (m_state == State::Closing)
        return;
    m_state = State::Closing;
    sendFrame(Opcode::Close, closePayload(code, reason));
}

bool RelayPeer::sendFrame(Opcode opcode, QByteArrayView payload)
{
    char header[maxHeaderBytes];
    const qsizetype headerSize = writeFrameHeader(header, opcode, quint64(payload.size()));
    return write({QByteArrayView(header, headerSize), payload});
}

bool RelayPeer::sendText(const TextPieces &text)
{
    char header[maxHeaderBytes];
    const qsizetype headerSize = writeFrameHeader(header, Opcode::Text, quint64(text.size()));
    return write({QByteArrayView(header, headerSize), text.head, text.body, text.tail});
}

// Writes the pieces with one system call when nothing waits before them; what the
// kernel does not take is copied into the queue.
bool RelayPeer::write(std::initializer_list<QByteArrayView> pieces)
{
    if (m_broken)
        return false;
    qsizetype written = 0;
    if (m_out.isEmpty()) {
        constexpr size_t maxPieces = 4;
        Q_ASSERT(pieces.size() <= maxPieces);
        iovec parts[maxPieces];
        size_t count = 0;
        for (const QByteArrayView piece : pieces) {
            if (!piece.isEmpty() && count < maxPieces)
                parts[count++] = {const_cast<char *>(piece.data()), size_t(piece.size())};
        }
        const ssize_t sent = sendParts(m_fd, parts, count);
        if (sent < 0) {
            m_broken = true;
            return false;
        }
        written = sent;
        m_sent += sent;
    }
    enqueue(pieces, written);
    return true;
}

// Queues the pieces after their first `skip` bytes as one buffer.
void RelayPeer::enqueue(std::initializer_list<QByteArrayView> pieces, qsizetype skip)
{
    qsizetype total = 0;
    for (const QByteArrayView piece : pieces)
        total += piece.size();
    if (skip >= total)
        return;
    QByteArray rest;
    rest.reserve(total - skip);
    for (const QByteArrayView piece : pieces) {
        if (skip >= piece.size()) {
            skip -= piece.size();
            continue;
        }
        rest.append(piece.sliced(skip));
        skip = 0;
    }
    m_queued += rest.size();
    m_out.append(std::move(rest));
}

bool RelayPeer::flush()
{
    while (!m_out.isEmpty() && !m_broken) {
        constexpr int maxParts = 16;
        iovec parts[maxParts];
        int count = 0;
        for (auto it = m_out.begin(); it != m_out.end() && count < maxParts; ++it, ++count) {
            const qsizetype skip = count == 0 ? m_outOffset : 0;
            parts[count] = {it->data() + skip, size_t(it->size() - skip)};
        }
        const ssize_t sent = sendParts(m_fd, parts, size_t(count));
        if (sent == 0)
            return true;
        if (sent < 0) {
            m_broken = true;
            return false;
        }
        qsizetype left = sent;
        m_queued -= sent;
        m_sent += sent;
        while (left > 0) {
            const qsizetype rest = m_out.front().size() - m_outOffset;
            if (left < rest) {
                m_outOffset += left;
                break;
            }
            left -= rest;
            m_out.removeFirst();
            m_outOffset = 0;
        }
    }
    if (m_out.isEmpty())
        m_out = QList<QByteArray>();
    return !m_broken;
}

} // namespace Remote::Relay
