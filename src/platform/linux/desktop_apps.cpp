#include <gio/gio.h>

#include "platform/desktop_apps.h"

#include <QFileInfo>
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

// An icon as GIO describes it: names to look up in the theme, or a file.
QIcon iconOf(GIcon *icon)
{
    if (G_IS_THEMED_ICON(icon)) {
        const gchar *const *names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        for (int i = 0; names && names[i]; ++i) {
            const QIcon themed = QIcon::fromTheme(QString::fromUtf8(names[i]));
            if (!themed.isNull())
                return themed;
        }
        return {};
    }
    if (G_IS_FILE_ICON(icon)) {
        char *path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
        const QString file = path ? QString::fromUtf8(path) : QString();
        g_free(path);
        return QFileInfo(file).isFile() ? QIcon(file) : QIcon();
    }
    return {};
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

QIcon urlSchemeHandlerIcon(const QString &scheme)
{
    const QByteArray name = scheme.toUtf8();
    GAppInfo *info = g_app_info_get_default_for_uri_scheme(name.constData());
    if (!info)
        return {};
    GIcon *icon = g_app_info_get_icon(info); // owned by the application info
    QIcon result = icon ? iconOf(icon) : QIcon();
    g_object_unref(info);
    return result;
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
