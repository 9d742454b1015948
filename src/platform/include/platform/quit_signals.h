#pragma once

#include <QObject>

namespace Platform {

// The termination signals a session manager, a terminal or `kill` sends (SIGTERM,
// SIGINT, SIGHUP) turned into an ordinary request on the main thread, so that the
// application quits the way its Quit command does: resume work saved, shells hung up.
// The handler itself only writes the signal's number into a pipe that the main loop
// reads; nothing else is safe inside a signal handler.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // One of the signals arrived; the number says which.
    void quitRequested(int signalNumber);
};

// Catches SIGTERM, SIGINT and SIGHUP while it lives; the first one made listens and
// any further one stays silent. The signals' default actions come back when the
// listening one is destroyed.
class LinuxQuitSignals final : public QuitSignals
{
    Q_OBJECT
public:
    explicit LinuxQuitSignals(QObject *parent = nullptr);
    ~LinuxQuitSignals() override;

private:
    void readPending();

    int m_readEnd = -1;
};

// For tests: a request arrives when the test says so.
class FakeQuitSignals final : public QuitSignals
{
    Q_OBJECT
public:
    using QuitSignals::QuitSignals;

    void deliver(int signalNumber) { Q_EMIT quitRequested(signalNumber); }
};

} // namespace Platform
