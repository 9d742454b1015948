#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Platform {

// Reads a pseudo-terminal's output on a thread of its own, so that the kernel's copying
// and the waits for a busy program never hold up the thread that shows the output. The
// owner takes what was read in pieces of bounded size (take()), one piece per turn of
// its event loop, so that its painting and typing go on between pieces. At most
// `bufferLimit` bytes wait to be taken; past that the thread stops reading and the
// program writing waits, as it would for a slow terminal.
//
// `wake` is called on the reader's thread when there is something to take (or the end
// was reached) and the owner was not already told; the owner answers with take(), on
// its own thread. Owned by the pseudo-terminal whose descriptor it reads; stop() (or
// the destructor) ends the thread before that descriptor is closed.
class PtyOutputReader
{
public:
    static constexpr qsizetype bufferLimit = 1024 * 1024;

    PtyOutputReader(int descriptor, std::function<void()> wake);
    ~PtyOutputReader();
    PtyOutputReader(const PtyOutputReader &) = delete;
    PtyOutputReader &operator=(const PtyOutputReader &) = delete;

    struct Piece
    {
        QByteArray bytes;
        // More is waiting: the owner takes it on a later turn (it is not woken for it).
        bool more = false;
        // The terminal hung up and everything before that was taken.
        bool ended = false;
    };
    // What was read, in order: whole reads up to `limit` bytes (at least one read).
    Piece take(qsizetype limit);
    // Ends the thread; what it read and nobody took is kept for take().
    void stop();

private:
    void run();
    bool waitForRoom();
    void store(const char *data, qsizetype size, bool ended);

    const int m_descriptor;
    int m_stopSignal = -1;
    std::function<void()> m_wake;
    std::mutex m_mutex;
    std::condition_variable m_roomMade;
    std::deque<QByteArray> m_pieces;
    qsizetype m_buffered = 0;
    bool m_ended = false;
    bool m_ownerTold = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace Platform
