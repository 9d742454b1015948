/*
 * Remembers a bounded ring of twelve-byte nonces, so a nonce is refused while it is still
 * remembered, and can mirror them in a store. m_ring holds the nonces by slot and m_next names the
 * slot for the next one; once the ring is full, the oldest slot is overwritten. m_index is an
 * open-addressed hash table over ring positions that serves lookups. withStore loads an earlier
 * run's slots. insertIfNew records new nonces and queues their slots for writeWaiting, which
 * writes them and then the next position. Any store failure drops the memory to in-memory only.
 * m_mutex guards the ring and index; m_writeMutex guards the writes.
 */
#include "remote_protocol/remote_replay_memory.h"

#include "core/logging.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace Remote::Protocol {

namespace {

// The store starts with a magic text, the slot count it was made for and the slot the
// next nonce goes to, then holds the nonces slot after slot.
constexpr char magic[8] = {'V', 'E', 'L', 'N', 'O', 'N', 'C', '1'};
constexpr qint64 headerBytes = 16;
// The next position follows the magic (8 bytes) and the capacity (4 bytes).
constexpr qint64 nextFieldOffset = 12;
// Each slot holds one nonce: slot k starts at 16 + 12k, so slot 3 is at byte 52.
constexpr qint64 slotBytes = 12;

void putU32(unsigned char *out, quint32 value)
{
    // The field is written little-endian whatever the processor, so the file reads the same on any
    // machine.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

quint32 getU32(const unsigned char *in)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(in[i]) << (8 * i);
    return value;
}

// Nonces are random, so their first eight bytes spread well once mixed.
size_t hashOf(const RemoteReplayMemory::Nonce &nonce)
{
    quint64 h = 0;
    std::memcpy(&h, nonce.data(), sizeof h);
    // The shift keeps the high bits of the product, which callers then mask down to the table
    // size.
    return size_t((h * 0x9E3779B97F4A7C15ull) >> 17);
}

} // namespace

RemoteReplayMemory::RemoteReplayMemory(qsizetype capacity)
    : m_capacity(std::clamp<qsizetype>(capacity, 1, std::numeric_limits<qint32>::max()))
{
    // 1024 is a power of two, as is every later size, because lookups mask the hash with size - 1.
    m_index.assign(1024, 0);
}

RemoteReplayMemory::~RemoteReplayMemory() = default;

std::shared_ptr<RemoteReplayMemory>
RemoteReplayMemory::withStore(std::unique_ptr<RemoteReplayStore> store, const QString &name,
                              qsizetype capacity)
{
    auto memory = std::make_shared<RemoteReplayMemory>(capacity);
    memory->m_store = std::move(store);
    // Either failure leaves an in-memory object that remembers nothing, and the caller still gets
    // it back.
    if (!memory->m_store || !memory->load()) {
        memory->m_store.reset();
        memory->m_ring.clear();
        memory->m_next = 0;
        memory->rebuildIndex(1024);
        qCWarning(lcRemote) << "cannot keep opened messages in" << name
                            << "- replays are refused only until the application quits";
    }
    return memory;
}

// Reads what an earlier run remembered. A store made for another size, or not made by
// us, starts over; a slot cut short by a crash is dropped.
bool RemoteReplayMemory::load()
{
    const qint64 stored = m_store->size();
    if (stored < 0)
        return false;
    unsigned char header[headerBytes] = {};
    const bool known = stored >= headerBytes && m_store->readAt(0, header, headerBytes) &&
                       std::memcmp(header, magic, sizeof magic) == 0 &&
                       getU32(header + 8) == quint32(m_capacity);
    if (!known) {
        std::memcpy(header, magic, sizeof magic);
        putU32(header + 8, quint32(m_capacity));
        putU32(header + nextFieldOffset, 0);
        // A foreign or mismatched store is truncated and given a fresh header; success here still
        // means an empty memory.
        return m_store->resize(0) && m_store->writeAt(0, header, headerBytes);
    }
    // Example: 83 stored bytes give (83 - 16) / 12 = 5 slots, and the 7 trailing bytes of a torn
    // slot are cut off by the resize below.
    const qint64 slots = qMin<qint64>((stored - headerBytes) / slotBytes, m_capacity);
    m_ring.resize(size_t(slots));
    // The read goes straight into the vector, which matches the file because a Nonce is twelve
    // unsigned chars, the same as slotBytes.
    if (slots > 0 && !m_store->readAt(headerBytes, m_ring.data(), slots * slotBytes))
        return false;
    const quint32 next = getU32(header + nextFieldOffset);
    // A ring that is not full keeps appending after its last slot. A full one resumes at the
    // stored position, where the oldest nonce sits, or at 0 when that field is out of range.
    m_next = slots < m_capacity ? quint32(slots) : (next < m_capacity ? next : 0);
    rebuildIndex(1024);
    return m_store->resize(headerBytes + slots * slotBytes);
}

bool RemoteReplayMemory::insertIfNew(const Nonce &nonce)
{
    {
        std::lock_guard lock(m_mutex);
        if (contains(nonce))
            return false;
        // While the ring is filling, m_next equals its size and the nonce is appended. Once the
        // ring is full, m_next points at the oldest slot, whose index entry must be erased before
        // the slot is overwritten.
        const quint32 position = m_next;
        if (position == m_ring.size()) {
            m_ring.push_back(nonce);
            growIndexIfNeeded();
        } else {
            indexErase(position);
            m_ring[position] = nonce;
        }
        indexInsert(position);
        // With capacity 3 the positions run 0, 1, 2, 0, and so on, so the fourth nonce replaces
        // the first.
        m_next = quint32((qsizetype(position) + 1) % m_capacity);
        if (!m_store)
            return true;
        m_waiting.push_back(position);
        // In writeWhenAsked mode the positions pile up until the caller runs writeWaiting.
        // Otherwise the write happens at once, but outside m_mutex, so lookups on other threads do
        // not wait on file I/O.
        if (m_writeWhenAsked)
            return true;
    }
    writeWaiting();
    return true;
}

void RemoteReplayMemory::writeWhenAsked()
{
    std::lock_guard lock(m_mutex);
    m_writeWhenAsked = true;
}

bool RemoteReplayMemory::writeWaiting()
{
    // m_writeMutex keeps two writers from interleaving, so slots reach the store in the order they
    // were taken from m_waiting.
    std::lock_guard writing(m_writeMutex);
    std::vector<std::pair<quint32, Nonce>> slots;
    unsigned char next[4];
    RemoteReplayStore *store = nullptr;
    {
        std::lock_guard lock(m_mutex);
        store = m_store.get();
        if (!store)
            return false;
        slots.reserve(m_waiting.size());
        for (const quint32 position : m_waiting)
            slots.emplace_back(position, m_ring[position]);
        m_waiting.clear();
        // Slot contents and the next position are copied under the lock, so the writes below work
        // from one consistent snapshot.
        putU32(next, m_next);
    }
    if (slots.empty())
        return true;
    bool written = true;
    for (const auto &[position, nonce] : slots) {
        written =
            store->writeAt(headerBytes + qint64(position) * slotBytes, nonce.data(), slotBytes);
        if (!written)
            break;
    }
    // The next field is written only after every slot has been written.
    if (written && store->writeAt(nextFieldOffset, next, sizeof next))
        return true;
    qCWarning(lcRemote) << "cannot write the memory of opened messages; it lasts only until the "
                           "application quits";
    std::lock_guard lock(m_mutex);
    // After any failed write the store is dropped: later inserts stay in memory only, and
    // writeWaiting returns false.
    m_store.reset();
    m_waiting.clear();
    return false;
}

qsizetype RemoteReplayMemory::size() const
{
    std::lock_guard lock(m_mutex);
    return qsizetype(m_ring.size());
}

bool RemoteReplayMemory::isPersistent() const
{
    std::lock_guard lock(m_mutex);
    return m_store != nullptr;
}

bool RemoteReplayMemory::contains(const Nonce &nonce) const
{
    const size_t mask = m_index.size() - 1;
    // Entries hold position + 1 so that 0 can mean empty. Probing stops at an empty entry, which
    // exists because the table is kept at most half full.
    for (size_t i = hashOf(nonce) & mask; m_index[i] != 0; i = (i + 1) & mask) {
        if (m_ring[m_index[i] - 1] == nonce)
            return true;
    }
    return false;
}

void RemoteReplayMemory::indexInsert(quint32 position)
{
    const size_t mask = m_index.size() - 1;
    size_t i = hashOf(m_ring[position]) & mask;
    while (m_index[i] != 0)
        i = (i + 1) & mask;
    m_index[i] = position + 1;
}

// Linear probing with backward-shift deletion: the entries after the hole move up when
// their home slot allows it, so no probe chain is ever cut.
void RemoteReplayMemory::indexErase(quint32 position)
{
    const size_t mask = m_index.size() - 1;
    size_t hole = hashOf(m_ring[position]) & mask;
    // A position that was never indexed, such as the second copy of a duplicated nonce, is not
    // found, and nothing is erased.
    while (m_index[hole] != position + 1) {
        if (m_index[hole] == 0)
            return;
        hole = (hole + 1) & mask;
    }
    for (size_t j = (hole + 1) & mask; m_index[j] != 0; j = (j + 1) & mask) {
        const size_t home = hashOf(m_ring[m_index[j] - 1]) & mask;
        // Example with 8 entries, hole 6 and j 1 after wrapping: an entry whose home is 5 may move
        // up to 6. One whose home is 7 may not, because 7 lies between the hole and j, and a
        // lookup starting at 7 would never reach 6.
        const bool canMove = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (canMove) {
            m_index[hole] = m_index[j];
            hole = j;
        }
    }
    m_index[hole] = 0;
}

// Keeps the table at most half full.
void RemoteReplayMemory::growIndexIfNeeded()
{
    // With 1024 entries, the 513th nonce doubles the table to 2048.
    if (m_ring.size() * 2 <= m_index.size())
        return;
    rebuildIndex(m_index.size() * 2);
}

void RemoteReplayMemory::rebuildIndex(size_t minimumSize)
{
    size_t size = minimumSize;
    // Example: 3000 loaded nonces with a minimum of 1024 give 8192, the first doubling not below
    // 6000.
    while (m_ring.size() * 2 > size)
        size *= 2;
    m_index.assign(size, 0);
    // A nonce that a damaged file holds twice is indexed once.
    for (quint32 i = 0; i < quint32(m_ring.size()); ++i) {
        if (!contains(m_ring[i]))
            indexInsert(i);
    }
}

} // namespace Remote::Protocol
