#pragma once

#include "platform/process_table.h"

#include <QHash>

namespace Platform {

// A process table a test fills in; counts how often it was listed.
class FakeProcessTable final : public ProcessTable
{
public:
    QList<ProcessRecord> processes() const override
    {
        ++m_reads;
        return m_records;
    }
    std::optional<QStringList> arguments(qint64 pid) const override
    {
        const auto found = m_arguments.constFind(pid);
        if (found == m_arguments.constEnd())
            return std::nullopt;
        return *found;
    }
    std::optional<qint64> foregroundProcessGroup(int terminalDescriptor) const override
    {
        const auto found = m_foreground.constFind(terminalDescriptor);
        if (found == m_foreground.constEnd())
            return std::nullopt;
        return *found;
    }

    void add(const ProcessRecord &record, std::optional<QStringList> arguments = std::nullopt)
    {
        m_records.append(record);
        if (arguments)
            m_arguments.insert(record.pid, *arguments);
    }
    void clear()
    {
        m_records.clear();
        m_arguments.clear();
    }
    void setForeground(int terminalDescriptor, qint64 group)
    {
        m_foreground.insert(terminalDescriptor, group);
    }
    int reads() const { return m_reads; }

private:
    QList<ProcessRecord> m_records;
    QHash<qint64, QStringList> m_arguments;
    QHash<int, qint64> m_foreground;
    mutable int m_reads = 0;
};

} // namespace Platform
