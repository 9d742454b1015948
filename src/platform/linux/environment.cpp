/*
 * Reads process environment variables, telling an unset variable apart from one set to an empty
 * value.
 */
#include "platform/environment.h"

#include <QByteArray>

namespace Platform {

std::optional<QString> ProcessEnvironment::value(const QString &name) const
{
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

} // namespace Platform
