#pragma once

#include "core/work.h"
#include "platform/fake_file_system.h"
#include "testsupport/hang_guard.h"

#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>

namespace TestSupport {

// A folder on a mount whose server stopped answering, as a network or FUSE mount's can:
// every call of the fake file system on a path below it blocks until the test lets it
// go (or the hang guard ends, so that a fault fails the test instead of hanging it).
// Declared after the file system and the work object that runs the calls: when it goes
// it lets them go, waits for that work to end, and takes its hook back.
class HeldFolder
{
public:
    HeldFolder(Platform::FakeFileSystem &fileSystem, QString folder,
               Core::Work &work = Core::Work::shared())
        : m_fileSystem(fileSystem), m_folder(std::move(folder)), m_work(work)
    {
        m_fileSystem.setBeforeCall([this](Platform::FileSystemCall, const QString &path) {
            if (!path.startsWith(m_folder))
                return;
            ++m_reached;
            if (m_released)
                return;
            if (m_gate.tryAcquire(1, hangGuardMs))
                m_gate.release();
        });
    }
    ~HeldFolder()
    {
        release();
        while (m_work.busy())
            QThread::yieldCurrentThread();
        m_fileSystem.setBeforeCall({});
    }
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    // Lets every call below the folder go, now and later.
    void release()
    {
        if (!m_released.exchange(true))
            m_gate.release();
    }
    // How many calls reached the folder (those held included); any thread.
    int reached() const { return m_reached; }

private:
    Platform::FakeFileSystem &m_fileSystem;
    QString m_folder;
    Core::Work &m_work;
    QSemaphore m_gate;
    std::atomic<bool> m_released = false;
    std::atomic<int> m_reached = 0;
};

} // namespace TestSupport
