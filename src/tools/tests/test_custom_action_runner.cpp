// Custom actions run through a real shell on names chosen to break quoting, and report
// their end the way the user hears it.

#include "core/notification_center.h"
#include "core/notification_names.h"
#include "platform/path_codec.h"
#include "tools/custom_action_runner.h"
#include "tools/second_parses.h"

#include "custom_action_fixture.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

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
            u"$(touch PWNED)"_s,
            u";touch PWNED2;.txt"_s,
            Platform::PathCodec::decode(QByteArrayView("bad\xff\xfe", 5))};
}

QStringList markersMade(const TestSupport::TempTree &tree)
{
    QStringList made;
    for (int n = 1; n <= 10; ++n)
        if (tree.exists(u"marker"_s + QString::number(n)))
            made.append(u"marker"_s + QString::number(n));
    for (const QString &marker : {u"PWNED"_s, u"PWNED2"_s})
        if (tree.exists(marker))
            made.append(marker);
    return made;
}

// Commands whose text a shell, eval or another language parses again, each of which
// ran code from a name before it was refused. The forms are the shell's own ways and
// those of the programs a user reaches for.
QStringList secondParseCommands()
{
    return {
        u"eval echo {files}"_s,
        u"eval \"ls {files}\""_s,
        u"sh -c \"ls -l {files}\""_s,
        u"bash -c \"wc -c {files}\""_s,
        u"for f in {files}; do eval \"echo $f\"; done"_s,
        u"zsh -c 'ls {files}'"_s,
        u"dash -c \"ls {files}\""_s,
        u"env LC_ALL=C sh -c \"ls {files}\""_s,
        u"timeout 5 bash -c \"ls {files}\""_s,
        u"printf '%s\\n' {files} | xargs -I{} sh -c 'echo {}'"_s,
        u"find {files} -exec sh -c 'echo {}' \\;"_s,
        u"printf 'echo %s\\n' {files} | sh"_s,
        u"sh <<EOF\necho {files}\nEOF"_s,
        u"printf 'echo %s\\n' {files} > gen.sh; . ./gen.sh"_s,
        u"f() { eval \"echo $1\"; }; f {files}"_s,
        u"c=eval; $c echo {files}"_s,
        u"sh -c 'eval \"echo $1\"' sh {files}"_s,
        u"echo \"$(eval echo {files})\""_s,
        u"python3 -c \"print('{files}')\""_s,
        u"perl -e 'system(\"echo $ARGV[0]\")' {files}"_s,
        u"awk 'BEGIN { system(\"echo {files}\") }'"_s,
        u"trap \"echo {files}\" EXIT"_s,
        u"env -S \"sh -c 'echo {files}'\""_s,
        // Names inside a longer word, or fed to a program as its input, which any program
        // may read as code.
        u"printf '%s\\0' 'P {files} Q'"_s,
        u"printf '%s\\0' \"<{files}>\""_s,
        u"cat <<EOF\n{files}\nEOF"_s,
    };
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
            {"double quotes", u"printf '%s\\0' \"{files}\" > out"_s, false, {}, {}},
            {"command substitution", u": $(printf '%s\\0' {files} > out)"_s, false, {}, {}},
            {"quotes inside a quoted command substitution",
             u": \"$(printf '%s\\0' \"{files}\" > out)\""_s,
             false,
             {},
             {}},
            {"backquotes", u": `printf '%s\\0' {files} > out`"_s, false, {}, {}},
            {"after a comment with a quote",
             u"# it's done\nprintf '%s\\0' {files} > out"_s,
             false,
             {},
             {}},
            {"assignment", u"f={files}; printf '%s' \"$f\" > out"_s, true, {}, {}},
            {"appended", u"exec > out; printf '%s\\0'"_s, false, {}, {}},
        };
        QTest::addColumn<bool>("refused");
        for (const char *shell : {"/bin/bash", "/bin/dash", "/bin/zsh"}) {
            for (const Shape &shape : shapes)
                QTest::addRow("%s, %s", shell + 5, shape.name)
                    << QString::fromLatin1(shell) << shape.command << shape.joined << shape.before
                    << shape.after << false;
            for (const QString &command : secondParseCommands())
                QTest::addRow("%s, parsed again: %s", shell + 5, qPrintable(command))
                    << QString::fromLatin1(shell) << command << false << QByteArray()
                    << QByteArray() << true;
        }
    }
    void namesNeverRunAsCode()
    {
        QFETCH(QString, shell);
        QFETCH(QString, command);
        QFETCH(bool, joined);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, refused);
        // scripts/install-deps installs all three: a missing one fails rather than skips.
        QVERIFY2(QFileInfo::exists(shell), "the shell is not installed");
        if (refused)
            return refusesEveryName(shell, command);
        RunnerFixture f;
        f.shell = shell;
        QStringList paths;
        for (const QString &name : hostileNames())
            paths.append(f.tree.root() + u'/' + name);
        QList<Tools::CustomActionRefusal> refusals;
        QVERIFY(f.run(command, paths, {}, [&](const Tools::CustomActionRefusal &refusal) {
            refusals.append(refusal);
        }));
        const QStringList made = markersMade(f.tree);
        QVERIFY2(made.isEmpty(), qPrintable(made.join(u", "_s) + u" made"_s));
        QVERIFY(refusals.isEmpty());
        QCOMPARE(f.status(), 0);
        QCOMPARE(f.tree.read(u"out"_s), expectedOutput(paths, joined, before, after));
        QCOMPARE(f.beeps, 0);
    }

    // Where a shell or eval parses the text again, plain names go there joined, each
    // one word of that parse, and the command runs on them as written.
    void secondParsesRunOnPlainNames_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("sh -c") << u"sh -c \"printf '%s\\0' {files} > out\""_s << false
                               << QByteArray() << QByteArray();
        QTest::newRow("sh -c in single quotes")
            << u"sh -c 'printf \"%s\\0\" {files} > out'"_s << false << QByteArray() << QByteArray();
        QTest::newRow("eval") << u"eval \"printf '%s\\0' {files}\" > out"_s << false << QByteArray()
                              << QByteArray();
        QTest::newRow("eval of a loop's variable")
            << u"for f in {files}; do eval \"printf '%s\\0' $f\"; done > out"_s << false
            << QByteArray() << QByteArray();
        QTest::newRow("single quotes with text") << u"printf '%s\\0' 'P {files} Q' > out"_s << false
                                                 << QByteArray("P ") << QByteArray(" Q");
        QTest::newRow("double quotes with text") << u"printf '%s\\0' \"<{files}>\" > out"_s << false
                                                 << QByteArray("<") << QByteArray(">");
        QTest::newRow("here-document")
            << u"cat > out <<EOF\n{files}\nEOF"_s << true << QByteArray() << QByteArray("\n");
    }
    void secondParsesRunOnPlainNames()
    {
        QFETCH(QString, command);
        QFETCH(bool, joined);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        RunnerFixture f;
        const QStringList paths{f.tree.root() + u"/photo_01.jpg"_s,
                                f.tree.root() + u"/写真-2,final.png"_s};
        QList<Tools::CustomActionRefusal> refusals;
        QVERIFY(f.run(command, paths, {}, [&](const Tools::CustomActionRefusal &refusal) {
            refusals.append(refusal);
        }));
        QVERIFY(refusals.isEmpty());
        QCOMPARE(f.status(), 0);
        QCOMPARE(f.tree.read(u"out"_s), expectedOutput(paths, joined, before, after));
    }

    // The folder reaches the command as its working folder ($PWD): it is checked as a
    // name is.
    void aFolderWhoseNameCouldRunRefusesAsAFileDoes()
    {
        RunnerFixture f;
        const QString folder = f.tree.folder(u"$(touch PWNED)"_s);
        QList<Tools::CustomActionRefusal> refusals;
        QVERIFY(
            f.run(u"eval \"ls $PWD\""_s, {}, folder,
                  [&](const Tools::CustomActionRefusal &refusal) { refusals.append(refusal); }));
        QCOMPARE(refusals.size(), 1);
        QCOMPARE(refusals.first().path, folder);
        QVERIFY(markersMade(f.tree).isEmpty());
        QVERIFY(!QFileInfo::exists(folder + u"/PWNED"_s));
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
        QList<Tools::CustomActionRefusal> said;
        f.runner.run({u"ID"_s, u"test"_s, u"touch ran"_s}, paths, f.tree.root(),
                     [&said](const Tools::CustomActionRefusal &refusal) { said.append(refusal); });
        QVERIFY(f.finished.wait(TestSupport::hangGuardMs));
        QCOMPARE(f.started(), false);
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first().reason, Tools::CustomActionRefusal::Reason::TooManyPaths);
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

private:
    // Each name alone (together they may only make a syntax error), and then all of them:
    // no name runs, and the command does not run on one that could, nor wherever a
    // program writes names into code; the user hears and is told which name and why.
    void refusesEveryName(const QString &shell, const QString &command)
    {
        // The names the fault was first seen with come first.
        QList<QStringList> selections{{u"$(touch PWNED)"_s}, {u";touch PWNED2;.txt"_s}};
        for (const QString &name : hostileNames())
            selections.append({name});
        selections.append(hostileNames());
        for (const QStringList &names : std::as_const(selections)) {
            RunnerFixture f;
            f.shell = shell;
            QStringList paths;
            for (const QString &name : names)
                paths.append(f.tree.root() + u'/' + name);
            QList<Tools::CustomActionRefusal> refusals;
            QVERIFY(f.run(command, paths, {}, [&](const Tools::CustomActionRefusal &refusal) {
                refusals.append(refusal);
            }));
            const QStringList made = markersMade(f.tree);
            QVERIFY2(made.isEmpty(), qPrintable(made.join(u", "_s) + u" made by " + names.first()));
            // A plain name ("-rf", bytes that are not UTF-8) may run where a program does
            // not write names of its own into code.
            bool plain = true;
            for (const QString &path : paths)
                plain = plain && !Tools::activeCharacter(path, Tools::SecondParse::Kind::Code);
            if (plain &&
                (refusals.isEmpty() ||
                 refusals.first().reason != Tools::CustomActionRefusal::Reason::NamesSpliced))
                continue;
            QCOMPARE(refusals.size(), 1);
            QVERIFY(refusals.first().reason != Tools::CustomActionRefusal::Reason::TooManyPaths);
            QVERIFY(!refusals.first().form.isEmpty());
            QVERIFY(refusals.first().path.isEmpty() || paths.contains(refusals.first().path));
            QCOMPARE(f.beeps, 1);
            QVERIFY(!f.started());
        }
    }
};

VEL_TEST_MAIN_CORE(TestCustomActionRunner)
#include "test_custom_action_runner.moc"
