#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace Remote::Protocol {

// The nonces of the most recently opened sealed boxes, so that a recorded message cannot
// be played back to its receiver. Bounded: when full, the oldest nonce is forgotten.
//
// A memory may be backed by a file, so that a box opened before the application
// restarted is still refused after it. The file holds a fixed number of nonce slots used
// as a ring, is created owner-only and is written as each nonce is remembered, before
// the message is acted on. A memory whose file fails keeps working from memory alone.
// Shared by the sealers that use it; safe to use from any thread.
class RemoteReplayMemory
{
public:
    using Nonce = std::array<unsigned char, 12>;

    // Enough for years of typing on one pairing: a companion sends a message per
    // keystroke burst, rarely more than a few thousand a day.
    static constexpr qsizetype defaultCapacity = 1'000'000;

    explicit RemoteReplayMemory(qsizetype capacity = defaultCapacity);
    ~RemoteReplayMemory();
    RemoteReplayMemory(const RemoteReplayMemory &) = delete;
    RemoteReplayMemory &operator=(const RemoteReplayMemory &) = delete;

    // A memory backed by the file at `path`, loaded from it when it holds earlier nonces.
    // The file is created with mode 0600, or tightened to it. When it cannot be used as an
    // owner-only regular file of this user, the memory works without it (isPersistent()
    // says so).
    static std::shared_ptr<RemoteReplayMemory> withFile(const QString &path,
                                                        qsizetype capacity = defaultCapacity);

    // Records the nonce; false when it was already there.
    bool insertIfNew(const Nonce &nonce);

    qsizetype size() const;
    qsizetype capacity() const { return m_capacity; }
    // False once writing to the backing file failed, or when there is none.
    bool isPersistent() const;

private:
    bool contains(const Nonce &nonce) const;
    void indexInsert(quint32 position);
    void indexErase(quint32 position);
    void growIndexIfNeeded();
    void rebuildIndex(size_t minimumSize);
    void writeSlot(quint32 position);
    bool attach(const QString &path);
    bool load();

    const qsizetype m_capacity;
    mutable std::mutex m_mutex;
    // The nonces in the order of the file's slots; `m_next` is where the next one goes.
    std::vector<Nonce> m_ring;
    quint32 m_next = 0;
    // Open addressing over ring positions plus one (0 is an empty slot).
    std::vector<quint32> m_index;
    int m_fd = -1;
};

} // namespace Remote::Protocol
