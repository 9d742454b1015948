#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace Remote::Protocol {

// Where a replay memory keeps its nonces across restarts: a byte store read and written
// in place, such as an owner-only file. Each call moves the whole range or fails.
class RemoteReplayStore
{
public:
    virtual ~RemoteReplayStore() = default;
    // The stored length in bytes, or -1 when it cannot be read.
    virtual qint64 size() const = 0;
    virtual bool readAt(qint64 offset, void *data, qint64 size) const = 0;
    virtual bool writeAt(qint64 offset, const void *data, qint64 size) = 0;
    // Cuts the store to, or extends it with zero bytes to, `size`.
    virtual bool resize(qint64 size) = 0;
};

// The nonces of the most recently opened sealed boxes, so that a recorded message cannot
// be played back to its receiver. Bounded: when full, the oldest nonce is forgotten.
//
// A memory may be backed by a store, so that a box opened before the application
// restarted is still refused after it. The store holds a fixed number of nonce slots
// used as a ring and is written as each nonce is remembered, before the message is acted
// on; or, for a receiver that must not wait on the store's disk, only when it asks
// (writeWhenAsked), so that it acts on the message once its nonce is written. A memory
// whose store fails keeps working from memory alone.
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

    // A memory backed by the store, loaded from it when it holds earlier nonces. Without a
    // store, or when it cannot be read or started, the memory works without it
    // (isPersistent() says so). `name` only says in the log which store failed.
    static std::shared_ptr<RemoteReplayMemory> withStore(std::unique_ptr<RemoteReplayStore> store,
                                                         const QString &name,
                                                         qsizetype capacity = defaultCapacity);

    // Records the nonce; false when it was already there. A nonce recorded is refused
    // from then on, whether or not it is written yet.
    bool insertIfNew(const Nonce &nonce);

    // From now on insertIfNew() leaves the store alone, and writeWaiting() writes.
    void writeWhenAsked();
    // Writes every nonce recorded before this call and not written yet; they are on the
    // store when it returns, whichever call wrote them. True when the memory is still
    // backed by its store (false without one, or once writing failed).
    bool writeWaiting();

    qsizetype size() const;
    qsizetype capacity() const { return m_capacity; }
    // False once writing to the backing store failed, or when there is none.
    bool isPersistent() const;

private:
    bool contains(const Nonce &nonce) const;
    void indexInsert(quint32 position);
    void indexErase(quint32 position);
    void growIndexIfNeeded();
    void rebuildIndex(size_t minimumSize);
    bool load();

    const qsizetype m_capacity;
    mutable std::mutex m_mutex;
    // The nonces in the order of the store's slots; `m_next` is where the next one goes.
    std::vector<Nonce> m_ring;
    quint32 m_next = 0;
    // Open addressing over ring positions plus one (0 is an empty slot).
    std::vector<quint32> m_index;
    // Ring positions recorded and not yet written, in order.
    std::vector<quint32> m_waiting;
    bool m_writeWhenAsked = false;
    // Held for the whole of a write, so that a writer finding nothing waiting knows that
    // what an earlier one took is written. The store is used only under it and dropped
    // only under both locks.
    std::mutex m_writeMutex;
    std::unique_ptr<RemoteReplayStore> m_store;
};

} // namespace Remote::Protocol
