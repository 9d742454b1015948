#pragma once

// Stand-ins for helper programs in tests: scripts made executable in a temporary tree,
// and a look at whether the processes they started still run.

#include "testsupport/temp_tree.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestSupport {

// `script` (with its "#!" line) as the executable `name` in the tree.
inline QString executableScript(TempTree &tree, const QString &name, const QByteArray &script)
{
    const QString path = tree.file(name, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Whether the process runs: it exists and has not ended (a process that ended stays a
// zombie until its parent collects it).
inline bool isProcessRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && end + 2 < line.size() && line[end + 2] != 'Z' && line[end + 2] != 'X';
}

} // namespace TestSupport
