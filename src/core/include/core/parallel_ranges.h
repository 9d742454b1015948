#pragma once

#include "core/work.h"

#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace Core {

// Runs `read(begin, end)` over the index range [0, count), on several threads for large
// ranges: per-entry reads from the kernel dominate a listing and it serves them in
// parallel. Small ranges stay on the calling thread, where starting threads would cost
// more than it saves. The calling thread takes slices too, and helpers are only the
// work threads idle at once (of the share the calling thread works for), so a call from
// a busy share still finishes.
template <typename Read> void inParallelRanges(qsizetype count, Read read)
{
    constexpr qsizetype entriesPerTask = 4096;
    const qsizetype threads = std::max(1, QThread::idealThreadCount());
    if (count < 2 * entriesPerTask || threads == 1) {
        read(qsizetype(0), count);
        return;
    }
    const qsizetype chunks = std::min(threads * 2, (count + entriesPerTask - 1) / entriesPerTask);
    std::atomic<qsizetype> next{0};
    const auto readSlices = [&] {
        for (qsizetype chunk = next++; chunk < chunks; chunk = next++)
            read(count * chunk / chunks, count * (chunk + 1) / chunks);
    };
    QSemaphore finished;
    int helpers = 0;
    for (qsizetype i = 1; i < std::min(threads, chunks); ++i) {
        if (!Work::shared().runIfIdle([&] {
                readSlices();
                finished.release();
            }))
            break;
        ++helpers;
    }
    readSlices();
    finished.acquire(helpers);
}

} // namespace Core
