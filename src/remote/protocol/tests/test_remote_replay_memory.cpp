#include "remote_protocol/remote_crypto.h"
#include "remote_protocol/remote_replay_memory.h"
#include "remote_protocol/remote_sealer.h"

#include "testsupport/test_main.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace Remote::Protocol;
using Nonce = RemoteReplayMemory::Nonce;

namespace {

Nonce nonceOf(quint32 n)
{
    Nonce nonce{};
    // Spread the number over the bytes the index hashes and over the rest.
    for (int i = 0; i < 4; ++i) {
        nonce[size_t(i)] = static_cast<unsigned char>(n >> (8 * i));
        nonce[size_t(8 + i)] = static_cast<unsigned char>(n >> (8 * i));
    }
    return nonce;
}

// Nonces that all land in the same home slot of the index, to walk its probe chains.
Nonce collidingNonce(quint32 n)
{
    Nonce nonce{};
    nonce[8] = static_cast<unsigned char>(n);
    nonce[9] = static_cast<unsigned char>(n >> 8);
    return nonce;
}

// A store in memory that outlives the memories made on it, as a file outlives a run.
class BytesStore : public RemoteReplayStore
{
public:
    explicit BytesStore(std::shared_ptr<QByteArray> bytes,
                        std::shared_ptr<bool> failWrites = std::make_shared<bool>(false))
        : m_bytes(std::move(bytes)), m_failWrites(std::move(failWrites))
    {
    }
    qint64 size() const override { return m_bytes->size(); }
    bool readAt(qint64 offset, void *data, qint64 size) const override
    {
        if (offset + size > m_bytes->size())
            return false;
        std::memcpy(data, m_bytes->constData() + offset, size_t(size));
        return true;
    }
    bool writeAt(qint64 offset, const void *data, qint64 size) override
    {
        if (*m_failWrites)
            return false;
        if (offset + size > m_bytes->size())
            m_bytes->resize(offset + size);
        std::memcpy(m_bytes->data() + offset, data, size_t(size));
        return true;
    }
    bool resize(qint64 size) override
    {
        m_bytes->resize(size, '\0');
        return true;
    }

private:
    std::shared_ptr<QByteArray> m_bytes;
    std::shared_ptr<bool> m_failWrites;
};

// The nonces a store was given, noted as they are written from any thread.
struct WrittenNonces
{
    std::mutex mutex;
    std::set<Nonce> nonces;
    bool holds(const Nonce &nonce)
    {
        std::lock_guard lock(mutex);
        return nonces.contains(nonce);
    }
};

class NotingStore : public BytesStore
{
public:
    NotingStore(std::shared_ptr<QByteArray> bytes, std::shared_ptr<WrittenNonces> written)
        : BytesStore(std::move(bytes)), m_written(std::move(written))
    {
    }
    bool writeAt(qint64 offset, const void *data, qint64 size) override
    {
        std::lock_guard lock(m_written->mutex);
        if (size == sizeof(Nonce)) {
            Nonce nonce;
            std::memcpy(nonce.data(), data, sizeof nonce);
            m_written->nonces.insert(nonce);
        }
        return BytesStore::writeAt(offset, data, size);
    }

private:
    std::shared_ptr<WrittenNonces> m_written;
};

std::shared_ptr<RemoteReplayMemory>
memoryOn(const std::shared_ptr<QByteArray> &bytes,
         qsizetype capacity = RemoteReplayMemory::defaultCapacity)
{
    return RemoteReplayMemory::withStore(std::make_unique<BytesStore>(bytes),
                                         QStringLiteral("test"), capacity);
}

const QString replayToken = QStringLiteral("Zq3vN8xYt2LmP5rK7wB1cD4fG6hJ9sA0");

} // namespace

class TestRemoteReplayMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forgetsOnlyBeyondItsCapacity();
    void probeChainsSurviveEviction();
    void refusesAfterARestart();
    void ringPositionSurvivesARestart();
    void failingStoreKeepsWorkingInMemory();
    void foreignStoreStartsOver();
    void writesWaitUntilAsked();
    void sealerRefusesBeyondTheOldMemorySize();
};

void TestRemoteReplayMemory::forgetsOnlyBeyondItsCapacity()
{
    RemoteReplayMemory memory(1000);
    for (quint32 n = 0; n < 1500; ++n)
        QVERIFY(memory.insertIfNew(nonceOf(n)));
    QCOMPARE(memory.size(), 1000);
    // The last thousand are remembered, the first five hundred forgotten.
    for (quint32 n = 500; n < 1500; ++n)
        QVERIFY2(!memory.insertIfNew(nonceOf(n)), qPrintable(QString::number(n)));
    QVERIFY(memory.insertIfNew(nonceOf(0)));
}

void TestRemoteReplayMemory::probeChainsSurviveEviction()
{
    // Every nonce shares one home slot, so each eviction removes an entry from the middle
    // of a long probe chain; the rest must stay findable.
    RemoteReplayMemory memory(50);
    for (quint32 n = 0; n < 200; ++n)
        QVERIFY(memory.insertIfNew(collidingNonce(n)));
    for (quint32 n = 150; n < 200; ++n)
        QVERIFY(!memory.insertIfNew(collidingNonce(n)));
    QVERIFY(memory.insertIfNew(collidingNonce(10)));
}

void TestRemoteReplayMemory::refusesAfterARestart()
{
    const auto bytes = std::make_shared<QByteArray>();
    {
        const auto memory = memoryOn(bytes);
        QVERIFY(memory->isPersistent());
        for (quint32 n = 0; n < 100; ++n)
            QVERIFY(memory->insertIfNew(nonceOf(n)));
    }
    const auto again = memoryOn(bytes);
    QCOMPARE(again->size(), 100);
    QVERIFY(!again->insertIfNew(nonceOf(0)));
    QVERIFY(!again->insertIfNew(nonceOf(99)));
    QVERIFY(again->insertIfNew(nonceOf(100)));
}

void TestRemoteReplayMemory::ringPositionSurvivesARestart()
{
    const auto bytes = std::make_shared<QByteArray>();
    {
        const auto memory = memoryOn(bytes, 8);
        for (quint32 n = 0; n < 12; ++n)
            QVERIFY(memory->insertIfNew(nonceOf(n)));
    }
    QCOMPARE(bytes->size(), 16 + 8 * 12);
    const auto again = memoryOn(bytes, 8);
    // One new nonce pushes out the oldest kept one (4), and only that one.
    QVERIFY(again->insertIfNew(nonceOf(50)));
    for (quint32 n = 5; n < 12; ++n)
        QVERIFY(!again->insertIfNew(nonceOf(n)));
    QVERIFY(again->insertIfNew(nonceOf(4)));
}

void TestRemoteReplayMemory::failingStoreKeepsWorkingInMemory()
{
    const auto bytes = std::make_shared<QByteArray>();
    const auto unreadable = RemoteReplayMemory::withStore(nullptr, QStringLiteral("none"));
    const auto failing = std::make_shared<bool>(true);
    const auto unwritable = RemoteReplayMemory::withStore(
        std::make_unique<BytesStore>(bytes, failing), QStringLiteral("full"));
    for (const auto &memory : {unreadable, unwritable}) {
        QVERIFY(!memory->isPersistent());
        QVERIFY(memory->insertIfNew(nonceOf(1)));
        QVERIFY(!memory->insertIfNew(nonceOf(1)));
    }
    QVERIFY(bytes->isEmpty());

    // A store that fails later is let go; the memory goes on refusing from memory.
    *failing = false;
    const auto later = RemoteReplayMemory::withStore(std::make_unique<BytesStore>(bytes, failing),
                                                     QStringLiteral("later"));
    QVERIFY(later->insertIfNew(nonceOf(2)));
    QVERIFY(later->isPersistent());
    *failing = true;
    QVERIFY(later->insertIfNew(nonceOf(3)));
    QVERIFY(!later->isPersistent());
    QVERIFY(!later->insertIfNew(nonceOf(2)));
    QVERIFY(!later->insertIfNew(nonceOf(3)));
}

void TestRemoteReplayMemory::foreignStoreStartsOver()
{
    const auto bytes = std::make_shared<QByteArray>(1000, 'x');
    const auto memory = memoryOn(bytes);
    QVERIFY(memory->isPersistent());
    QCOMPARE(memory->size(), 0);
    QVERIFY(memory->insertIfNew(nonceOf(1)));
    QCOMPARE(bytes->size(), 16 + 12);
}

// A receiver that writes on another thread: nothing reaches the store until it asks, a
// nonce recorded is refused at once, and every ask returns only once all recorded before
// it is written, whichever of several writers at the same time took it.
void TestRemoteReplayMemory::writesWaitUntilAsked()
{
    const auto bytes = std::make_shared<QByteArray>();
    const auto memory = memoryOn(bytes);
    memory->writeWhenAsked();
    const QByteArray empty = *bytes;
    QVERIFY(memory->insertIfNew(nonceOf(1)));
    QVERIFY(!memory->insertIfNew(nonceOf(1)));
    QCOMPARE(*bytes, empty);
    QVERIFY(memoryOn(std::make_shared<QByteArray>(*bytes))->insertIfNew(nonceOf(1)));
    QVERIFY(memory->writeWaiting());
    QVERIFY(!memoryOn(std::make_shared<QByteArray>(*bytes))->insertIfNew(nonceOf(1)));

    // Four receivers at once on a store that notes each nonce written to it.
    const auto written = std::make_shared<WrittenNonces>();
    const auto shared = RemoteReplayMemory::withStore(std::make_unique<NotingStore>(bytes, written),
                                                      QStringLiteral("shared"));
    shared->writeWhenAsked();
    constexpr quint32 perThread = 500;
    std::vector<std::thread> threads;
    std::atomic<int> unwritten{0};
    for (quint32 t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (quint32 n = 0; n < perThread; ++n) {
                const Nonce own = nonceOf(100 + t * perThread + n);
                (void)shared->insertIfNew(own);
                if (!shared->writeWaiting() || !written->holds(own))
                    ++unwritten;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(unwritten.load(), 0);
    QVERIFY(shared->isPersistent());
    const auto again = memoryOn(bytes);
    QVERIFY(!again->insertIfNew(nonceOf(1)));
    for (quint32 n = 100; n < 100 + 4 * perThread; ++n)
        QVERIFY2(!again->insertIfNew(nonceOf(n)), qPrintable(QString::number(n)));

    // A write that fails lets the store go; recorded nonces are still refused.
    const auto failing = std::make_shared<bool>(false);
    const auto later = RemoteReplayMemory::withStore(std::make_unique<BytesStore>(bytes, failing),
                                                     QStringLiteral("later"));
    later->writeWhenAsked();
    QVERIFY(later->insertIfNew(nonceOf(90'000)));
    *failing = true;
    QVERIFY(!later->writeWaiting());
    QVERIFY(!later->isPersistent());
    QVERIFY(!later->insertIfNew(nonceOf(90'000)));
    QVERIFY(later->insertIfNew(nonceOf(90'001)));
    QVERIFY(!later->writeWaiting());
}

void TestRemoteReplayMemory::sealerRefusesBeyondTheOldMemorySize()
{
    // A memory that forgot after 65,536 boxes let the first message be played again.
    const RemoteSealer sender(replayToken);
    const RemoteSealer receiver(replayToken);
    const QByteArray first = sender.sealUtf8("first");
    QVERIFY(receiver.openUtf8(first));
    for (int i = 0; i < 70'000; ++i)
        QVERIFY(receiver.openUtf8(sender.sealUtf8("x")));
    QVERIFY(!receiver.openUtf8(first));

    // A new sealer on the same store, as after a restart, refuses it as well.
    const auto bytes = std::make_shared<QByteArray>();
    const QByteArray box = sender.sealUtf8("input");
    QVERIFY(RemoteSealer(replayToken, memoryOn(bytes)).openUtf8(box));
    QVERIFY(!RemoteSealer(replayToken, memoryOn(bytes)).openUtf8(box));
}

VEL_TEST_MAIN_CORE(TestRemoteReplayMemory)
#include "test_remote_replay_memory.moc"
