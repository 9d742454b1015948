#pragma once

// What starting a program and waiting for it take, for the process runner and the
// helpers.

#include "platform/path_codec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <climits>
#include <vector>

#include <sys/resource.h>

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

// How many descriptors a process may have open, read before fork() for closing them all
// after it.
inline int openDescriptorLimit()
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < rlim_t(INT_MAX)
               ? int(limit.rlim_cur)
               : 65536;
}

// In a child forked to outlive the application: closes every descriptor but `kept`
// (sorted), so that the child holds no socket, bus connection, lock or pipe of the
// application (a pipe held open would keep whoever reads the application's output
// waiting). Only calls that are safe after fork().
inline void closeDescriptorsBut(const std::vector<int> &kept, int openLimit)
{
    unsigned int from = 0;
    for (const int descriptor : kept) {
        if (descriptor < 0)
            continue;
        if (unsigned(descriptor) > from &&
            ::syscall(SYS_close_range, from, unsigned(descriptor) - 1, 0) != 0)
            for (int each = int(from); each < descriptor; ++each)
                ::close(each);
        from = unsigned(descriptor) + 1;
    }
    if (::syscall(SYS_close_range, from, ~0U, 0) != 0)
        for (int each = int(from); each < openLimit; ++each)
            ::close(each);
}

} // namespace Platform
