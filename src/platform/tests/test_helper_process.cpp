// Helper processes: requests answered one after another with the file handed over open,
// nothing else of ours inherited, and the helper killed with whatever it started as soon
// as an answer goes wrong, its time is up or its stop is requested.

#include "platform/helper_process.h"

#include "testsupport/helper_scripts.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Platform::HelperAnswer;
using Platform::HelperProcess;

namespace {

// Answers are a length in four bytes (the most significant first) and that many bytes.
qsizetype framedLength(const QByteArray &received)
{
    return received.size() < 4 ? -1 : 4 + qFromBigEndian<quint32>(received.constData());
}

HelperProcess::Wait patientWait()
{
    return {framedLength, 1000, {}, {}};
}

// A helper in Python that answers each request with its message, its process id, the
// bytes of the file it was handed and whether the descriptor given as its argument is
// open in it.
const QByteArray echoingHelper = R"(#!/usr/bin/env python3
import os, socket, struct, sys
requests = socket.socket(fileno=0)
while True:
    message, fds, flags, address = socket.recv_fds(requests, 256, 4)
    if not message:
        break
    with os.fdopen(fds[0], 'rb') as file:
        content = file.read()
    inherited = os.path.exists('/proc/self/fd/' + sys.argv[1])
    body = b'%s|%d|%s|%s' % (message, os.getpid(), content, b'leaked' if inherited else b'alone')
    sys.stdout.buffer.write(struct.pack('>I', len(body)) + body)
    sys.stdout.buffer.flush()
)";

} // namespace

class TestHelperProcess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One helper answers request after request, each with the file it was handed open,
    // and inherits no descriptor of ours, not even one any program started otherwise
    // would.
    void answersRequestsOneAfterAnother()
    {
        TestSupport::TempTree tree;
        const int inheritable = ::open("/dev/null", O_RDONLY);
        QVERIFY(inheritable > 2);
        HelperProcess helper(TestSupport::executableScript(tree, u"helper"_s, echoingHelper),
                             {QString::number(inheritable)});
        ::close(inheritable);
        QVERIFY(helper.isRunning());
        QByteArray pid;
        for (const QByteArray &name : {"png"_ba, "pdf"_ba}) {
            QFile file(tree.file(u"file."_s + QString::fromLatin1(name), "bytes of " + name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray answer;
            QCOMPARE(helper.ask(name, file.handle(), patientWait(), answer),
                     HelperAnswer::Answered);
            const QList<QByteArray> fields = answer.mid(4).split('|');
            QCOMPARE(fields.size(), 4);
            QCOMPARE(fields[0], name);
            QVERIFY(pid.isEmpty() || fields[1] == pid);
            pid = fields[1];
            QCOMPARE(fields[2], "bytes of " + name);
            QCOMPARE(fields[3], "alone"_ba);
        }
        QVERIFY(helper.isRunning());
    }

    // An answer that goes wrong leaves the helper killed, never to be asked again.
    void unsoundAnswersEndTheHelper_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<HelperAnswer>("end");
        QTest::newRow("ends before answering") << "exit 0"_ba << HelperAnswer::Ended;
        QTest::newRow("crashes while answering")
            << "printf '\\000\\000\\000\\010half'; kill -SEGV $$"_ba << HelperAnswer::Ended;
        QTest::newRow("writes more than its answer")
            << "printf '\\000\\000\\000\\002abcdef'; sleep 1000"_ba << HelperAnswer::Unsound;
        QTest::newRow("writes without end") << "yes"_ba << HelperAnswer::Unsound;
        QTest::newRow("missing") << QByteArray() << HelperAnswer::Ended;
    }
    void unsoundAnswersEndTheHelper()
    {
        QFETCH(QByteArray, script);
        QFETCH(HelperAnswer, end);
        TestSupport::TempTree tree;
        HelperProcess helper(script.isEmpty() ? tree.path(u"missing"_s)
                                              : TestSupport::executableScript(
                                                    tree, u"helper"_s, "#!/bin/sh\n" + script),
                             {});
        QFile file(tree.file(u"file"_s, "bytes"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray answer;
        QCOMPARE(helper.ask("x", file.handle(), patientWait(), answer), end);
        QVERIFY(!helper.isRunning());
    }

    // The helper goes with whatever it started when its time is up, when its stop is
    // requested, and when it is let go after answering.
    void helperAndWhatItStartedGo_data()
    {
        QTest::addColumn<QByteArray>("last");
        QTest::addColumn<HelperAnswer>("end");
        QTest::newRow("time is up") << "wait"_ba << HelperAnswer::TimedOut;
        QTest::newRow("stop requested") << "wait"_ba << HelperAnswer::Stopped;
        QTest::newRow("let go after answering")
            << "printf '\\000\\000\\000\\002ok'; wait"_ba << HelperAnswer::Answered;
    }
    void helperAndWhatItStartedGo()
    {
        QFETCH(QByteArray, last);
        QFETCH(HelperAnswer, end);
        TestSupport::TempTree tree;
        const QByteArray pids = QFile::encodeName(tree.path(u"pids"_s));
        const QByteArray script = "#!/bin/sh\nsleep 1000 &\necho \"$$ $!\" > '" + pids +
                                  ".new'\nmv '" + pids + ".new' '" + pids + "'\n" + last + "\n";
        QFile file(tree.file(u"file"_s, "bytes"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::stop_source stop;
        QElapsedTimer guard;
        guard.start();
        HelperProcess::Wait wait = patientWait();
        wait.stop = stop.get_token();
        wait.timeIsUp = [&] {
            const bool running = QFile::exists(tree.path(u"pids"_s));
            if (running && end == HelperAnswer::Stopped)
                stop.request_stop();
            // Should the helper not be ended, the test fails rather than waits for ever.
            return (running && end == HelperAnswer::TimedOut) ||
                   guard.elapsed() > TestSupport::hangGuardMs;
        };
        {
            HelperProcess helper(TestSupport::executableScript(tree, u"helper"_s, script), {});
            QByteArray answer;
            QCOMPARE(helper.ask("x", file.handle(), wait, answer), end);
            QCOMPARE(helper.isRunning(), end == HelperAnswer::Answered);
        }
        QFile started(tree.path(u"pids"_s));
        QVERIFY(started.open(QIODevice::ReadOnly));
        const QList<QByteArray> processes = started.readAll().simplified().split(' ');
        QCOMPARE(processes.size(), 2);
        for (const QByteArray &pid : processes)
            VEL_TRY_VERIFY2(!TestSupport::isProcessRunning(pid.toLongLong()), pid.constData());
    }
};

VEL_TEST_MAIN_CORE(TestHelperProcess)
#include "test_helper_process.moc"
