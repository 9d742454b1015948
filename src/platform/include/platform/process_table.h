#pragma once

#include <QByteArrayView>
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
    // The login session the process belongs to: the shell's process id for every job
    // a shell started, in the foreground or in the background.
    qint64 session = 0;
    // The kernel's short name of the executed file (at most 15 bytes).
    QString command;

    friend bool operator==(const ProcessRecord &, const ProcessRecord &) = default;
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
    // Whether a process other than the leader runs in the session a shell leads: its
    // jobs, which would end with it. Lists the whole table unless a table knows better.
    virtual bool hasOtherSessionProcesses(qint64 sessionLeader) const;
};

// Reads /proc (or a folder laid out like it, for tests). Processes that end while the
// table is read are skipped.
class ProcProcessTable final : public ProcessTable
{
public:
    explicit ProcProcessTable(QString root = QStringLiteral("/proc"));

    QList<ProcessRecord> processes() const override;
    std::optional<QStringList> arguments(qint64 pid) const override;
    std::optional<qint64> foregroundProcessGroup(int terminalDescriptor) const override;
    // Reads only the leader's list of children, where the kernel keeps one: listing
    // every process of the machine takes tens of milliseconds, and the question is
    // asked on the main thread each time a tab moves its terminal.
    bool hasOtherSessionProcesses(qint64 sessionLeader) const override;

private:
    QString m_root;
};

// The record of one /proc/<pid>/stat line, or none when it is malformed. The name lies
// between the first "(" and the last ")": it may itself hold spaces and parentheses.
std::optional<ProcessRecord> parseProcessStat(QByteArrayView stat);
// The arguments of one /proc/<pid>/cmdline block: NUL-separated, the last one possibly
// without its NUL. Bytes that are not UTF-8 are replaced.
QStringList parseCommandLine(QByteArrayView block);

} // namespace Platform
