/*
 * Chooses the login shell to run on a pseudo-terminal and its dash-prefixed argument zero, and
 * tells whether the child's process group holds the terminal's foreground.
 */
#include "platform/pseudo_terminal.h"

#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace Platform {

bool PseudoTerminal::isShellInForeground() const
{
    if (!isRunning() || masterDescriptor() < 0)
        return false;
    const std::optional<qint64> group = foregroundProcessGroup();
    // True only when a foreground group is known and equals the child's process id.
    return group && *group == childProcessId();
}

QString chooseLoginShell(const QString &environmentShell, const QString &accountShell)
{
    if (!environmentShell.isEmpty())
        return environmentShell;
    if (!accountShell.isEmpty())
        return accountShell;
    return QStringLiteral("/bin/sh");
}

QString accountShell()
{
    // The reentrant form: another thread may read the database at the same time.
    passwd entry{};
    passwd *found = nullptr;
    // If the buffer is too small, getpwuid_r fails with ERANGE; that gives an empty result here
    // rather than a retry with a larger buffer.
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_shell)
        return {};
    return QFile::decodeName(found->pw_shell);
}

QString loginArgumentZero(const QString &program)
{
    // "/usr/bin/bash" gives "-bash".
    return QLatin1Char('-') + QFileInfo(program).fileName();
}

} // namespace Platform
