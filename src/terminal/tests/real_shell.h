#pragma once

#include "platform/pseudo_terminal.h"
#include "terminal/shell_session.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace TestShells {

// A real /bin/sh on a pseudo-terminal in the folder, reading no start-up files, with
// "$ " as its prompt and `home` as its home.
inline std::unique_ptr<Terminal::ShellSession>
startPlainShell(const QString &folder, const QString &home, int columns = 80, int rows = 24)
{
    auto session =
        std::make_unique<Terminal::ShellSession>(Platform::makePseudoTerminal(), columns, rows);
    Platform::PseudoTerminalStart start;
    start.program = QStringLiteral("/bin/sh");
    // Not a login shell: the system's profile would run commands of its own.
    start.argumentZero = QStringLiteral("sh");
    start.workingDirectory = folder;
    start.environment = {QStringLiteral("ENV="), QStringLiteral("PS1=$ "),
                         QStringLiteral("HOME=") + home};
    if (session->start(start) != 0)
        qFatal("the shell did not start");
    return session;
}

// Whether a row of the live screen reads exactly `text`.
inline bool showsLine(const Terminal::ShellSession &session, const QString &text)
{
    return session.liveLines().contains(text);
}

} // namespace TestShells
