#pragma once

// Helper programs of our own that do risky work for the program (reading a hostile file's
// contents) one request after another, in a process that can be killed at any moment
// without harm to the program.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <stop_token>

namespace Platform {

// How waiting for a helper's answer ended.
enum class HelperAnswer
{
    Answered, // the answer came whole
    Ended,    // the helper was gone, or ended (a crash) before its answer was whole
    TimedOut, // killed: the time was up
    Stopped,  // killed: the stop was requested
    Unsound   // killed: it wrote more than the answer, or more than an answer may be
};

// A running helper. Its standard input is a socket on which it gets its requests (a short
// message, each with an open descriptor), its standard output a pipe for its answers,
// its errors are thrown away; it has no other descriptor of ours, and it runs in a
// process group of its own. The whole group is killed (SIGKILL) when an answer goes
// wrong in any way and when this object goes, so that nothing the helper started
// outlives it; the helper is killed too when the thread that started it ends. One thread
// uses it, the one that made it; its waits block that thread, never the main one. Tests
// run real programs, so there is no fake.
class HelperProcess
{
public:
    struct Wait
    {
        // The length of the whole answer once `received` (what has come so far) tells
        // it, else -1.
        std::function<qsizetype(const QByteArray &received)> answerLength;
        // The most bytes an answer may take.
        qint64 longestAnswer = 0;
        // Asked again and again while the helper works, at least every few hundredths of a
        // second; the helper is killed when it answers true.
        std::function<bool()> timeIsUp;
        std::stop_token stop;
    };

    // Starts `program` (an absolute path) with its arguments; isRunning() tells whether
    // it started.
    HelperProcess(const QString &program, const QStringList &arguments);
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // Whether it runs and can take a request: started, and neither ended nor killed.
    bool isRunning();
    // Hands the helper `message` with a duplicate of the open `descriptor`, then waits for
    // its answer, which is in `answer` when it came whole. Any other end leaves the helper
    // killed.
    HelperAnswer ask(QByteArrayView message, int descriptor, const Wait &wait, QByteArray &answer);

private:
    void kill();
    HelperAnswer awaitAnswer(const Wait &wait, QByteArray &answer);

    qint64 m_pid = -1;
    int m_requests = -1; // our end of the helper's standard input
    int m_answers = -1;  // the read end of its standard output
    int m_pidFd = -1;    // readable when it ends, where the kernel has them
};

// The helper's side.

// The next request on this helper's standard input: its message, and the descriptor that
// came with it (this process's own now; the caller closes it). False when the program
// has let the helper go, or sent something that is no request.
bool nextHelperRequest(QByteArray &message, int &descriptor);

// Holds this helper to an address space of `addressSpace` bytes (0 for no limit), turns
// off its core files (a helper that a hostile input crashes leaves nothing on disk) and
// has it killed when the thread that started it ends. Call first thing in a helper's
// main, before it reads any input: a second guard behind the program's kill, for a
// helper whose program is gone or stuck.
void confineHelper(qint64 addressSpace);
// Lets this process use `time` more of the processor from now on before the system ends
// it (SIGXCPU): the second guard for one request.
void allowHelperProcessorTime(std::chrono::seconds time);

} // namespace Platform
