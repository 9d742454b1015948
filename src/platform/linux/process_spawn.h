#pragma once

// What starting a program and waiting for it take, for the process runner and the
// helpers.

#include "platform/path_codec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace Platform {

// The program and its arguments as the system takes them; `argv` points into `encoded`.
inline void encodeCommand(const QString &program, const QStringList &arguments,
                          QList<QByteArray> &encoded, std::vector<char *> &argv)
{
    encoded = {PathCodec::encode(program)};
    for (const QString &argument : arguments)
        encoded.append(PathCodec::encode(argument));
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
}

// A descriptor that becomes readable when the child ends (Linux 5.3 and later), or -1.
inline int processFd(pid_t child)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, child, 0));
#else
    (void)child;
    return -1;
#endif
}

} // namespace Platform
