#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace TestSupport {

// A disk that does not answer until the test lets it, as a network mount whose server
// stopped answering: each question handed to its runner waits on a thread of its own
// until `release()`, then reads the real disk, and its answer reaches the main thread
// as a real one would. A test shows with it that the main thread goes on while a
// question is open. Lets every question go and waits for its threads when it goes, so
// it is declared before what it is handed to.
class HeldDisk
{
public:
    using Runner = std::function<void(const QString &path, QObject *context,
                                      std::function<void()> work, std::function<void()> done)>;

    HeldDisk() = default;
    ~HeldDisk()
    {
        release();
        m_threads.waitForDone();
    }
    HeldDisk(const HeldDisk &) = delete;
    HeldDisk &operator=(const HeldDisk &) = delete;

    // Runs `work` once the disk is let go, then `done` on the main thread unless
    // `context` is gone by then.
    Runner runner()
    {
        return [this](const QString &, QObject *context, std::function<void()> work,
                      std::function<void()> done) {
            ++m_asked;
            m_threads.start([this, work = std::move(work), done = std::move(done),
                             alive = QPointer<QObject>(context), answered = m_answered] {
                waitForRelease();
                work();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [done, alive, answered] {
                        ++*answered;
                        if (alive)
                            done();
                    },
                    Qt::QueuedConnection);
            });
        };
    }
    // How many questions were handed to the runner; main thread.
    int asked() const { return m_asked; }
    // How many answers reached the main thread (whether or not their asker was still
    // there); main thread.
    int answered() const { return *m_answered; }
    // The disk answers from now on, the open questions first.
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    void waitForRelease()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_released; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    int m_asked = 0;
    std::shared_ptr<int> m_answered = std::make_shared<int>(0);
    QThreadPool m_threads;
};

} // namespace TestSupport
