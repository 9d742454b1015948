#include "remote_protocol/remote_crypto.h"
#include "remote_protocol/remote_replay_memory.h"
#include "remote_protocol/remote_sealer.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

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

int modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

const QString token = QStringLiteral("Zq3vN8xYt2LmP5rK7wB1cD4fG6hJ9sA0");

} // namespace

class TestRemoteReplayMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forgetsOnlyBeyondItsCapacity();
    void probeChainsSurviveEviction();
    void refusesAfterARestart();
    void ringPositionSurvivesARestart();
    void fileIsOwnerOnlyFromTheStart();
    void unusableFileKeepsWorkingInMemory();
    void foreignFileStartsOver();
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
    TestSupport::TempTree tree;
    const QString path = tree.path(QStringLiteral("seen"));
    {
        const auto memory = RemoteReplayMemory::withFile(path);
        QVERIFY(memory->isPersistent());
        for (quint32 n = 0; n < 100; ++n)
            QVERIFY(memory->insertIfNew(nonceOf(n)));
    }
    const auto again = RemoteReplayMemory::withFile(path);
    QCOMPARE(again->size(), 100);
    QVERIFY(!again->insertIfNew(nonceOf(0)));
    QVERIFY(!again->insertIfNew(nonceOf(99)));
    QVERIFY(again->insertIfNew(nonceOf(100)));
}

void TestRemoteReplayMemory::ringPositionSurvivesARestart()
{
    TestSupport::TempTree tree;
    const QString path = tree.path(QStringLiteral("seen"));
    {
        const auto memory = RemoteReplayMemory::withFile(path, 8);
        for (quint32 n = 0; n < 12; ++n)
            QVERIFY(memory->insertIfNew(nonceOf(n)));
    }
    QCOMPARE(QFileInfo(path).size(), 16 + 8 * 12);
    const auto again = RemoteReplayMemory::withFile(path, 8);
    // One new nonce pushes out the oldest kept one (4), and only that one.
    QVERIFY(again->insertIfNew(nonceOf(50)));
    for (quint32 n = 5; n < 12; ++n)
        QVERIFY(!again->insertIfNew(nonceOf(n)));
    QVERIFY(again->insertIfNew(nonceOf(4)));
}

void TestRemoteReplayMemory::fileIsOwnerOnlyFromTheStart()
{
    TestSupport::TempTree tree;
    const mode_t old = ::umask(0);
    const auto fresh = RemoteReplayMemory::withFile(tree.path(QStringLiteral("fresh")));
    ::umask(old);
    QCOMPARE(modeOf(tree.path(QStringLiteral("fresh"))), 0600);

    const QString loose = tree.file(QStringLiteral("loose"));
    QVERIFY(::chmod(QFile::encodeName(loose).constData(), 0644) == 0);
    const auto tightened = RemoteReplayMemory::withFile(loose);
    QVERIFY(tightened->isPersistent());
    QCOMPARE(modeOf(loose), 0600);
}

void TestRemoteReplayMemory::unusableFileKeepsWorkingInMemory()
{
    TestSupport::TempTree tree;
    // A link is never followed, and a folder is not a file.
    tree.file(QStringLiteral("target"));
    const QString link = tree.symlink(QStringLiteral("link"), tree.path(QStringLiteral("target")));
    const QString folder = tree.folder(QStringLiteral("folder"));
    for (const QString &path : {link, folder}) {
        const auto memory = RemoteReplayMemory::withFile(path);
        QVERIFY(!memory->isPersistent());
        QVERIFY(memory->insertIfNew(nonceOf(1)));
        QVERIFY(!memory->insertIfNew(nonceOf(1)));
    }
    QCOMPARE(tree.read(QStringLiteral("target")), QByteArray());
}

void TestRemoteReplayMemory::foreignFileStartsOver()
{
    TestSupport::TempTree tree;
    const QString path = tree.file(QStringLiteral("seen"), QByteArray(1000, 'x'));
    const auto memory = RemoteReplayMemory::withFile(path);
    QVERIFY(memory->isPersistent());
    QCOMPARE(memory->size(), 0);
    QVERIFY(memory->insertIfNew(nonceOf(1)));
    QCOMPARE(QFileInfo(path).size(), 16 + 12);
}

void TestRemoteReplayMemory::sealerRefusesBeyondTheOldMemorySize()
{
    // A memory that forgot after 65,536 boxes let the first message be played again.
    const RemoteSealer sender(token);
    const RemoteSealer receiver(token);
    const QByteArray first = sender.sealUtf8("first");
    QVERIFY(receiver.openUtf8(first));
    for (int i = 0; i < 70'000; ++i)
        QVERIFY(receiver.openUtf8(sender.sealUtf8("x")));
    QVERIFY(!receiver.openUtf8(first));

    // A new sealer on the same file, as after a restart, refuses it as well.
    TestSupport::TempTree tree;
    const QString path = tree.path(QStringLiteral("seen"));
    const QByteArray box = sender.sealUtf8("input");
    QVERIFY(RemoteSealer(token, RemoteReplayMemory::withFile(path)).openUtf8(box));
    QVERIFY(!RemoteSealer(token, RemoteReplayMemory::withFile(path)).openUtf8(box));
}

VEL_TEST_MAIN_CORE(TestRemoteReplayMemory)
#include "test_remote_replay_memory.moc"
