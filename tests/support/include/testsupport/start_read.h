#pragma once

#include "platform/last_writes.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace TestSupport {

// A next start's read of one of our files, as on its reading thread: it waits for the
// last write of a run that quits (Platform::waitForLastWrite), then reads the file. A
// test waits until the read is done or waits for the lock (isDoneOrWaiting), so that it
// sees which one without a deadline.
class StartRead
{
public:
    explicit StartRead(const QString &path)
        : m_thread([this, path] {
              Platform::waitForLastWrite(path);
              QFile file(path);
              const QByteArray content =
                  file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
              const std::lock_guard lock(m_mutex);
              m_content = content;
              m_done = true;
          })
    {
    }
    ~StartRead() { finish(); }
    StartRead(const StartRead &) = delete;
    StartRead &operator=(const StartRead &) = delete;

    bool isDoneOrWaiting()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_done)
                return true;
        }
        return waitsForAFileLock();
    }
    // Waits for the read without a bound, and gives what it read.
    QByteArray content()
    {
        finish();
        return m_content;
    }

private:
    // Whether a thread of this process waits for a file lock that another holds, as the
    // kernel's list of locks says.
    static bool waitsForAFileLock()
    {
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        const QByteArray pid = ' ' + QByteArray::number(qint64(::getpid())) + ' ';
        const QList<QByteArray> lines = locks.readAll().split('\n');
        return std::any_of(lines.begin(), lines.end(), [&pid](const QByteArray &line) {
            return line.contains("->") && line.contains("FLOCK") && line.contains(pid);
        });
    }
    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::mutex m_mutex;
    bool m_done = false;
    QByteArray m_content;
    std::thread m_thread; // last: it starts with everything above made
};

} // namespace TestSupport
