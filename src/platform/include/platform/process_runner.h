#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace Platform {

enum class ProcessExit
{
    Succeeded,  // ran and ended with exit status 0
    Failed,     // ran and ended otherwise (another status, or a signal)
    NotStarted, // missing, not executable, or the working folder cannot be entered
    Stopped     // the stop was requested; the process was ended
};

// Runs one program to its end: the executable at an absolute path with its arguments
// handed over one by one (no shell, no quoting), optionally in a working folder, with
// nothing on its standard input and its output and errors thrown away. It inherits no
// descriptor of this process but the three standard ones. Blocks the calling thread
// until the program ends or `stop` is requested, whereupon the program is sent SIGTERM
// and, if it lingers, SIGKILL. Never call it on the main thread. The caller decides
// what a failure sounds like (a program that could not start beeps). Tests run real
// programs (/bin/true, /bin/sh), so there is no fake.
ProcessExit runProcess(const QString &program, const QStringList &arguments,
                       const std::optional<QString> &workingFolder = std::nullopt,
                       std::stop_token stop = {});

} // namespace Platform
