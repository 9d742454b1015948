#include "gio_icons.h"

#include <QFileInfo>

namespace Platform {

QIcon iconOfGIcon(GIcon *icon)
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

QIcon takeApplicationIcon(GAppInfo *info)
{
    if (!info)
        return {};
    GIcon *icon = g_app_info_get_icon(info); // owned by the application info
    QIcon result = icon ? iconOfGIcon(icon) : QIcon();
    g_object_unref(info);
    return result;
}

} // namespace Platform
