// Custom actions run through a real shell on names chosen to break quoting, and report
// their end the way the user hears it.

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "platform/path_codec.h"
#include "tools/custom_action_runner.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct RunnerFixture
{
    TestSupport::TempTree tree;
    Core::NotificationCenter center;
    int beeps = 0;
    int filesChanged = 0;
    int shellAsked = 0;
    QObject observer;
    Tools::CustomActionRunner runner{{[this] {
                                          ++shellAsked;
                                          return u"/bin/sh"_s;
                                      },
                                      [this] { ++beeps; }, &center}};
    QSignalSpy finished{&runner, &Tools::CustomActionRunner::finished};

    RunnerFixture()
    {
        center.observe(Core::Names::tessalineFilesChanged, &observer,
                       [this](const Core::Notification &) { ++filesChanged; });
    }

    // Runs the command and waits for its end; false when it did not end.
    bool run(const QString &command, const QStringList &files = {}, QString folder = {})
    {
        if (folder.isEmpty())
            folder = tree.root();
        const qsizetype before = finished.size();
        runner.run({u"ID"_s, u"test"_s, command}, files, folder);
        return finished.size() > before || finished.wait(20000);
    }

    int status() const { return finished.last().at(2).toInt(); }
    bool started() const { return finished.last().at(1).toBool(); }
};

} // namespace

class TestCustomActionRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every path reaches the command as one argument, exactly as named, whatever it
    // holds; nothing in a name runs. The command runs in the folder shown.
    void hostileNamesReachTheCommandIntact()
    {
        RunnerFixture f;
        const QStringList names{u"with space.txt"_s,  u"it's.txt"_s,      u"\"dq\".txt"_s,
                                u"$(touch pwned)"_s,  u"`touch pwned`"_s, u"$HOME.txt"_s,
                                u"line\nbreak.txt"_s, u"-rf"_s,           u"back\\slash"_s,
                                u"semi;colon&"_s};
        QStringList paths;
        for (const QString &name : names)
            paths.append(f.tree.file(name));
        QCOMPARE(f.shellAsked, 0); // asked when an action first runs, not at start
        QVERIFY(f.run(u"printf '%s\\0' {files} > listed"_s, paths));
        QCOMPARE(f.status(), 0);
        QByteArray expected;
        for (const QString &path : paths)
            expected += path.toUtf8() + '\0';
        QCOMPARE(f.tree.read(u"listed"_s), expected);
        QVERIFY(!f.tree.exists(u"pwned"_s));

        // A placeholder inside double quotes is not replaced: the names are appended
        // unquoted-safe instead, and "$(...)" in a name still never runs.
        QVERIFY(f.run(u"printf '%s\\0' \"{files}\" > quoted"_s, paths));
        QCOMPARE(f.tree.read(u"quoted"_s), QByteArray("{files}\0", 8) + expected);
        QVERIFY(!f.tree.exists(u"pwned"_s));
        QCOMPARE(f.beeps, 0);
        QCOMPARE(f.filesChanged, 2);
        QCOMPARE(f.shellAsked, 1);
    }

    // Success is silent; a failing command sounds once and still makes the browsers
    // relist; a shell that cannot start in the folder only sounds.
    void endsAreReported_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("folder"); // relative to the tree; "-" for a missing one
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("filesChanged");
        QTest::newRow("success") << u"true"_s << QString() << true << 0 << 0 << 1;
        QTest::newRow("failure") << u"exit 3"_s << QString() << true << 3 << 1 << 1;
        QTest::newRow("not installed")
            << u"no-such-command-here"_s << QString() << true << 127 << 1 << 1;
        QTest::newRow("killed") << u"kill -9 $$"_s << QString() << true << -1 << 1 << 1;
        QTest::newRow("folder gone") << u"true"_s << u"-"_s << false << -1 << 1 << 0;
    }
    void endsAreReported()
    {
        QFETCH(QString, command);
        QFETCH(QString, folder);
        QFETCH(bool, started);
        QFETCH(int, status);
        QFETCH(int, beeps);
        QFETCH(int, filesChanged);
        RunnerFixture f;
        const QString where = folder == u"-"_s ? f.tree.path(u"missing"_s) : f.tree.root() + folder;
        QVERIFY(f.run(command, {}, where));
        QCOMPARE(f.started(), started);
        QCOMPARE(f.status(), status);
        QCOMPARE(f.beeps, beeps);
        QCOMPARE(f.filesChanged, filesChanged);
    }

    // Much output is read and dropped as it comes, so the command never blocks on it.
    void muchOutputRunsToTheEnd()
    {
        RunnerFixture f;
        QVERIFY(f.run(u"head -c 8000000 /dev/zero; echo done > finished"_s));
        QCOMPARE(f.status(), 0);
        QVERIFY(f.tree.exists(u"finished"_s));
    }

    // A name that is not UTF-8 cannot reach the shell as its bytes: nothing runs rather
    // than the command acting on another name. An empty command runs nothing at all.
    void refusedAndEmptyActionsRunNothing()
    {
        RunnerFixture f;
        const QString undecodable =
            f.tree.root() + u'/' + Platform::PathCodec::decode(QByteArrayView("bad\xff", 4));
        QVERIFY(f.run(u"touch ran"_s, {undecodable}));
        QCOMPARE(f.started(), false);
        QCOMPARE(f.beeps, 1);
        QVERIFY(!f.tree.exists(u"ran"_s));

        f.runner.run({u"ID"_s, u"blank"_s, u" \n"_s}, {f.tree.file(u"x.sh"_s)}, f.tree.root());
        QVERIFY(f.runner.findChildren<QProcess *>().isEmpty());
        QCOMPARE(f.finished.size(), 1);
    }
};

VEL_TEST_MAIN_CORE(TestCustomActionRunner)
#include "test_custom_action_runner.moc"
