#include "platform/process_starter.h"

#include <QProcess>

namespace Platform {

bool DetachedProcessStarter::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace Platform
