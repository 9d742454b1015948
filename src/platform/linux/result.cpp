#include "platform/result.h"

#include <cerrno>
#include <cstring>

namespace Platform {

Unexpected failFromErrno(const QString &what)
{
    return failFromErrno(what, errno);
}

Unexpected failFromErrno(const QString &what, int errorNumber)
{
    return fail(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errorNumber)),
                errorNumber);
}

} // namespace Platform
