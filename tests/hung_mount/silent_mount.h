#pragma once

#include <QString>

#include <memory>
#include <thread>

namespace TestSupport {

// Puts this process, and the programs it starts from then on, into a mount namespace of
// its own whose mounts nobody else sees: a file system that hangs, mounted there, holds up
// no other program of the machine. Call it before any thread starts (the system refuses a
// process with threads). The reason it could not, or nothing.
QString enterOwnMountNamespace();

// A FUSE file system that answers the kernel's greeting and nothing after it: every
// look-up, status, listing and open below its mount point waits for good, as on a network
// mount whose server stopped answering. Needs the right to mount (root, or a namespace of
// one's own). Going, it unmounts and cuts the connection, which fails every call still
// waiting there. The process that made it must never ask anything below it.
class SilentMount
{
public:
    // Mounts one on the empty folder `path`; null, with `why` telling the reason, where
    // this machine cannot.
    static std::unique_ptr<SilentMount> mount(const QString &path, QString &why);
    ~SilentMount();
    SilentMount(const SilentMount &) = delete;
    SilentMount &operator=(const SilentMount &) = delete;

    QString path() const { return m_path; }

private:
    SilentMount(QString path, int device, int stopRead, int stopWrite);
    void answerGreetingOnly();

    QString m_path;
    int m_device;
    int m_stopRead;
    int m_stopWrite;
    std::thread m_reader;
};

} // namespace TestSupport
