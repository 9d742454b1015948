// Custom actions run through a real shell on names chosen to break quoting, and report
// their end the way the user hears it.

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "platform/path_codec.h"
#include "tools/custom_action_runner.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFileInfo>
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
    QString shell = u"/bin/sh"_s;
    Tools::CustomActionRunner runner{{[this] {
                                          ++shellAsked;
                                          return shell;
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

// Names that try to run `touch markerN` in the folder the action runs in, each by another
// way out of a quoted or unquoted word, and names that must simply arrive whole.
QStringList hostileNames()
{
    return {u"it's $(touch marker1)"_s,
            u"\"dq $(touch marker2)\""_s,
            u"A`touch marker3`B"_s,
            u"A$(touch marker4)B"_s,
            u"x; touch marker5"_s,
            u"x | touch marker6"_s,
            u"line\ntouch marker7"_s,
            u"'; touch marker8; '"_s,
            u"\\\"; touch marker9 #"_s,
            u"a\nEOF\ntouch marker10\n"_s,
            u"-rf"_s,
            u"two  spaces"_s,
            u"*"_s,
            Platform::PathCodec::decode(QByteArrayView("bad\xff\xfe", 5))};
}

QStringList markersMade(const TestSupport::TempTree &tree)
{
    QStringList made;
    for (int n = 1; n <= 10; ++n)
        if (tree.exists(u"marker"_s + QString::number(n)))
            made.append(u"marker"_s + QString::number(n));
    return made;
}

// What the command wrote for the paths: each as one argument ended by NUL, the first
// with `before` in front and the last with `after` behind, or, for `joined`, all of them
// in one text with spaces between, followed by `after`.
QByteArray expectedOutput(const QStringList &paths, bool joined, const QByteArray &before,
                          const QByteArray &after)
{
    QList<QByteArray> bytes;
    for (const QString &path : paths)
        bytes.append(Platform::PathCodec::encode(path));
    if (joined)
        return bytes.join(' ') + after;
    bytes.first().prepend(before);
    bytes.last().append(after);
    QByteArray all;
    for (const QByteArray &argument : bytes)
        all += argument + '\0';
    return all;
}

} // namespace

class TestCustomActionRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The paths reach the command as data wherever "{files}" stands, under each shell:
    // nothing in a name ever runs, and each path arrives as one argument, byte for byte.
    void namesNeverRunAsCode_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        struct Shape
        {
            const char *name;
            QString command;
            bool joined;
            QByteArray before;
            QByteArray after;
        };
        const QList<Shape> shapes{
            {"plain word", u"printf '%s\\0' {files} > out"_s, false, {}, {}},
            {"single quotes", u"printf '%s\\0' '{files}' > out"_s, false, {}, {}},
            {"single quotes with text", u"printf '%s\\0' 'P {files} Q' > out"_s, false, "P ", " Q"},
            {"double quotes", u"printf '%s\\0' \"{files}\" > out"_s, false, {}, {}},
            {"double quotes with text", u"printf '%s\\0' \"<{files}>\" > out"_s, false, "<", ">"},
            {"command substitution", u": $(printf '%s\\0' {files} > out)"_s, false, {}, {}},
            {"quotes inside a quoted command substitution",
             u": \"$(printf '%s\\0' \"{files}\" > out)\""_s,
             false,
             {},
             {}},
            {"backquotes", u": `printf '%s\\0' {files} > out`"_s, false, {}, {}},
            {"after a comment with a quote",
             u"# it's done\nprintf '%s\\0' 'Processing {files}' > out"_s,
             false,
             "Processing ",
             {}},
            {"here-document", u"cat > out <<EOF\n{files}\nEOF"_s, true, {}, "\n"},
            {"assignment", u"f={files}; printf '%s' \"$f\" > out"_s, true, {}, {}},
            {"appended", u"exec > out; printf '%s\\0'"_s, false, {}, {}},
        };
        for (const char *shell : {"/bin/bash", "/bin/dash", "/bin/zsh"})
            for (const Shape &shape : shapes)
                QTest::addRow("%s, %s", shell + 5, shape.name)
                    << QString::fromLatin1(shell) << shape.command << shape.joined << shape.before
                    << shape.after;
    }
    void namesNeverRunAsCode()
    {
        QFETCH(QString, shell);
        QFETCH(QString, command);
        QFETCH(bool, joined);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // scripts/install-deps installs all three: a missing one fails rather than skips.
        QVERIFY2(QFileInfo::exists(shell), "the shell is not installed");
        RunnerFixture f;
        f.shell = shell;
        QStringList paths;
        for (const QString &name : hostileNames())
            paths.append(f.tree.root() + u'/' + name);
        QVERIFY(f.run(command, paths));
        const QStringList made = markersMade(f.tree);
        QVERIFY2(made.isEmpty(), qPrintable(made.join(u", "_s) + u" made"_s));
        QCOMPARE(f.status(), 0);
        QCOMPARE(f.tree.read(u"out"_s), expectedOutput(paths, joined, before, after));
        QCOMPARE(f.beeps, 0);
    }

    // A login shell that does not read the POSIX shell's language (fish, tcsh) hands the
    // script to sh.
    void anotherShellLanguageHandsOverToSh()
    {
        RunnerFixture f;
        f.shell = u"/nonexistent/fish"_s;
        const QString path = f.tree.root() + u"/a b"_s;
        QVERIFY(f.run(u"printf '%s\\0' {files} > out"_s, {path}));
        QVERIFY(f.started());
        QCOMPARE(f.tree.read(u"out"_s), path.toUtf8() + '\0');
    }

    // Success is silent; a failing command sounds once and still makes the browsers
    // relist; a shell that cannot start in the folder only sounds.
    void endsAreReported_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("folder"); // relative to the tree; "-" for a missing one
        QTest::addColumn<QString>("shell");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("filesChanged");
        const QString sh = u"/bin/sh"_s;
        QTest::newRow("success") << u"true"_s << QString() << sh << true << 0 << 0 << 1;
        QTest::newRow("failure") << u"exit 3"_s << QString() << sh << true << 3 << 1 << 1;
        QTest::newRow("not installed")
            << u"no-such-command-here"_s << QString() << sh << true << 127 << 1 << 1;
        QTest::newRow("killed") << u"kill -9 $$"_s << QString() << sh << true << -1 << 1 << 1;
        QTest::newRow("folder gone") << u"true"_s << u"-"_s << sh << false << -1 << 1 << 0;
        QTest::newRow("shell missing")
            << u"true"_s << QString() << u"/nonexistent/zsh"_s << false << -1 << 1 << 0;
    }
    void endsAreReported()
    {
        QFETCH(QString, command);
        QFETCH(QString, folder);
        QFETCH(QString, shell);
        QFETCH(bool, started);
        QFETCH(int, status);
        QFETCH(int, beeps);
        QFETCH(int, filesChanged);
        RunnerFixture f;
        f.shell = shell;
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

    // A selection larger than the system takes as a program's arguments runs nothing,
    // sounds once and is reported as such, so that the window can say why.
    void tooManyPathsAreSaid()
    {
        RunnerFixture f;
        const QStringList paths(3000, f.tree.root() + u'/' + QString(2000, u'x'));
        int said = 0;
        f.runner.run({u"ID"_s, u"test"_s, u"touch ran"_s}, paths, f.tree.root(),
                     [&said] { ++said; });
        QVERIFY(f.finished.wait(20000));
        QCOMPARE(f.started(), false);
        QCOMPARE(said, 1);
        QCOMPARE(f.beeps, 1);
        QCOMPARE(f.filesChanged, 0);
        QVERIFY(!f.tree.exists(u"ran"_s));
    }

    // An empty command runs nothing and asks for no shell; the shell is asked once, when
    // an action first runs.
    void emptyActionsRunNothing()
    {
        RunnerFixture f;
        f.runner.run({u"ID"_s, u"blank"_s, u" \n"_s}, {f.tree.file(u"x.sh"_s)}, f.tree.root());
        QVERIFY(f.runner.findChildren<QProcess *>().isEmpty());
        QCOMPARE(f.finished.size(), 0);
        QCOMPARE(f.shellAsked, 0);
        QVERIFY(f.run(u"true"_s));
        QVERIFY(f.run(u"true"_s));
        QCOMPARE(f.shellAsked, 1);
    }
};

VEL_TEST_MAIN_CORE(TestCustomActionRunner)
#include "test_custom_action_runner.moc"
