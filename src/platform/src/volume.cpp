#include "platform/volumes.h"

#include <QFileInfo>

namespace Platform {

QString Volume::displayName() const
{
    if (!name.isEmpty())
        return name;
    const QString last = QFileInfo(rootPath).fileName();
    return last.isEmpty() ? rootPath : last;
}

QString Volume::symbolName() const
{
    if (isLocal.value_or(true))
        return canEject ? QStringLiteral("externaldrive") : QStringLiteral("internaldrive");
    return QStringLiteral("network");
}

} // namespace Platform
