#pragma once

// A WebSocket client that does as little as the protocol allows, so that the benchmark's
// hosts and clients cost little beside either relay: messages stay bytes (no text
// conversion), a frame that goes out again and again is built and masked once and only
// its changing bytes are masked again, and what arrives is read straight into one buffer.
// Every frame it sends is masked with the same fixed key, which both relays unmask alike.

#include "remote_protocol/remote_limits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace Bench {

class LeanSocket
{
public:
    static constexpr std::array<quint8, 4> mask = {0x3a, 0x91, 0x5c, 0xe7};

    // Called with each whole text message (its payload, valid until the call returns).
    std::function<void(QByteArrayView)> onText;
    std::function<void()> onOpen;
    // Called when the connection ends, by either side.
    std::function<void()> onClose;

    LeanSocket()
    {
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] {
            if (onClose)
                onClose();
        });
        QObject::connect(&m_socket, &QTcpSocket::connected, [this] {
            // As the WebSocket clients do: the tail of a message is not held back waiting
            // for the acknowledgement of its head.
            m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            sendHandshake();
        });
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { readAvailable(); });
    }

    void open(const QUrl &url)
    {
        m_url = url;
        m_socket.connectToHost(url.host(), quint16(url.port()));
    }
    void close() { m_socket.abort(); }

    // XORs `size` bytes with the mask, the byte at `data` standing at `offset` in the
    // payload.
    static void applyMask(char *data, qsizetype size, qsizetype offset = 0)
    {
        std::array<quint8, 8> rotated{};
        for (size_t i = 0; i < rotated.size(); ++i)
            rotated[i] = mask[(size_t(offset) + i) % 4];
        quint64 wide = 0;
        std::memcpy(&wide, rotated.data(), sizeof wide);
        qsizetype i = 0;
        for (; i + 8 <= size; i += 8) {
            quint64 word = 0;
            std::memcpy(&word, data + i, sizeof word);
            word ^= wide;
            std::memcpy(data + i, &word, sizeof word);
        }
        for (; i < size; ++i)
            data[i] = char(quint8(data[i]) ^ rotated[size_t(i % 8)]);
    }

    // Writes into `frames` the payload as a masked text message, split into frames of at
    // most `frameBytes` as the desktop splits its messages on a relay connection, reusing
    // the storage; returns where the payload starts, so that a caller can change bytes at
    // the start of it later (masking them with applyMask at their payload offset).
    static qsizetype
    buildTextFrame(QByteArrayView payload, QByteArray &frames,
                   qsizetype frameBytes = Remote::Protocol::RemoteLimits::relayFrameBytes)
    {
        frames.resize(0);
        frames.reserve(payload.size() + (payload.size() / frameBytes + 1) * 14);
        qsizetype payloadOffset = -1;
        qsizetype done = 0;
        do {
            const qsizetype piece = std::min(frameBytes, payload.size() - done);
            const bool last = done + piece == payload.size();
            frames.append(char((last ? 0x80 : 0x00) | (done == 0 ? 0x1 : 0x0)));
            const auto size = quint64(piece);
            if (size < 126) {
                frames.append(char(0x80 | size));
            } else if (size <= 0xFFFF) {
                frames.append(char(0x80 | 126));
                frames.append(char(size >> 8));
                frames.append(char(size & 0xFF));
            } else {
                frames.append(char(0x80 | 127));
                for (int shift = 56; shift >= 0; shift -= 8)
                    frames.append(char((size >> shift) & 0xFF));
            }
            for (const quint8 byte : mask)
                frames.append(char(byte));
            const qsizetype at = frames.size();
            if (payloadOffset < 0)
                payloadOffset = at;
            frames.append(payload.data() + done, piece);
            applyMask(frames.data() + at, piece);
            done += piece;
        } while (done < payload.size());
        return payloadOffset;
    }

    // Sends a frame built by buildTextFrame.
    void sendFrame(const QByteArray &frame) { m_socket.write(frame); }

    // Sends the payload as one text message, masked into a buffer that is reused.
    void sendText(QByteArrayView payload)
    {
        buildTextFrame(payload, m_out);
        m_socket.write(m_out);
    }

private:
    void sendHandshake()
    {
        QByteArray target = m_url.path(QUrl::FullyEncoded).toUtf8();
        if (m_url.hasQuery())
            target += '?' + m_url.query(QUrl::FullyEncoded).toUtf8();
        const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + m_url.host().toUtf8() +
                                   ':' + QByteArray::number(m_url.port()) +
                                   "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                   "Sec-WebSocket-Version: 13\r\n\r\n";
        m_socket.write(request);
    }

    void readAvailable()
    {
        const qint64 available = m_socket.bytesAvailable();
        if (available <= 0)
            return;
        const qsizetype old = m_in.size();
        m_in.resize(old + qsizetype(available));
        const qint64 got = m_socket.read(m_in.data() + old, available);
        m_in.resize(old + qsizetype(std::max<qint64>(got, 0)));
        if (!m_upgraded) {
            const qsizetype end = m_in.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            if (!m_in.startsWith("HTTP/1.1 101"))
                qFatal("a relay refused the WebSocket handshake: %s", m_in.left(end).constData());
            m_upgraded = true;
            m_consumed = end + 4;
            if (onOpen)
                onOpen();
        }
        readFrames();
    }

    void readFrames()
    {
        for (;;) {
            const char *data = m_in.constData() + m_consumed;
            const qsizetype left = m_in.size() - m_consumed;
            if (left < 2)
                break;
            const auto first = quint8(data[0]);
            const auto second = quint8(data[1]);
            if (second & 0x80)
                qFatal("a relay masked a frame");
            qsizetype header = 2;
            quint64 size = second & 0x7F;
            if (size == 126) {
                if (left < 4)
                    break;
                size = (quint64(quint8(data[2])) << 8) | quint8(data[3]);
                header = 4;
            } else if (size == 127) {
                if (left < 10)
                    break;
                size = 0;
                for (int i = 2; i < 10; ++i)
                    size = (size << 8) | quint8(data[i]);
                header = 10;
            }
            if (quint64(left - header) < size)
                break;
            const QByteArrayView payload(data + header, qsizetype(size));
            m_consumed += header + qsizetype(size);
            frame(first, payload);
        }
        // Keep the unread tail at the front; it is short next to the messages read.
        if (m_consumed == m_in.size()) {
            m_in.resize(0);
        } else if (m_consumed > 0) {
            std::memmove(m_in.data(), m_in.constData() + m_consumed,
                         size_t(m_in.size() - m_consumed));
            m_in.resize(m_in.size() - m_consumed);
        }
        m_consumed = 0;
    }

    void frame(quint8 first, QByteArrayView payload)
    {
        const int opcode = first & 0x0F;
        const bool last = (first & 0x80) != 0;
        if (opcode == 0x9) { // ping: answer with a pong of the same payload
            QByteArray pong;
            buildTextFrame(payload, pong, qMax<qsizetype>(payload.size(), 1));
            pong[0] = char(0x8A);
            m_socket.write(pong);
            return;
        }
        if (opcode >= 0x8)
            return; // close and pong
        if (opcode != 0 || !m_pieces.isEmpty() || !last) {
            m_pieces.append(payload.data(), payload.size());
            if (!last)
                return;
            if (onText)
                onText(m_pieces);
            m_pieces.resize(0);
            return;
        }
        if (onText)
            onText(payload);
    }

    QTcpSocket m_socket;
    QUrl m_url;
    bool m_upgraded = false;
    QByteArray m_in;
    qsizetype m_consumed = 0;
    QByteArray m_pieces; // the frames of a fragmented message so far
    QByteArray m_out;
};

} // namespace Bench
