#include "core/background_pool.h"

#include "core/path_presence.h"
#include "platform/path_codec.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <sys/stat.h>

#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class TestDiskQuestions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aPathOnAMountThatHangsIsLeftOutInTime();
    void theDiskIsAskedByTheNamesOwnBytes();
};

// The start asks whether its saved folders are there: a status call that never returns
// (a mount that stopped answering) costs the caller the limit, not the start, and the
// paths that answered are answered.
void TestDiskQuestions::aPathOnAMountThatHangsIsLeftOutInTime()
{
    struct Mount
    {
        std::mutex mutex;
        std::condition_variable answers;
        bool hung = true;
    };
    auto mount = std::make_shared<Mount>();
    const auto isFolder = [mount](const QString &path) {
        if (path.startsWith(u"/net/"_s)) {
            std::unique_lock lock(mount->mutex);
            mount->answers.wait(lock, [&] { return !mount->hung; });
        }
        return path.endsWith(u"/folder"_s);
    };
    const QStringList paths{u"/home/folder"_s, u"/net/folder"_s, u"/home/file"_s};
    const QHash<QString, bool> answered = Core::foldersAmong(paths, 300ms, isFolder);
    QVERIFY(!answered.contains(u"/net/folder"_s));
    for (auto it = answered.cbegin(); it != answered.cend(); ++it)
        QCOMPARE(it.value(), it.key() == u"/home/folder"_s);

    // Once the mount answers, so does the question; it comes back as soon as all have.
    {
        const std::lock_guard lock(mount->mutex);
        mount->hung = false;
    }
    mount->answers.notify_all();
    const QHash<QString, bool> all = Core::foldersAmong(paths, 60s, isFolder);
    QCOMPARE(all,
             (QHash<QString, bool>{
                 {u"/home/folder"_s, true}, {u"/net/folder"_s, true}, {u"/home/file"_s, false}}));
}

// A folder whose name is not UTF-8 is there, and a file is no folder.
void TestDiskQuestions::theDiskIsAskedByTheNamesOwnBytes()
{
    TestSupport::TempTree tree;
    const QString odd = tree.root() + u'/' + Platform::PathCodec::decode("caf\xe9");
    QCOMPARE(::mkdir(Platform::PathCodec::encode(odd).constData(), 0700), 0);
    const QString file = tree.file(u"a.txt"_s, "a");
    const QString gone = tree.path(u"gone"_s);
    QCOMPARE(Core::foldersAmong({odd, file, gone}, 60s),
             (QHash<QString, bool>{{odd, true}, {file, false}, {gone, false}}));
    using Kind = Core::PathPresence::Kind;
    QCOMPARE(Core::PathPresence::probeDisk(odd), Kind::Folder);
    QCOMPARE(Core::PathPresence::probeDisk(file), Kind::Other);
    QCOMPARE(Core::PathPresence::probeDisk(gone), Kind::Missing);
}

VEL_TEST_MAIN(TestDiskQuestions)
#include "test_disk_questions.moc"
