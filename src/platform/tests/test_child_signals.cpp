/*
 * Checks that ignoring SIGXFSZ in the test process makes a copy past the file-size limit fail with
 * EFBIG instead of ending the process. It also checks that each way of starting a child gives that
 * child the default action again. Each data row wraps one way of starting a shell in a StartShell,
 * which runs the script and reports whether it exited with 0.
 */
#include "platform/child_signals.h"
#include "platform/exact_process_start.h"
#include "platform/file_system.h"
#include "platform/process_group.h"
#include "platform/process_runner.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <functional>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace Platform;

// Exits with 0 when the shell did not find SIGXFSZ ignored, 1 when it did.
const QString fileSizeSignalIsDefault = u"m=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status); "
                                        "[ $(( 0x$m & %1 )) -eq 0 ]"_s.arg(1UL << (SIGXFSZ - 1));

class TestChildSignals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void copyPastTheFileSizeLimitFailsWithEfbig();
    void childrenGetTheDefaultAction_data();
    void childrenGetTheDefaultAction();
};

void TestChildSignals::initTestCase()
{
    // Without this, the write past RLIMIT_FSIZE in the copy test would end the whole run with
    // SIGXFSZ.
    ignoreFileSizeSignal();
}

void TestChildSignals::cleanupTestCase()
{
    std::signal(SIGXFSZ, SIG_DFL);
}

void TestChildSignals::copyPastTheFileSizeLimitFailsWithEfbig()
{
    TestSupport::TempTree tree;
    tree.file(u"big"_s, QByteArray(256 * 1024, 'x'));
    tree.folder(u"to"_s);
    const std::unique_ptr<FileSystem> fileSystem = makeLocalFileSystem();
    const Result<Directory> from = fileSystem->openDirectory(tree.root());
    const Result<Directory> to = fileSystem->openDirectory(tree.path(u"to"_s));
    QVERIFY(from && to);

    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    // The soft limit drops to 64 KiB, a quarter of the 256 KiB file, so the copy must cross it.
    limited.rlim_cur = 64 * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int copied = errorCode(fileSystem->copyFileAt(*from, "big", *to, "big"));
    // The old limit is put back before the checks, since a failing check returns at once.
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);

    QCOMPARE(copied, EFBIG);
    // The failed copy leaves no partial file at the target.
    QVERIFY(!QFile::exists(tree.path(u"to/big"_s)));
}

using StartShell = std::function<bool(const QString &script)>;
// Registered so that a std::function can serve as a test data column.
Q_DECLARE_METATYPE(StartShell)

void TestChildSignals::childrenGetTheDefaultAction_data()
{
    QTest::addColumn<StartShell>("start");
    QTest::newRow("run to its end") << StartShell([](const QString &script) {
        return runProcess(u"/bin/sh"_s, {u"-c"_s, script}) == ProcessExit::Succeeded;
    });
    QTest::newRow("in a process group of its own") << StartShell([](const QString &script) {
        QProcess process;
        startInNewProcessGroup(process);
        process.start(u"/bin/sh"_s, {u"-c"_s, script});
        // The wait is bounded, so a hung child fails the row instead of stalling the run.
        return process.waitForFinished(TestSupport::hangGuardMs) && process.exitCode() == 0;
    });
    QTest::newRow("with its exact bytes") << StartShell([](const QString &script) {
        QProcess process;
        const auto report = startExactly(process, u"/bin/sh"_s, {u"-c"_s, script}, {});
        return report && process.waitForFinished(TestSupport::hangGuardMs) &&
               process.exitCode() == 0;
    });
    QTest::newRow("detached") << StartShell([](const QString &script) {
        TestSupport::TempTree tree;
        const QString status = tree.path(u"status"_s);
        // A detached child can't be waited on, so the script writes its exit status to a file. The
        // file is renamed into place, so a half-written status is never read.
        if (!startDetachedWithDefaultSignals(
                u"/bin/sh"_s,
                {u"-c"_s, u"%1; echo $? > %2.part && mv %2.part %2"_s.arg(script, status)}))
            return false;
        QFile answer(status);
        if (!TestSupport::waitFor([&] { return answer.exists(); }))
            return false;
        return answer.open(QIODevice::ReadOnly) && answer.readAll().trimmed() == "0";
    });
}

void TestChildSignals::childrenGetTheDefaultAction()
{
    QFETCH(StartShell, start);
    // Each way of starting must clear the ignored disposition that initTestCase set in this
    // process.
    QVERIFY(start(fileSizeSignalIsDefault));
    // The check itself finds an ignored signal.
    QVERIFY(!start(u"trap '' XFSZ; sh -c '%1'"_s.arg(
        QString(fileSizeSignalIsDefault).replace(u"'"_s, u"'\\''"_s))));
}

VEL_TEST_MAIN_CORE(TestChildSignals)
#include "test_child_signals.moc"
