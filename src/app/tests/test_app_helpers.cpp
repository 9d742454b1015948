/*
 * Tests the app helpers: the --lang override, registered settings defaults that answer reads but
 * are not saved, the display-name fallback, and the relaunch script. The relaunch tests run the
 * generated script through /bin/sh against real temporary files and processes, while the start
 * test uses a fake process starter to inspect the program and arguments it was given.
 */
#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/relaunch.h"
#include "core/terminal_text.h"

#include "platform/fake_process_starter.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QProcess>

using namespace App;

class TestAppHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void languageOverride_data();
    void languageOverride();
    void registeredDefaultsAnswerButAreNeverWritten();
    void displayNameFallsBack();
    void quotedPathStartsTheRightProgram_data();
    void quotedPathStartsTheRightProgram();
    void scriptGivesUpWhileTheProcessLives();
    void relaunchStartsTheScriptWithTheShell();
};

// Each row gives an argument list and the expected code, empty when there is no override: only an
// exact known code counts, a trailing --lang or an unknown code gives none, and a later --lang
// does not replace an unknown first one.
void TestAppHelpers::languageOverride_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    const QString exe = QStringLiteral("/usr/bin/velmora");
    QTest::newRow("german") << QStringList{exe, QStringLiteral("--lang"), QStringLiteral("de")}
                            << QStringLiteral("de");
    QTest::newRow("last argument") << QStringList{exe, QStringLiteral("--lang")} << QString();
    QTest::newRow("code is exact")
        << QStringList{exe, QStringLiteral("--lang"), QStringLiteral("pt-br")} << QString();
    QTest::newRow("only the first counts")
        << QStringList{exe, QStringLiteral("--lang"), QStringLiteral("xx"),
                       QStringLiteral("--lang"), QStringLiteral("de")}
        << QString();
    QTest::newRow("right to left")
        << QStringList{exe, QStringLiteral("--lang"), QStringLiteral("ar")} << QStringLiteral("ar");
    QTest::newRow("none") << QStringList{exe} << QString();
}

void TestAppHelpers::languageOverride()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const auto language = Settings::languageOverride(arguments);
    // A missing override is compared as an empty string, matching the rows' empty expectations.
    QCOMPARE(language ? Core::rawValue(*language) : QString(), expected);
}

void TestAppHelpers::registeredDefaultsAnswerButAreNeverWritten()
{
    TestSupport::TempTree tree;
    const QString file = tree.path(QStringLiteral("settings.json"));
    {
        Core::UserDefaults defaults(file);
        Settings::registerDefaults(defaults);
        QCOMPARE(Settings::terminalNotifyEnabled.read(defaults), true);
        QCOMPARE(defaults.real(QStringLiteral("terminalNotifyDelay")), 0.5);
        QCOMPARE(defaults.text(QStringLiteral("terminalNotifyDoneSound")), QStringLiteral("Glass"));
        QCOMPARE(defaults.real(QStringLiteral("terminalNotifyIdleThreshold")), 10.0);
        QCOMPARE(Core::UserDefaults::kindOf(defaults.value(QStringLiteral("terminalNotifyDelay"))),
                 Core::UserDefaults::Kind::Real);
        QCOMPARE(Settings::showPathBar.read(defaults), true);
        QCOMPARE(Settings::viewMode.read(defaults), QStringLiteral("list"));
        QCOMPARE(Settings::recentFilesLimit.read(defaults), 10);
        // Only this explicitly set key should reach the file; the registered defaults must not.
        defaults.setValue(QStringLiteral("other"), 1);
    }
    // Saving happens in the background, so the test waits for pending writes to this file before
    // reading it.
    QVERIFY(Core::BackgroundSaver::waitForWrites(file));
    const QByteArray written = tree.read(QStringLiteral("settings.json"));
    QVERIFY(written.contains("other"));
    // No terminalNotify key was written, even though every one of them answered a read above.
    QVERIFY(!written.contains("terminalNotify"));
}

void TestAppHelpers::displayNameFallsBack()
{
    QCOMPARE(appDisplayName(QStringLiteral("Shown"), QStringLiteral("name")),
             QStringLiteral("Shown"));
    QCOMPARE(appDisplayName(QString(), QStringLiteral("name")), QStringLiteral("name"));
    // With both names empty, a built-in name is used.
    QCOMPARE(appDisplayName(QString(), QString()), QStringLiteral("Velmora"));
}

// Folder names that hold characters a shell treats specially: single quotes, spaces, $ and
// backticks.
void TestAppHelpers::quotedPathStartsTheRightProgram_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("quote") << QStringLiteral("it's here");
    QTest::newRow("spaces and dollar") << QStringLiteral("a b $HOME `x`");
    QTest::newRow("trailing quote") << QStringLiteral("q'");
}

void TestAppHelpers::quotedPathStartsTheRightProgram()
{
    QFETCH(QString, folder);
    TestSupport::TempTree tree;
    // The program creates a marker named after itself ($0 plus .started), so that marker's
    // presence shows that the right path was run.
    const QString program =
        tree.file(folder + QStringLiteral("/run me"), "#!/bin/sh\ntouch \"$0.started\"\n");
    // Owner read and execute only, enough for the shell to run it as a script.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    // A process that has already exited stands in for the quitting application.
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"), {});
    QVERIFY(gone.waitForStarted(TestSupport::hangGuardMs));
    // Because this process has already finished, the script's kill -0 wait on its id should end at
    // once and go on to start the program.
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished(TestSupport::hangGuardMs));

    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), relaunchScript(pid, program)});
    QVERIFY(shell.waitForFinished(TestSupport::hangGuardMs));
    QCOMPARE(shell.exitCode(), 0);
    QVERIFY(QFile::exists(program + QStringLiteral(".started")));
}

void TestAppHelpers::scriptGivesUpWhileTheProcessLives()
{
    // With our own (living) id the loop would run for a minute; a shorter copy of the
    // script checks that giving up ends with status 0 and starts nothing.
    TestSupport::TempTree tree;
    const QString program = tree.path(QStringLiteral("never"));
    QString script = relaunchScript(QCoreApplication::applicationPid(), program);
    // Shortens the give-up limit by rewriting the comparison text; this relies on the script
    // containing -gt 600.
    script.replace(QStringLiteral("-gt 600"), QStringLiteral("-gt 2"));
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    QVERIFY(shell.waitForFinished(TestSupport::hangGuardMs));
    QCOMPARE(shell.exitCode(), 0);
    QVERIFY(!QFile::exists(program));
}

void TestAppHelpers::relaunchStartsTheScriptWithTheShell()
{
    Platform::FakeProcessStarter starter;
    QVERIFY(startRelaunch(starter));
    QCOMPARE(starter.starts().size(), 1);
    const Platform::FakeProcessStarter::Start &start = starter.starts().first();
    QCOMPARE(start.program, QStringLiteral("/bin/sh"));
    QCOMPARE(start.arguments.size(), 2);
    QCOMPARE(start.arguments.at(0), QStringLiteral("-c"));
    const QString script = start.arguments.at(1);
    // The script opens with a counter and a kill -0 loop on this test process's own id, and it
    // ends by exec'ing the shell-quoted current executable.
    QVERIFY(script.startsWith(QStringLiteral("i=0\nwhile kill -0 ") +
                              QString::number(QCoreApplication::applicationPid()) +
                              QStringLiteral(" ")));
    QVERIFY(script.endsWith(
        QStringLiteral("\nexec ") +
        Core::TerminalText::shellQuotedPaths({QCoreApplication::applicationFilePath()})));

    // When the starter fails, startRelaunch must report false.
    starter.setFailing(true);
    QVERIFY(!startRelaunch(starter));
}

VEL_TEST_MAIN_CORE(TestAppHelpers)
#include "test_app_helpers.moc"
