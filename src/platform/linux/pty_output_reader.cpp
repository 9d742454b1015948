#include "pty_output_reader.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Platform {
namespace {

// A pseudo-terminal hands over at most a few kilobytes a read; pieces are joined up to
// this size, so a quiet terminal's prompt costs no more than its bytes.
constexpr qsizetype pieceSize = 32 * 1024;

} // namespace

PtyOutputReader::PtyOutputReader(int descriptor, std::function<void()> wake)
    : m_descriptor(descriptor), m_stopSignal(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_wake(std::move(wake))
{
    m_thread = std::thread([this] { run(); });
}

PtyOutputReader::~PtyOutputReader()
{
    stop();
    if (m_stopSignal >= 0)
        ::close(m_stopSignal);
}

void PtyOutputReader::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_roomMade.notify_all();
    const std::uint64_t one = 1;
    if (m_stopSignal >= 0)
        (void)!::write(m_stopSignal, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
}

PtyOutputReader::Piece PtyOutputReader::take(qsizetype limit)
{
    Piece piece;
    {
        const std::lock_guard lock(m_mutex);
        while (!m_pieces.empty() &&
               (piece.bytes.isEmpty() || piece.bytes.size() + m_pieces.front().size() <= limit)) {
            if (piece.bytes.isEmpty())
                piece.bytes = std::move(m_pieces.front());
            else
                piece.bytes += m_pieces.front();
            m_pieces.pop_front();
        }
        m_buffered -= piece.bytes.size();
        piece.more = !m_pieces.empty();
        piece.ended = m_ended && m_pieces.empty();
        // While more waits the owner comes back by itself; otherwise the next read wakes it.
        m_ownerTold = piece.more;
    }
    m_roomMade.notify_all();
    return piece;
}

bool PtyOutputReader::waitForRoom()
{
    std::unique_lock lock(m_mutex);
    m_roomMade.wait(lock, [this] { return m_stopping || m_buffered < bufferLimit; });
    return !m_stopping;
}

void PtyOutputReader::store(const char *data, qsizetype size, bool ended)
{
    bool tell = false;
    {
        const std::lock_guard lock(m_mutex);
        if (size > 0) {
            if (!m_pieces.empty() && m_pieces.back().size() + size <= pieceSize)
                m_pieces.back().append(data, size);
            else
                m_pieces.emplace_back(data, size);
            m_buffered += size;
        }
        m_ended = m_ended || ended;
        tell = !m_ownerTold;
        m_ownerTold = true;
    }
    if (tell && m_wake)
        m_wake();
}

void PtyOutputReader::run()
{
    char buffer[pieceSize];
    while (waitForRoom()) {
        pollfd watched[2] = {{m_descriptor, POLLIN, 0}, {m_stopSignal, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[1].revents != 0)
            return;
        const ssize_t count = ::read(m_descriptor, buffer, sizeof buffer);
        if (count > 0) {
            store(buffer, count, false);
            continue;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // End of file or EIO: no process holds the terminal any more.
        store(nullptr, 0, true);
        return;
    }
}

} // namespace Platform
