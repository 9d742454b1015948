#pragma once

#include "platform/process_table.h"

#include <QHash>
#include <QSet>
#include <QThread>

#include <mutex>

namespace Platform {

// A process table a test fills in; counts how often it was listed and keeps the threads
// that read it. It may be read on a worker while the test changes it.
class FakeProcessTable final : public ProcessTable
{
public:
    QList<ProcessRecord> processes() const override
    {
        std::lock_guard lock(m_mutex);
        ++m_reads;
        m_readers.insert(QThread::currentThread());
        return m_records;
    }
    std::optional<QStringList> arguments(qint64 pid) const override
    {
        std::lock_guard lock(m_mutex);
        m_readers.insert(QThread::currentThread());
        const auto found = m_arguments.constFind(pid);
        if (found == m_arguments.constEnd())
            return std::nullopt;
        return *found;
    }
    std::optional<qint64> foregroundProcessGroup(int terminalDescriptor) const override
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_foreground.constFind(terminalDescriptor);
        if (found == m_foreground.constEnd())
            return std::nullopt;
        return *found;
    }

    void add(const ProcessRecord &record, std::optional<QStringList> arguments = std::nullopt)
    {
        std::lock_guard lock(m_mutex);
        m_records.append(record);
        if (arguments)
            m_arguments.insert(record.pid, *arguments);
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_records.clear();
        m_arguments.clear();
    }
    void setForeground(int terminalDescriptor, qint64 group)
    {
        std::lock_guard lock(m_mutex);
        m_foreground.insert(terminalDescriptor, group);
    }
    int reads() const
    {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }
    // The threads that listed the table or read a process's arguments.
    QSet<QThread *> readers() const
    {
        std::lock_guard lock(m_mutex);
        return m_readers;
    }

private:
    mutable std::mutex m_mutex;
    QList<ProcessRecord> m_records;
    QHash<qint64, QStringList> m_arguments;
    QHash<int, qint64> m_foreground;
    mutable int m_reads = 0;
    mutable QSet<QThread *> m_readers;
};

} // namespace Platform
