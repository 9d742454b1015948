/*
 * Builds a failure from a system error number, joining the caller's description and the system's
 * text for that number, and keeps the number alongside.
 */
#include "platform/result.h"

#include <cerrno>
#include <cstring>

namespace Platform {

Unexpected failFromErrno(const QString &what)
{
    // Reads errno here, so call it before any other call that may change errno.
    return failFromErrno(what, errno);
}

QString systemErrorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

Unexpected failFromErrno(const QString &what, int errorNumber)
{
    return fail(what + QStringLiteral(": ") + systemErrorText(errorNumber), errorNumber);
}

} // namespace Platform
