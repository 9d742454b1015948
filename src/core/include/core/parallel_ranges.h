#pragma once

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <vector>

namespace Core {

// Runs `read(begin, end)` over the index range [0, count), on several threads for large
// ranges: per-entry reads from the kernel dominate a listing and it serves them in
// parallel. Small ranges stay on the calling thread, where starting threads would cost
// more than it saves.
template <typename Read> void inParallelRanges(qsizetype count, Read read)
{
    constexpr qsizetype entriesPerTask = 4096;
    const qsizetype threads = std::max(1, QThread::idealThreadCount());
    if (count < 2 * entriesPerTask || threads == 1) {
        read(qsizetype(0), count);
        return;
    }
    const qsizetype chunks = std::min(threads * 2, (count + entriesPerTask - 1) / entriesPerTask);
    std::vector<qsizetype> indexes(static_cast<size_t>(chunks));
    std::iota(indexes.begin(), indexes.end(), qsizetype(0));
    QtConcurrent::blockingMap(indexes, [&](qsizetype chunk) {
        read(count * chunk / chunks, count * (chunk + 1) / chunks);
    });
}

} // namespace Core
