#include <gio/gio.h>

#include "platform/desktop_apps.h"

#include <QProcess>
#include <QStandardPaths>

namespace Platform {

namespace {

// The program a desktop entry starts, or an empty text when there is no such entry.
QString desktopEntryExecutable(const QString &desktopId)
{
    const QString wanted = desktopId + QStringLiteral(".desktop");
    QString result;
    GList *all = g_app_info_get_all();
    for (GList *item = all; item; item = item->next) {
        auto *info = static_cast<GAppInfo *>(item->data);
        const char *id = g_app_info_get_id(info);
        const char *executable = g_app_info_get_executable(info);
        if (result.isEmpty() && id && executable && QString::fromUtf8(id) == wanted)
            result = QString::fromUtf8(executable);
    }
    g_list_free_full(all, g_object_unref);
    return result;
}

QString programFor(const QString &desktopId, const QString &executable)
{
    const QString onPath = QStandardPaths::findExecutable(executable);
    return onPath.isEmpty() ? QStandardPaths::findExecutable(desktopEntryExecutable(desktopId))
                            : onPath;
}

} // namespace

bool isUrlSchemeHandled(const QString &scheme)
{
    const QByteArray name = scheme.toUtf8();
    GAppInfo *info = g_app_info_get_default_for_uri_scheme(name.constData());
    if (!info)
        return false;
    g_object_unref(info);
    return true;
}

bool isApplicationInstalled(const QString &desktopId, const QString &executable)
{
    return !desktopEntryExecutable(desktopId).isEmpty() ||
           !QStandardPaths::findExecutable(executable).isEmpty();
}

bool launchApplication(const QString &desktopId, const QString &executable,
                       const QStringList &arguments)
{
    const QString program = programFor(desktopId, executable);
    return !program.isEmpty() && QProcess::startDetached(program, arguments);
}

} // namespace Platform
