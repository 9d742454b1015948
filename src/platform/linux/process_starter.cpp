/*
 * Starts a program detached through startDetachedWithDefaultSignals and returns its result.
 */
#include "platform/process_starter.h"

#include "platform/child_signals.h"

namespace Platform {

bool DetachedProcessStarter::startDetached(const QString &program, const QStringList &arguments)
{
    return startDetachedWithDefaultSignals(program, arguments);
}

} // namespace Platform
