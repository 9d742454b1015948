#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

// One running process as the kernel lists it.
struct ProcessRecord
{
    qint64 pid = 0;
    qint64 processGroup = 0;
    // The kernel's short name of the executed file.
    QString command;
};

// The kernel's process table: what the terminal reads to learn which program runs in
// a shell's foreground. The Linux implementation reads /proc.
class ProcessTable
{
public:
    virtual ~ProcessTable() = default;

    virtual QList<ProcessRecord> processes() const = 0;
    // The argument vector of a process, or none when it is gone or unreadable.
    virtual std::optional<QStringList> arguments(qint64 pid) const = 0;
    // The foreground process group of the terminal behind the descriptor.
    virtual std::optional<qint64> foregroundProcessGroup(int terminalDescriptor) const = 0;
};

} // namespace Platform
