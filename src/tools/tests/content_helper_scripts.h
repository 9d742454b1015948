#pragma once

// Stand-ins for the contents helper: scripts that answer, hang, crash or talk nonsense.

#include "testsupport/helper_scripts.h"
#include "testsupport/temp_tree.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace ContentHelperScripts {

// Answers "hello" as the helper does, once.
inline const QByteArray answering = "printf 'VRC1\\000\\000\\000\\005hello'\n";

// Answers each request as the helper does, with its process id, the extension it was
// asked with and the first bytes of the file it was handed.
inline const QByteArray echoing = R"(
import os, socket, struct, sys
requests = socket.socket(fileno=0)
while True:
    message, fds, flags, address = socket.recv_fds(requests, 256, 4)
    if not message:
        break
    with os.fdopen(fds[0], 'rb') as file:
        text = b'%d %s %s' % (os.getpid(), message, file.read(20))
    sys.stdout.buffer.write(b'VRC1' + struct.pack('>I', len(text)) + text)
    sys.stdout.buffer.flush()
)";

// Starts a process of its own, writes its own and that process's ids to `pids` (the file
// appears whole), then waits for ever.
inline QByteArray neverAnswering(const QString &pids)
{
    const QByteArray file = QFile::encodeName(pids);
    return "sleep 1000 &\necho \"$$ $!\" > '" + file + ".new'\nmv '" + file + ".new' '" + file +
           "'\nwait\n";
}

// The shell script as an executable helper in the tree, run once a request has come.
inline QString write(TestSupport::TempTree &tree, const QByteArray &script)
{
    return TestSupport::executableScript(tree, QStringLiteral("helper"),
                                         "#!/bin/sh\nhead -c 1 >/dev/null\n" + script);
}

inline QString writePython(TestSupport::TempTree &tree, const QByteArray &script)
{
    return TestSupport::executableScript(tree, QStringLiteral("helper.py"),
                                         "#!/usr/bin/env python3\n" + script);
}

inline QList<qint64> pidsIn(const QString &path)
{
    QFile file(path);
    QList<qint64> pids;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &field : file.readAll().simplified().split(' '))
            pids.append(field.toLongLong());
    return pids;
}

} // namespace ContentHelperScripts
