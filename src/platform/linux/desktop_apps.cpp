/*
 * Answers questions about installed applications and URL scheme handlers through GIO, and starts
 * applications detached. A desktop id is looked up as the entry "<id>.desktop". Launching prefers
 * the given executable found on PATH, falls back to the desktop entry's program, and hands the
 * result to startDetachedWithDefaultSignals. When gio() gives nothing, each query answers false or
 * empty.
 */
#include "platform/desktop_apps.h"

#include "platform/child_signals.h"

#include "gio_icons.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace Platform {

namespace {

// The program a desktop entry starts, or an empty text when there is no such entry.
// The entry is looked up by its id, which GIO answers from its index of entries.
QString desktopEntryExecutable(const QString &desktopId)
{
    const GioFunctions *g = gio();
    if (!g)
        return {};
    const QByteArray id = (desktopId + QStringLiteral(".desktop")).toUtf8();
    GDesktopAppInfo *info = g->g_desktop_app_info_new(id.constData());
    if (!info)
        return {};
    const char *executable = g->g_app_info_get_executable(reinterpret_cast<GAppInfo *>(info));
    const QString result = executable ? QString::fromUtf8(executable) : QString();
    // The executable text belongs to the info, so it is copied into a QString before the reference
    // is dropped.
    g->g_object_unref(info);
    return result;
}

// The explicit executable found on PATH wins; otherwise the entry's program must also be on PATH,
// so an entry whose program is gone gives an empty text.
QString programFor(const QString &desktopId, const QString &executable)
{
    const QString onPath =
        executable.isEmpty() ? QString() : QStandardPaths::findExecutable(executable);
    return onPath.isEmpty() ? QStandardPaths::findExecutable(desktopEntryExecutable(desktopId))
                            : onPath;
}

} // namespace

bool isUrlSchemeHandled(const QString &scheme)
{
    const GioFunctions *g = gio();
    if (!g)
        return false;
    const QByteArray name = scheme.toUtf8();
    GAppInfo *info = g->g_app_info_get_default_for_uri_scheme(name.constData());
    // Only whether a default handler exists matters, so its reference is released at once.
    if (!info)
        return false;
    g->g_object_unref(info);
    return true;
}

QIcon urlSchemeHandlerIcon(const QString &scheme)
{
    const GioFunctions *g = gio();
    if (!g)
        return {};
    const QByteArray name = scheme.toUtf8();
    return takeApplicationIcon(*g, g->g_app_info_get_default_for_uri_scheme(name.constData()));
}

bool isApplicationInstalled(const QString &desktopId, const QString &executable)
{
    // Unlike programFor, the entry's program is not looked up on PATH here, so this can be true
    // while launchApplication finds nothing to start.
    return !desktopEntryExecutable(desktopId).isEmpty() ||
           (!executable.isEmpty() && !QStandardPaths::findExecutable(executable).isEmpty());
}

bool launchApplication(const QString &desktopId, const QString &executable,
                       const QStringList &arguments)
{
    const QString program = programFor(desktopId, executable);
    return !program.isEmpty() && startDetachedWithDefaultSignals(program, arguments);
}

} // namespace Platform
