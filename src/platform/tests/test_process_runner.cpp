/*
 * Checks runProcess, which runs a program given by absolute path and reports how it ended. It
 * gives Succeeded for status 0, Failed for a nonzero status or a signal, and NotStarted when the
 * program or working folder cannot be used. It gives Stopped when its stop token fires. Arguments
 * reach the program with no shell reading them.
 */
#include "platform/process_runner.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QThread>

#include <thread>

using namespace Qt::StringLiterals;
using namespace Platform;

class TestProcessRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportsHowTheProgramEnded_data();
    void reportsHowTheProgramEnded();
    void argumentsReachTheProgramUntouchedInItsFolder();
    void aStopEndsTheProgram();
};

void TestProcessRunner::reportsHowTheProgramEnded_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ProcessExit>("exit");
    QTest::newRow("status 0") << "/bin/true" << QStringList() << ProcessExit::Succeeded;
    QTest::newRow("status 1") << "/bin/false" << QStringList() << ProcessExit::Failed;
    QTest::newRow("killed by a signal")
        << "/bin/sh" << QStringList{u"-c"_s, u"kill -9 $$"_s} << ProcessExit::Failed;
    QTest::newRow("missing") << "/nonexistent/tool" << QStringList() << ProcessExit::NotStarted;
    // A bare name is not looked up on PATH, so it counts as not started.
    QTest::newRow("not an absolute path") << "true" << QStringList() << ProcessExit::NotStarted;
    QTest::newRow("not executable") << "/etc/hostname" << QStringList() << ProcessExit::NotStarted;
}

void TestProcessRunner::reportsHowTheProgramEnded()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(ProcessExit, exit);
    QCOMPARE(runProcess(program, arguments), exit);
}

// No shell stands between: quotes, semicolons and spaces arrive as they were given.
void TestProcessRunner::argumentsReachTheProgramUntouchedInItsFolder()
{
    TestSupport::TempTree tree;
    const QString tricky = QStringLiteral("a b; rm -rf x 'q' \"$HOME\"");
    // The script writes its first positional argument and its working folder to out; the extra
    // "sh" fills $0, so tricky becomes $1.
    QCOMPARE(
        runProcess(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("printf '%s|%s' \"$1\" \"$PWD\" > out"),
                    QStringLiteral("sh"), tricky},
                   tree.root()),
        ProcessExit::Succeeded);
    QCOMPARE(QString::fromUtf8(tree.read(QStringLiteral("out"))), tricky + u'|' + tree.root());
    // A working folder that does not exist prevents the start rather than letting the program run
    // somewhere else.
    QCOMPARE(runProcess(QStringLiteral("/bin/true"), {}, tree.path(QStringLiteral("missing"))),
             ProcessExit::NotStarted);
}

void TestProcessRunner::aStopEndsTheProgram()
{
    std::stop_source stop;
    ProcessExit exit = ProcessExit::Succeeded;
    std::thread runner([&] {
        exit =
            runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read x")},
                       std::nullopt, stop.get_token());
    });
    // The stop may come before or after the program has started; either way the result must be
    // Stopped.
    stop.request_stop();
    runner.join();
    QCOMPARE(exit, ProcessExit::Stopped);
}

VEL_TEST_MAIN_CORE(TestProcessRunner)
#include "test_process_runner.moc"
