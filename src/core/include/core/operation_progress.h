#pragma once

#include <QtGlobal>

#include <atomic>

namespace Core {

// How far a batch of file operations has come, and whether the user asked it to stop.
// The thread that runs the batch writes it; the window reads it while it runs.
class OperationProgress
{
public:
    struct Snapshot
    {
        qsizetype itemsDone = 0;
        qsizetype itemCount = 0;
        qint64 bytesDone = 0;
        qint64 bytesTotal = 0; // 0 when the batch copies no file contents
        bool cancelled = false;

        bool operator==(const Snapshot &) const = default;
    };

    void setItemCount(qsizetype count) { m_itemCount = count; }
    void finishItem() { ++m_itemsDone; }
    void addBytesTotal(qint64 bytes) { m_bytesTotal += bytes; }
    void addBytesDone(qint64 bytes) { m_bytesDone += bytes; }

    // The batch stops: a copy in flight is abandoned and removed, anything else stops
    // after its current item.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

    Snapshot snapshot() const
    {
        return {m_itemsDone, m_itemCount, m_bytesDone, m_bytesTotal, m_cancelled};
    }

private:
    std::atomic<qsizetype> m_itemsDone{0};
    std::atomic<qsizetype> m_itemCount{0};
    std::atomic<qint64> m_bytesDone{0};
    std::atomic<qint64> m_bytesTotal{0};
    std::atomic<bool> m_cancelled{false};
};

} // namespace Core
