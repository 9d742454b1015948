/*
 * Reads process information from a proc file system under a given root. Each numeric entry's stat
 * file is parsed into a record of pid, process group, session and name, and cmdline is split into
 * arguments. Whether a session leader has other processes is answered from the leader's children
 * list when that file can be read, and otherwise by scanning every record for the same session.
 */
#include "platform/process_table.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <algorithm>

namespace Platform {
namespace {

std::optional<QByteArray> readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<qint64> parseNumber(QByteArrayView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ProcessRecord> parseProcessStat(QByteArrayView stat)
{
    // The name is in parentheses and may itself contain spaces or ")", so the last ")" ends it:
    // "42 (a) b) S 1 42 42" gives the name "a) b", and the fields S, 1, 42, 42 give group 42 and
    // session 42.
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    // The pid must come before "(", so an open parenthesis at index 0 or none at all is refused.
    if (open < 1 || close < open)
        return std::nullopt;
    const std::optional<qint64> pid = parseNumber(stat.first(open).trimmed());
    // After the name: state, parent, process group, session, and more.
    const QList<QByteArray> fields = stat.sliced(close + 1).toByteArray().simplified().split(' ');
    if (!pid || fields.size() < 4)
        return std::nullopt;
    const std::optional<qint64> group = parseNumber(fields.at(2));
    const std::optional<qint64> session = parseNumber(fields.at(3));
    if (!group || !session)
        return std::nullopt;
    const QByteArrayView name = stat.sliced(open + 1, close - open - 1);
    return ProcessRecord{*pid, *group, *session, QString::fromUtf8(name)};
}

QStringList parseCommandLine(QByteArrayView block)
{
    QStringList arguments;
    qsizetype start = 0;
    // Each NUL ends an argument, so "a\0b\0" gives "a" and "b" with no empty entry at the end, and
    // a block that has no final NUL still yields its last argument.
    while (start < block.size()) {
        qsizetype end = block.indexOf('\0', start);
        if (end < 0)
            end = block.size();
        arguments.append(QString::fromUtf8(block.sliced(start, end - start)));
        start = end + 1;
    }
    return arguments;
}

bool ProcessTable::hasOtherSessionProcesses(qint64 sessionLeader) const
{
    const QList<ProcessRecord> records = processes();
    return std::any_of(records.cbegin(), records.cend(), [sessionLeader](const auto &record) {
        return record.session == sessionLeader && record.pid != sessionLeader;
    });
}

ProcProcessTable::ProcProcessTable(QString root) : m_root(std::move(root)) {}

QList<ProcessRecord> ProcProcessTable::processes() const
{
    QList<ProcessRecord> records;
    const QStringList entries = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isNumber = false;
        // Only numeric entries are processes; one that ends between the listing and the read is
        // skipped because its stat cannot be read or parsed.
        entry.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        const std::optional<QByteArray> stat = readWhole(m_root + u'/' + entry + u"/stat");
        if (!stat)
            continue;
        if (std::optional<ProcessRecord> record = parseProcessStat(*stat))
            records.append(std::move(*record));
    }
    return records;
}

// A shell's jobs are its children; a process the shell no longer knows of (a child of
// a subshell that ended) is in a group of its own and does not end with the shell.
bool ProcProcessTable::hasOtherSessionProcesses(qint64 sessionLeader) const
{
    const QString leader = QString::number(sessionLeader);
    const std::optional<QByteArray> children =
        readWhole(m_root + u'/' + leader + u"/task/" + leader + u"/children");
    // Only the children of the leader's main thread are listed; when the file cannot be read, the
    // scan of all records answers instead.
    if (!children)
        return ProcessTable::hasOtherSessionProcesses(sessionLeader);
    // Any listed child pid counts; a file that is empty or holds only whitespace means none.
    return !children->trimmed().isEmpty();
}

std::optional<QStringList> ProcProcessTable::arguments(qint64 pid) const
{
    const std::optional<QByteArray> block =
        readWhole(m_root + u'/' + QString::number(pid) + u"/cmdline");
    if (!block)
        return std::nullopt;
    return parseCommandLine(*block);
}

std::optional<qint64> ProcProcessTable::foregroundProcessGroup(int terminalDescriptor) const
{
    if (terminalDescriptor < 0)
        return std::nullopt;
    // tcgetpgrp gives the terminal's foreground group, or -1 when the descriptor is not a
    // terminal.
    const pid_t group = tcgetpgrp(terminalDescriptor);
    if (group < 0)
        return std::nullopt;
    return group;
}

} // namespace Platform
